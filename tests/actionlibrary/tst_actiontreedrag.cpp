// The action library's mouse handling on its viewport, on the tree of the
// build tree's built-in plugins: what a drag carries and when it starts,
// the press record after a drag, categories opening and closing, and the
// plugin menu of a right click. Drags run through the tree's drag hook, so
// no platform drag loop is needed.
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QImage>
#include <QJsonObject>
#include <QMenu>
#include <QMetaType>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>

#include "actiontreefixture.h"
#include "actionlibrary/ovactiontreewidget.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "OVCommon/src/utilities.h"

using namespace ActionTreeFixture;

namespace {

// UUID of the built-in action row most tests press on. The payload test expects the plugin name to
// be this with ".ovPlugin" added.
const QString kWebsite = QStringLiteral("com.nevric.orvane.system.website");
const QString kDevice = QStringLiteral("TamblinDidaVur");

// What the drag hook saw of each drag.
struct DragRecord
{
    // The hook copies what it reads into this record, so the test can inspect every drag after the
    // runner has returned.
    QString objectName;
    QStringList formats;
    bool hasText = false;
    // QMap keeps its keys sorted, so the payload test's keys() comparison is in alphabetical
    // order.
    QMap<QByteArray, QVariant> properties;
    Qt::DropActions actions;
    QImage picture;
    QPoint hotSpot;
};

// Replaces the tree's drag loop while it lives; every drag ends as `result`.
class DragHook
{
public:
    // setDragRunner is called on the class, so the hook made last is the one in force for every
    // tree. `result` goes back to the tree as the drag's outcome; the default, IgnoreAction, acts
    // as a refused drop.
    explicit DragHook(Qt::DropAction result = Qt::IgnoreAction)
    {
        OVActionTreeWidget::setDragRunner([this, result](QDrag *drag, Qt::DropActions actions) {
            DragRecord record;
            const QMimeData *payload = drag->mimeData();
            record.objectName = payload->objectName();
            record.formats = payload->formats();
            record.hasText = payload->hasText();
            for (const QByteArray &name : payload->dynamicPropertyNames())
                record.properties.insert(name, payload->property(name));
            record.actions = actions;
            record.picture = drag->pixmap().toImage();
            record.hotSpot = drag->hotSpot();
            // Appended in the order the tree starts drags, so a count above one means a drag
            // started again.
            drags << record;
            return result;
        });
    }
    // An empty runner goes in when the hook is destroyed, so a later test without a hook never
    // calls into this destroyed object's captured `this`.
    ~DragHook() { OVActionTreeWidget::setDragRunner({}); }

    QList<DragRecord> drags;
};

// Buttons held is `button` only for a press or double click. A move says that no button is pressed
// or held, as with mouse tracking, and a release names the button with none held. The tree must
// therefore remember a press itself instead of reading it from a move.
void sendMouse(QWidget *viewport, QEvent::Type type, const QPoint &pos,
               Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ? button
                                                                                 : Qt::NoButton;
    // Sent synchronously with sendEvent, so the tree's reaction can be checked on the next line
    // without running an event loop.
    QMouseEvent event(type, QPointF(pos), viewport->mapToGlobal(QPointF(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &event);
}

// visualItemRect is in viewport coordinates, which is what sendMouse expects, since it sends to
// the viewport. init checks that the rect is valid.
QPoint centreOf(const OVActionTreeWidget &tree, const QTreeWidgetItem *row)
{
    return tree.visualItemRect(row).center();
}

// A missing property gives an empty object and so an empty string, so a wrong payload fails the
// comparison rather than crashing.
QString uuidOf(const DragRecord &record)
{
    return record.properties.value("ovActionData").toJsonObject().value("UUID").toString();
}

} // namespace

// init builds a new tree for every test and cleanup deletes it. m_row always points at the current
// tree's website row.
class TestActionTreeDrag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void payloadCarriesTheActionAndItsPlugin();
    void dragStartsAtTheDragDistance_data();
    void dragStartsAtTheDragDistance();
    void pressRecordIsIdleAfterEveryDrag_data();
    void pressRecordIsIdleAfterEveryDrag();
    void rowRemovedWhileHeldStartsNoDrag();
    void leftPressTogglesACategory();
    void rightClickAsksForTheMenuOnTheNextTurn();

private:
    // A new tree for keys, every category open and every row on screen.
    bool showNewTree();
    // A press on the website row, then a move by `offset`.
    void pressAndMove(const QPoint &offset);

    std::unique_ptr<OVActionTreeWidget> m_tree;
    // Owned by the tree. It dangles once showNewTree replaces m_tree, and
    // rowRemovedWhileHeldStartsNoDrag nulls it after deleting the row.
    QTreeWidgetItem *m_row = nullptr;
};

void TestActionTreeDrag::initTestCase()
{
    QVERIFY2(ActionTreeFixture::init(), "run through ctest (private home)");
}

void TestActionTreeDrag::cleanupTestCase()
{
    // Released once after all tests; the trees built in between share these instances.
    OVPluginManager::release();
    OVPluginServer::release();
}

void TestActionTreeDrag::init()
{
    // Plugins installed by a test, such as the menu plugin, are reset before each new tree. The
    // device is saved before that tree is made.
    resetInstalled();
    Utilities::saveCurrentDevice(kDevice);
    QVERIFY(showNewTree());
    m_row = rowOf(*m_tree, kWebsite);
    QVERIFY(m_row);
    // A valid rect means the row is laid out on screen, which centreOf and every press rely on.
    QVERIFY(m_tree->visualItemRect(m_row).isValid());
}

void TestActionTreeDrag::cleanup()
{
    m_tree.reset();
}

bool TestActionTreeDrag::showNewTree()
{
    m_tree = newTree();
    m_tree->setCurrentController("Keypad");
    m_tree->expandAll();
    // At 3000 pixels high, every row of the fully expanded tree fits without scrolling.
    m_tree->resize(260, 3000);
    m_tree->show();
    return QTest::qWaitForWindowExposed(m_tree.get());
}

void TestActionTreeDrag::pressAndMove(const QPoint &offset)
{
    const QPoint start = centreOf(*m_tree, m_row);
    sendMouse(m_tree->viewport(), QEvent::MouseButtonPress, start);
    sendMouse(m_tree->viewport(), QEvent::MouseMove, start + offset);
}

void TestActionTreeDrag::payloadCarriesTheActionAndItsPlugin()
{
    DragHook hook;
    // Exactly startDragDistance straight down: the shortest move that starts a drag, as the rows
    // of dragStartsAtTheDragDistance show.
    pressAndMove(QPoint(0, QApplication::startDragDistance()));

    QCOMPARE(hook.drags.size(), 1);
    const DragRecord &drag = hook.drags.first();
    QCOMPARE(drag.objectName, QString("ovAction"));
    // The payload has no formats and no text. Everything travels in dynamic properties, so a drop
    // target reading text or formats gets nothing.
    QVERIFY(drag.formats.isEmpty());
    QVERIFY(!drag.hasText);
    QCOMPARE(drag.actions, Qt::DropActions(Qt::MoveAction));
    QCOMPARE(drag.properties.keys(), (QList<QByteArray>{"ovActionData", "ovPluginData",
                                                        "ovPluginDirPath", "ovPluginName"}));
    const auto typeOf = [&drag](const char *name) {
        return drag.properties.value(name).metaType();
    };
    QCOMPARE(typeOf("ovActionData"), QMetaType::fromType<QJsonObject>());
    QCOMPARE(typeOf("ovPluginData"), QMetaType::fromType<QJsonObject>());
    QCOMPARE(typeOf("ovPluginDirPath"), QMetaType::fromType<QString>());
    QCOMPARE(typeOf("ovPluginName"), QMetaType::fromType<QString>());

    QCOMPARE(uuidOf(drag), kWebsite);
    const QJsonObject manifest = drag.properties.value("ovPluginData").toJsonObject();
    // The plugin's manifest is the one stored on the row under PluginManifestRole. The next check
    // finds the dragged action object among its Actions entries.
    QCOMPARE(manifest, m_row->data(0, OVActionTreeWidget::PluginManifestRole).toJsonObject());
    QVERIFY(manifest.value("Actions").toArray().contains(
        drag.properties.value("ovActionData").toJsonObject()));
    // The website action comes from a built-in plugin, so its folder is the built-in plugins
    // folder.
    QCOMPARE(drag.properties.value("ovPluginDirPath").toString(),
             Utilities::builtInPluginsFolder());
    QCOMPARE(drag.properties.value("ovPluginName").toString(),
             QString("com.nevric.orvane.system.website.ovPlugin"));

    // The picture is the pressed row as painted, held at its middle.
    const QImage row = m_tree->grab(m_tree->visualItemRect(m_row)).toImage();
    // The picture is compared pixel for pixel. The hot spot is the middle of that grab: a row 240
    // wide and 40 high gives (120, 20).
    QCOMPARE(drag.picture, row);
    QCOMPARE(drag.hotSpot, QPoint(row.width() / 2, row.height() / 2));
}

void TestActionTreeDrag::dragStartsAtTheDragDistance_data()
{
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("drags");
    // The rows follow the platform's distance. With 10: (10, 0) and (5, 5) both sum to 10 and
    // drag; (0, -9) and (-5, -4) sum to 9 and don't. With an odd 9, the diagonals are (4, 5) and
    // (-4, -4). The negative offsets show that direction doesn't matter.
    const int distance = QApplication::startDragDistance();
    QTest::newRow("straight, at the distance") << QPoint(distance, 0) << true;
    QTest::newRow("straight, one pixel short") << QPoint(0, -(distance - 1)) << false;
    // Manhattan length: both axes count.
    QTest::newRow("diagonal, at the distance") << QPoint(distance / 2, distance - distance / 2)
                                               << true;
    QTest::newRow("diagonal, one pixel short")
        << QPoint(-(distance / 2), -(distance - 1 - distance / 2)) << false;
}

void TestActionTreeDrag::dragStartsAtTheDragDistance()
{
    QFETCH(QPoint, offset);
    QFETCH(bool, drags);
    DragHook hook;
    pressAndMove(offset);
    QCOMPARE(hook.drags.size(), drags ? 1 : 0);
    if (drags)
        QCOMPARE(uuidOf(hook.drags.first()), kWebsite);
}

void TestActionTreeDrag::pressRecordIsIdleAfterEveryDrag_data()
{
    QTest::addColumn<Qt::DropAction>("result");
    QTest::newRow("accepted") << Qt::MoveAction;
    // Whatever the drop's outcome, the record must be idle afterwards.
    QTest::newRow("refused") << Qt::IgnoreAction;
}

// With mouse tracking, moves arrive without a button: a drag that left the
// record armed would start again on the next plain move.
void TestActionTreeDrag::pressRecordIsIdleAfterEveryDrag()
{
    QFETCH(Qt::DropAction, result);
    DragHook hook(result);
    // Pressed on an action, moved over a category: the pressed action goes.
    QTreeWidgetItem *category = m_row->parent();
    const QPoint start = centreOf(*m_tree, m_row);
    sendMouse(m_tree->viewport(), QEvent::MouseButtonPress, start);
    // The category's centre lies more than the drag distance from the pressed row, so a drag
    // starts. It still carries the pressed action, as the next check shows.
    sendMouse(m_tree->viewport(), QEvent::MouseMove, centreOf(*m_tree, category));
    QCOMPARE(hook.drags.size(), 1);
    QCOMPARE(uuidOf(hook.drags.first()), kWebsite);

    // Two plain moves with no button. Had the drag left the record armed, the first, 30 pixels
    // away, would start a second drag.
    sendMouse(m_tree->viewport(), QEvent::MouseMove, start + QPoint(0, 30));
    sendMouse(m_tree->viewport(), QEvent::MouseMove, start);
    QCOMPARE(hook.drags.size(), 1);

    // A release without a drag disarms too.
    sendMouse(m_tree->viewport(), QEvent::MouseButtonPress, start);
    // The release clears the press, so the 30-pixel move after it starts nothing.
    sendMouse(m_tree->viewport(), QEvent::MouseButtonRelease, start);
    sendMouse(m_tree->viewport(), QEvent::MouseMove, start + QPoint(0, 30));
    QCOMPARE(hook.drags.size(), 1);
}

// A plugin uninstalled or a tree reloaded while the button is held.
void TestActionTreeDrag::rowRemovedWhileHeldStartsNoDrag()
{
    DragHook hook;
    const QPoint start = centreOf(*m_tree, m_row);
    sendMouse(m_tree->viewport(), QEvent::MouseButtonPress, start);
    // Deleting the item takes it out of the tree while the press is still recorded. A move past
    // the drag distance must then not drag the removed row.
    delete m_row;
    m_row = nullptr;
    sendMouse(m_tree->viewport(), QEvent::MouseMove,
              start + QPoint(0, QApplication::startDragDistance()));
    QCOMPARE(hook.drags.size(), 0);
}

void TestActionTreeDrag::leftPressTogglesACategory()
{
    DragHook hook;
    QTreeWidgetItem *category = m_row->parent();
    // collapseAll closes the view but not the role, so the role is set by hand and both start
    // closed.
    m_tree->collapseAll();
    category->setData(0, OVActionTreeWidget::ExpandedRole, false);
    const QPoint at = centreOf(*m_tree, category);
    // Pairs the view's expansion with ExpandedRole; every check expects the two to agree.
    const auto state = [category] {
        return QPair<bool, bool>(category->isExpanded(),
                                 category->data(0, OVActionTreeWidget::ExpandedRole).toBool());
    };

    sendMouse(m_tree->viewport(), QEvent::MouseButtonPress, at);
    sendMouse(m_tree->viewport(), QEvent::MouseButtonRelease, at);
    QCOMPARE(state(), qMakePair(true, true));
    // The role must hold a real bool, not an int or a string.
    QCOMPARE(category->data(0, OVActionTreeWidget::ExpandedRole).metaType(),
             QMetaType::fromType<bool>());

    // A double click is two presses: the category ends as it was.
    sendMouse(m_tree->viewport(), QEvent::MouseButtonPress, at);
    sendMouse(m_tree->viewport(), QEvent::MouseButtonRelease, at);
    sendMouse(m_tree->viewport(), QEvent::MouseButtonDblClick, at);
    sendMouse(m_tree->viewport(), QEvent::MouseButtonRelease, at);
    QCOMPARE(state(), qMakePair(true, true));

    sendMouse(m_tree->viewport(), QEvent::MouseButtonPress, at);
    // The press alone toggles, with no release.
    QCOMPARE(state(), qMakePair(false, false));
    // A press on a category arms no drag.
    sendMouse(m_tree->viewport(), QEvent::MouseMove, at + QPoint(0, 40));
    QVERIFY(hook.drags.isEmpty());
}

void TestActionTreeDrag::rightClickAsksForTheMenuOnTheNextTurn()
{
    // An extra plugin with one action. showNewTree rebuilds the tree so its row appears; init's
    // tree and m_row go with the old tree.
    install("example.menu.ovPlugin",
            manifest("Menu", "Menu plugins", {action("com.example.menu.action")}));
    QVERIFY(showNewTree());
    QTreeWidgetItem *row = rowOf(*m_tree, "com.example.menu.action");
    QVERIFY(row);

    QList<QPoint> menusAt;
    // Each pass records and closes any open popup menu, then schedules itself 5 ms later. With the
    // tree as the context, pending passes are dropped when cleanup deletes the tree.
    std::function<void()> poll = [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            menusAt << menu->pos();
            menu->close();
        }
        QTimer::singleShot(5, m_tree.get(), poll);
    };
    QTimer::singleShot(0, m_tree.get(), poll);

    // On a category: nothing.
    sendMouse(m_tree->viewport(), QEvent::MouseButtonPress, centreOf(*m_tree, row->parent()),
              Qt::RightButton);
    // About ten polls pass with no menu for a right press on a category.
    QTest::qWait(50);
    QVERIFY(menusAt.isEmpty());

    // On an action: the menu opens where the cursor is when it opens.
    QCursor::setPos(m_tree->mapToGlobal(QPoint(10, 10)));
    sendMouse(m_tree->viewport(), QEvent::MouseButtonPress, centreOf(*m_tree, row),
              Qt::RightButton);
    // Straight after the press no menu is open yet; it is asked for on a later turn of the event
    // loop.
    QVERIFY(menusAt.isEmpty());
    const QPoint cursor(150, 120);
    QCursor::setPos(cursor);
    QTRY_COMPARE_WITH_TIMEOUT(menusAt.size(), 1, 5000);
    // The menu sits where the cursor was moved after the press, so its place is read when it
    // opens.
    QCOMPARE(menusAt.first(), cursor);
}

QTEST_MAIN(TestActionTreeDrag)
#include "tst_actiontreedrag.moc"
