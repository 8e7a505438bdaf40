// A real drag from the action library onto a key slot: on a private X
// server, XTest presses on the website action of the tree (the build
// tree's built-in plugins) and moves onto a key slot showing a page of the
// profile store, its device a headless virtual keypad. The slot takes the
// action, the page keeps it, and the keypad receives the key's image.
#include <QCursor>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>

#include "actiontreefixture.h"
#include "keypadcontrol.h"
#include "keyslotfixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "actionlibrary/ovactiontreewidget.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/utilities.h"
#include "xtestpointer.h"
#include "testmain.h"
#include "xvfbserver.h"

namespace {

const QString kWebsite = QStringLiteral("com.nevric.orvane.system.website");
constexpr int kWait = 10000;

QPoint globalCentre(const QWidget *widget, const QRect &rect)
{
    return widget->mapToGlobal(rect.center());
}

// Runs `steps` one per timer tick; they go on inside the drag's own loop.
void playLater(QList<std::function<void()>> steps, QObject *context)
{
    auto *timer = new QTimer(context);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, steps]() mutable {
        if (steps.isEmpty()) {
            timer->deleteLater();
            return;
        }
        steps.takeFirst()();
    });
    timer->start();
}

} // namespace

class TestActionTreeDragToKeySlot : public QObject
{
    Q_OBJECT

private slots:
    void dropsOntoARealKeySlot();
};

void TestActionTreeDragToKeySlot::dropsOntoARealKeySlot()
{
    OV_RERUN_ON_XVFB_OR_SKIP();
}

// Runs on Xvfb with platform "xcb".
class TestActionTreeDragOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pressAndMoveOntoTheSlot();

private:
    KeySlotFixture::Setup m_setup;
    RunningKeypad m_keypad;
};

void TestActionTreeDragOnX11::initTestCase()
{
    QVERIFY2(ActionTreeFixture::init(), "run through ctest (private home)");
    QVERIFY(m_setup.begin());
    // After the page: making it empties the data folder.
    Utilities::saveCurrentDevice(KeySlotFixture::kModel);
    QVERIFY(m_keypad.open(*m_setup.device, KeySlotFixture::kModel, "LIBDRAG01", kWait));
}

void TestActionTreeDragOnX11::cleanupTestCase()
{
    m_keypad.stop();
    m_setup.end();
    OVPluginManager::release();
    OVPluginServer::release();
}

void TestActionTreeDragOnX11::pressAndMoveOntoTheSlot()
{
    XTestPointer pointer;
    QVERIFY(pointer.isOpen());

    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto tree = ActionTreeFixture::newTree();
    tree->setCurrentController("Keypad");
    tree->expandAll();
    tree->setMinimumHeight(700);
    std::unique_ptr<OVActionCanvasLabel> slot = m_setup.placedSlot();
    slot->setFixedSize(120, 120);
    layout->addWidget(tree.get());
    layout->addWidget(slot.get());
    window.move(0, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTreeWidgetItem *row = ActionTreeFixture::rowOf(*tree, kWebsite);
    QVERIFY(row);
    tree->scrollToItem(row);
    QVERIFY(!slot->haveAction());

    const QPoint start = globalCentre(tree->viewport(), tree->visualItemRect(row));
    const QPoint target = globalCentre(slot.get(), slot->rect());
    pointer.moveTo(start);
    QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), start, kWait);

    QList<std::function<void()>> steps{[&pointer] { pointer.pressLeft(); }};
    constexpr int kMoves = 20;
    for (int i = 1; i <= kMoves; ++i) {
        const QPoint at = start + (target - start) * i / kMoves;
        steps << [&pointer, at] { pointer.moveTo(at); };
    }
    for (int i = 0; i < 4; ++i)
        steps << [&pointer, target, i] { pointer.moveTo(target + QPoint(i % 2, 0)); };
    steps << [&pointer] { pointer.releaseLeft(); };
    playLater(steps, &window);

    QTRY_COMPARE_WITH_TIMEOUT(slot->getActionUUID(), kWebsite, kWait);
    QCOMPARE(KeySlotFixture::savedAction(m_setup.page).value("UUID").toString(), kWebsite);
    const QStringList log = m_keypad.logAfterMarker(*m_setup.device, kWait);
    const QRegularExpression keyImage(QString("^KEY_IMAGE %1\\b").arg(KeySlotFixture::kLocation));
    QVERIFY2(log.filter(keyImage).size() == 1, qPrintable(log.join('\n')));
}

OV_TEST_MAIN_WITH_X11_RERUN(TestActionTreeDragToKeySlot, TestActionTreeDragOnX11)

#include "tst_actiontreedragtokeyslot.moc"
