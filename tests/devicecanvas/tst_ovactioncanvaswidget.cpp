// The device canvas: which models get a view and which view shows, how
// keypads and lamp-control accessories are opened and closed (headless
// virtual keypads and a virtual lamp accessory), the page a keypad gets once
// it is connected, and the canvas's own painting.
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "keyslot/ovactioncanvaslabel.h"
#include "devicecanvas/ovactioncanvaswidget.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "OVCommon/src/utilities.h"
#include "testsupport.h"
#include "virtualdevice.h"

namespace {

// Drives OVActionCanvasWidget against headless virtual devices that each test starts under the
// private runtime directory, and waits with QSignalSpy and QTRY_* because opening a device and
// sending its page finish asynchronously. Each test builds its own canvas, and init makes kModel
// the saved current device unless a test saves another model first. Keypad tests wait for
// sigDeviceConnected, then compare the messages the virtual keypad logged with the page the canvas
// sent. Painting tests render the canvas into a QImage and check colours at fixed pixels. kWait is
// the upper bound, in milliseconds, for every asynchronous wait.
constexpr int kWait = 10000;
const QString kModel = QStringLiteral("TamblinDidaVur");
// The canvas resolves kVid and kPid to kModel, as the keypad test checks through
// isDeviceConnected(kModel, ...) after connecting by ids alone.
constexpr int kVid = 0x0100;
constexpr int kPid = 0x1000;
// Ids given both to the virtual device started with --lamp and to onLampDeviceConnected, so the
// canvas finds that device.
constexpr int kLampVid = 0x6603;
constexpr int kLampPid = 0x0001;

// A page with a plugin action on each of the first two slots of `view`.
ProfileData twoKeyPage(const OVDeviceDisplayWidget *view)
{
    // Manifest keys are "x,y" coordinates rather than slot indices, so the page targets slots 0
    // and 1 whatever locations they have; each ActionID differs in one digit, giving each slot its
    // own identifier and a title equal to its index.
    QJsonObject actions;
    const QList<OVActionCanvasLabel *> slotList = view->getActionCanvasLabelList();
    for (int i = 0; i < 2; ++i) {
        const QPoint position =
            Utilities::getCoordinatesByLocation(kModel, slotList.at(i)->getLocation());
        actions.insert(QStringLiteral("%1,%2").arg(position.x()).arg(position.y()),
                       QJsonObject{{"UUID", "com.example.canvas.key"},
                                   {"ActionID", QStringLiteral("0000000%1-0000-0000-0000-000000000000").arg(i)},
                                   {"Name", "key"},
                                   {"States", QJsonArray{QJsonObject{{"Title", QString::number(i)}}}}});
    }
    ProfileData page;
    // Only the manifest is filled; the other ProfileData fields keep their defaults.
    page.manifest = QJsonDocument(QJsonObject{{"Actions", actions}});
    return page;
}

void pressOn(QWidget *widget, Qt::MouseButton button)
{
    // The press goes to local point (1,1) through sendEvent, so it is handled before the call
    // returns; no release follows, and the same button is both the one that changed and the only
    // one held.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)),
                      button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

int firstColumnOf(const QImage &image, int row, QRgb colour)
{
    // Scans the row from the left and returns the first exact colour match, or -1; antialiased
    // edge pixels that only approach the colour are passed over.
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, row) == colour)
            return x;
    }
    return -1;
}

int threadCount()
{
    // On Linux each thread of the process has one entry under /proc/self/task, so this counts live
    // threads.
    return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

int rgbDistance(QRgb first, QRgb second)
{
    // Sum of the absolute channel differences, ignoring alpha; for example #2D2D2D against #2E2C2D
    // gives 1 + 1 + 0 = 2.
    return qAbs(qRed(first) - qRed(second)) + qAbs(qGreen(first) - qGreen(second))
        + qAbs(qBlue(first) - qBlue(second));
}

} // namespace

class TestOVActionCanvasWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void modelsGetAViewOrNone_data();
    void modelsGetAViewOrNone();
    void showingAViewHidesTheOthers();
    void keypadOpensInTheViewOfItsModelAndGetsItsPage();
    void keypadOfAModelWithoutViewIsLeftAlone();
    void lampAccessoryOpensOnce();
    void closeAllDeviceConnectedClosesEveryDevice();
    void goesWhileAKeyOfAViewRunsAMultiAction();
    void pressOnTheEmptyAreaReleasesTheSelectedKey();
    void brightnessShowsOnBrightnessKnobsOnly();
    void sendImageIsSwitchedForEveryKeyOfEveryView();
    void paintsThePanelOfL6202L_data();
    void paintsThePanelOfL6202L();
    void paintsTheStyleSheetBackgroundOtherwise();

private:
    // Lives for the whole run, so every virtual keypad and the device link share one runtime
    // directory; QTemporaryDir removes it with its contents when the test object goes.
    QTemporaryDir m_runtime;
};

void TestOVActionCanvasWidget::initTestCase()
{
    // Every later test depends on this private home, so the run stops here if it cannot be set up.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    QVERIFY(m_runtime.isValid());
    // The device link looks for virtual keypads where the test starts them.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestOVActionCanvasWidget::init()
{
    // Two tests save another model as current; resetting before each test keeps that choice from
    // carrying into the next one.
    Utilities::saveCurrentDevice(kModel);
}

void TestOVActionCanvasWidget::modelsGetAViewOrNone_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("hasView");
    // Four models get a view; a model known to have none and a name that matches no model both get
    // nothing.
    QTest::newRow("direction 2") << kModel << true;
    QTest::newRow("direction 0") << "Orvane[Q51S]" << true;
    QTest::newRow("direction 3") << "L6202L" << true;
    QTest::newRow("mode keypad") << "Orvane[Q09K]" << true;
    QTest::newRow("Orvane[Q58]") << "Orvane[Q58]" << false;
    QTest::newRow("Orvane-Q73") << "Orvane-Q73" << false;
    QTest::newRow("unknown") << "UnknownDevice" << false;
}

void TestOVActionCanvasWidget::modelsGetAViewOrNone()
{
    QFETCH(QString, model);
    QFETCH(bool, hasView);
    OVActionCanvasWidget canvas(nullptr);
    // A new view announces its slot list once through this signal, which lets the count tell a
    // created view from none.
    QSignalSpy newSlots(&canvas, &OVActionCanvasWidget::sigConnectActionCanvasLabelSignal);

    canvas.updateCurrentWidgetDisplay(model, QString(), false);

    OVDeviceDisplayWidget *view = canvas.getCurrentDisplayWidget();
    QCOMPARE(view != nullptr, hasView);
    // Exactly one emission when a view is created, none when the model has no view.
    QCOMPARE(newSlots.size(), hasView ? 1 : 0);
    QCOMPARE(canvas.getDevice(model, QString()) != nullptr, hasView);
    if (!hasView)
        return;
    QVERIFY(!view->isHidden());
    QCOMPARE(view->getCurrentDeviceUUID(), model);
    QVERIFY(!view->getActionCanvasLabelList().isEmpty());
    // The signal's first argument is the very slot list the view now holds.
    QCOMPARE(newSlots.first().first().value<QList<OVActionCanvasLabel *>>(),
             view->getActionCanvasLabelList());
    // Building a view creates its device object (getDevice is non-null) without connecting it.
    QVERIFY(!canvas.isDeviceConnected(model, QString()));
}

void TestOVActionCanvasWidget::showingAViewHidesTheOthers()
{
    OVActionCanvasWidget canvas(nullptr);
    canvas.updateCurrentWidgetDisplay(kModel, QString(), false);
    OVDeviceDisplayWidget *first = canvas.getCurrentDisplayWidget();
    // Creating a second view makes it current and hides the first.
    canvas.updateCurrentWidgetDisplay("L6202L", QString(), false);
    OVDeviceDisplayWidget *second = canvas.getCurrentDisplayWidget();
    QVERIFY(first && second && first != second);
    QVERIFY(first->isHidden());
    QVERIFY(!second->isHidden());

    // Asking again for a model that already has a view brings that view back instead of building
    // another.
    canvas.updateCurrentWidgetDisplay(kModel, QString(), true);
    QCOMPARE(canvas.getCurrentDisplayWidget(), first); // no second view of a model
    QVERIFY(!first->isHidden());
    QVERIFY(second->isHidden());
    // getAllActionCanvasLabel spans hidden views too, in the order the views were created.
    QCOMPARE(canvas.getAllActionCanvasLabel(),
             first->getActionCanvasLabelList() + second->getActionCanvasLabelList());

    // A model without a view leaves no current view and hides every existing one, so the current
    // slot list is empty.
    canvas.updateCurrentWidgetDisplay("Orvane[Q58]", QString(), false);
    QCOMPARE(canvas.getCurrentDisplayWidget(), nullptr);
    QVERIFY(first->isHidden() && second->isHidden());
    QVERIFY(canvas.getCurrentDisplayActionCanvasLabel().isEmpty());
}

void TestOVActionCanvasWidget::keypadOpensInTheViewOfItsModelAndGetsItsPage()
{
    VirtualDevice keypad;
    // The keypad runs before the canvas exists, so the connection attempt below finds it straight
    // away.
    QVERIFY(keypad.start(m_runtime.path(), {}, kVid, kPid, "CANVAS1"));
    OVActionCanvasWidget canvas(nullptr);
    canvas.updateCurrentWidgetDisplay(kModel, QString(), false);
    OVDeviceDisplayWidget *view = canvas.getCurrentDisplayWidget();
    QVERIFY(view);
    // The page is loaded before the keypad connects, so the page sent on opening carries exactly
    // two images.
    view->updateActionData(twoKeyPage(view), false);
    const int slotCount = canvas.getAllActionCanvasLabel().size();
    QSignalSpy connected(&canvas, &OVActionCanvasWidget::sigDeviceConnected);
    QSignalSpy newSlots(&canvas, &OVActionCanvasWidget::sigConnectActionCanvasLabelSignal);

    // Whatever serial comes with it, the view without a serial takes it.
    canvas.onDeviceConnected(kVid, kPid, "CANVAS1", -1, -1);

    QVERIFY(connected.wait(kWait));
    QCOMPARE(connected.first().first().value<OVDevice *>(), view->getCurrentDevice());
    // No new slot list is announced: the connected keypad goes into the view that already existed,
    // and the slot total stays the same.
    QCOMPARE(newSlots.size(), 0);
    QCOMPARE(canvas.getAllActionCanvasLabel().size(), slotCount);
    QVERIFY(canvas.isDeviceConnected(kModel, QString()));
    QVERIFY(canvas.isDeviceConnected(kVid, kPid, QString()));
    // Only page messages are kept; anything else the keypad logs would make the comparison below
    // fail.
    const QRegularExpression pageMessages("^(CLEAR_ALL|KEY_IMAGE|FINISH)$");
    // The expected order is one clear, one image per action of the page, then the finish.
    QTRY_COMPARE_WITH_TIMEOUT(keypad.messages(pageMessages),
                              (QStringList{"CLEAR_ALL", "KEY_IMAGE", "KEY_IMAGE", "FINISH"}),
                              kWait);
    // The keypad's "images" reply is split on spaces, and two entries mean it holds exactly the
    // two images of the page.
    QCOMPARE(keypad.command("images").split(' ').size(), 2);
    QCOMPARE(keypad.command("status"), QString("connected"));
}

void TestOVActionCanvasWidget::keypadOfAModelWithoutViewIsLeftAlone()
{
    // Ids of a model that has no view; they are also passed to the virtual device so that it
    // reports itself as that model.
    constexpr int kQ58Vid = 0x33c3;
    constexpr int kQ58Pid = 0x6780;
    VirtualDevice keypad;
    QVERIFY(keypad.start(m_runtime.path(),
                         {"--model", "Orvane[Q58]", "--vid", "0x33c3", "--pid", "0x6780"},
                         kQ58Vid, kQ58Pid, "CANVASQ58"));
    OVActionCanvasWidget canvas(nullptr);
    QSignalSpy logged(&canvas, &OVActionCanvasWidget::sigPrintLog);

    // Editions that do not offer the model see "UnknownDevice": no view either.
    canvas.onDeviceConnected(kQ58Vid, kQ58Pid, "CANVASQ58", -1, -1);

    QVERIFY(canvas.getAllActionCanvasLabel().isEmpty());
    QCOMPARE(canvas.getDevice("Orvane[Q58]", QString()), nullptr);
    QVERIFY(!canvas.isDeviceConnected(kQ58Vid, kQ58Pid, QString()));
    // The refusal is reported through exactly one log signal.
    QCOMPARE(logged.size(), 1);
    // Nothing was opened, so disconnecting reports false.
    QVERIFY(!canvas.onDeviceDisconnected(kQ58Vid, kQ58Pid, QString()));
    // The keypad was never opened, so its side still reads disconnected.
    QCOMPARE(keypad.command("status"), QString("disconnected"));
}

void TestOVActionCanvasWidget::lampAccessoryOpensOnce()
{
    VirtualDevice lamp;
    QVERIFY(lamp.start(m_runtime.path(), {"--lamp"}, kLampVid, kLampPid, "LAMP1"));
    OVActionCanvasWidget canvas(nullptr);

    // A lamp accessory opens at once and is returned, unlike a keypad, whose opening is signalled.
    OVDevice *device = canvas.onLampDeviceConnected(kLampVid, kLampPid, "LAMP1");
    QVERIFY(device);
    QVERIFY(device->isHidDeviceOpen());
    // A lamp device carries an empty UUID rather than a model.
    QCOMPARE(device->getCurrentDeviceUUID(), QString());
    // A second connect with the same serial hands back the device already open instead of opening
    // another.
    QCOMPARE(canvas.onLampDeviceConnected(kLampVid, kLampPid, "LAMP1"), device);
    // A serial with no running device behind it yields nullptr.
    QCOMPARE(canvas.onLampDeviceConnected(kLampVid, kLampPid, "ABSENT"), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(lamp.command("status"), QString("connected"), kWait);
    // One lamp command reaches the device as exactly one LAMP message.
    device->addLampControlCommand(QStringLiteral("on"), true);
    QTRY_COMPARE_WITH_TIMEOUT(lamp.messages(QRegularExpression("^LAMP$")).size(), 1, kWait);

    QVERIFY(canvas.onLampDeviceDisconnected(kLampVid, kLampPid, "LAMP1"));
    // The first disconnect removes the lamp and returns true; a repeat finds nothing and returns
    // false.
    QVERIFY(!canvas.onLampDeviceDisconnected(kLampVid, kLampPid, "LAMP1"));
    QTRY_COMPARE_WITH_TIMEOUT(lamp.command("status"), QString("disconnected"), kWait);
}

void TestOVActionCanvasWidget::closeAllDeviceConnectedClosesEveryDevice()
{
    VirtualDevice keypad;
    QVERIFY(keypad.start(m_runtime.path(), {}, kVid, kPid, "CANVAS2"));
    VirtualDevice lamp;
    QVERIFY(lamp.start(m_runtime.path(), {"--lamp"}, kLampVid, kLampPid, "LAMP2"));
    // Saving another model as current makes the view created for kModel's keypad stay hidden,
    // which the check below relies on.
    Utilities::saveCurrentDevice("L6202L");
    OVActionCanvasWidget canvas(nullptr);
    QSignalSpy connected(&canvas, &OVActionCanvasWidget::sigDeviceConnected);
    QSignalSpy disconnected(&canvas, &OVActionCanvasWidget::sigDeviceDisconnected);
    // An empty serial still opens the keypad with kModel's ids.
    canvas.onDeviceConnected(kVid, kPid, QString(), -1, -1);
    QVERIFY(canvas.onLampDeviceConnected(kLampVid, kLampPid, "LAMP2"));
    QVERIFY(connected.wait(kWait));
    OVDevice *device = canvas.getDevice(kModel, QString());
    QVERIFY(device);
    // Not the saved current device: its new view waits to be shown.
    QVERIFY(canvas.findChild<OVDeviceDisplayWidget *>()->isHidden());
    QCOMPARE(canvas.getCurrentDisplayWidget(), nullptr);
    // The page that opening sent is through first: closing waits only a
    // short while for the goodbye, and on a loaded machine the page's
    // images could still hold it back.
    device->addKeyboardUpCommand({});
    QTRY_COMPARE_WITH_TIMEOUT(keypad.messages(QRegularExpression("^KEYBOARD_UP$")).size(), 1,
                              kWait);

    // Closes the keypad and the lamp together.
    canvas.closeAllDeviceConnected();

    // The keypad's handle is already closed when closeAllDeviceConnected returns; only the signal
    // and the keypad's side need waiting for.
    QVERIFY(!device->isHidDeviceOpen());
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, kWait);
    // The one disconnect signal carries the keypad's device.
    QCOMPARE(disconnected.first().first().value<OVDevice *>(), device);
    QTRY_COMPARE_WITH_TIMEOUT(keypad.command("status"), QString("disconnected"), kWait);
    // The keypad got exactly one DISCONNECT, the goodbye sent on closing.
    QCOMPARE(keypad.messages(QRegularExpression("^DISCONNECT$")).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(lamp.command("status"), QString("disconnected"), kWait);
    // The lamp was dropped from the canvas too, so disconnecting it again reports false.
    QVERIFY(!canvas.onLampDeviceDisconnected(kLampVid, kLampPid, "LAMP2"));
    QVERIFY(!canvas.isDeviceConnected(kModel, QString()));
}

// A view deletes its device before its key slots: a multi-action of one of
// them that holds a key on the keypad must neither outlive the canvas nor
// reach the device once it is gone.
void TestOVActionCanvasWidget::goesWhileAKeyOfAViewRunsAMultiAction()
{
    VirtualDevice keypad;
    QVERIFY(keypad.start(m_runtime.path(), {}, kVid, kPid, "CANVAS3"));
    // Held in a unique_ptr so the canvas can be destroyed mid-test while the multi-action runs.
    auto canvas = std::make_unique<OVActionCanvasWidget>(nullptr);
    canvas->updateCurrentWidgetDisplay(kModel, QString(), false);
    QSignalSpy connected(canvas.get(), &OVActionCanvasWidget::sigDeviceConnected);
    canvas->onDeviceConnected(kVid, kPid, QString(), -1, -1);
    QVERIFY(connected.wait(kWait));
    ActionData routine;
    routine.UUID = QStringLiteral("com.nevric.orvane.multiactions.routine");
    // Control+A typed by the keypad and held for five seconds, then a wait.
    routine.Actions = QJsonArray{
        QJsonObject{{"UUID", "com.nevric.orvane.system.super.hotkey"},
                    {"Settings", QJsonObject{{"KeyCtrl", true}, {"VKeyCode", 0}}},
                    {"MultiActionDelays", QJsonObject{{"Delay1", 5000}, {"Delay2", 5000}}}},
        QJsonObject{{"UUID", "com.nevric.orvane.multiactions.delay"},
                    {"Settings", QJsonObject{{"delay", 5000}}}}};
    // The first slot of the shown view, whose device is the connected keypad.
    OVActionCanvasLabel *slot = canvas->getCurrentDisplayActionCanvasLabel().first();
    slot->setActionData(routine);
    // Counted after connecting, so the count falls below this value only once threads beyond the
    // multi-action's worker have ended as well.
    const int threadsBefore = threadCount(); // the device's among them
    slot->performActionKeyDown();
    // The keypad's KEYBOARD_DOWN shows that the routine has started and is holding the key.
    QTRY_COMPARE_WITH_TIMEOUT(keypad.messages(QRegularExpression("^KEYBOARD_DOWN$")).size(), 1,
                              kWait);
    // Times the destruction, which must not wait out the five-second hold.
    QElapsedTimer going;
    going.start();

    // Destroys the canvas together with its view, device and slots while the key is still held.
    canvas.reset();

    // Well before the five seconds the key is held.
    QVERIFY2(going.elapsed() < 4000, qPrintable(QString::number(going.elapsed())));
    QCoreApplication::processEvents(); // what the worker posted on its way out
    QTRY_VERIFY_WITH_TIMEOUT(threadCount() < threadsBefore, kWait); // no worker left
    // The keypad sees the device go even though the routine was cut short.
    QTRY_COMPARE_WITH_TIMEOUT(keypad.command("status"), QString("disconnected"), kWait);
}

void TestOVActionCanvasWidget::pressOnTheEmptyAreaReleasesTheSelectedKey()
{
    OVActionCanvasWidget canvas(nullptr);
    canvas.updateCurrentWidgetDisplay(kModel, QString(), false);
    // The second slot is put into its selected look so that a press on the empty area has
    // something to release.
    OVActionCanvasLabel *slot = canvas.getCurrentDisplayActionCanvasLabel().at(1);
    slot->changeToClickStyles();
    QSignalSpy tips(slot, &OVActionCanvasLabel::sigShowSelectActionTipsWidget);

    // The press lands at (1,1), on the canvas itself and off every slot.
    pressOn(&canvas, Qt::RightButton);

    QVERIFY(!slot->isOnClickStyles());
    // Releasing the selection asks once for the selection tips.
    QCOMPARE(tips.size(), 1);
    pressOn(&canvas, Qt::LeftButton);
    // A second press finds nothing selected and asks for no tips.
    QCOMPARE(tips.size(), 1); // nothing selected any more
}

void TestOVActionCanvasWidget::brightnessShowsOnBrightnessKnobsOnly()
{
    const QString brightness = QStringLiteral("com.nevric.orvane.device.brightness");
    OVActionCanvasWidget canvas(nullptr);
    // With no view shown this call must return without effect.
    canvas.onUpdateDeviceBrightnessDisplay(); // no view shown: nothing to do
    canvas.updateCurrentWidgetDisplay("L6202L", QString(), false);
    QList<OVActionCanvasLabel *> knobs;
    OVActionCanvasLabel *key = nullptr;
    for (OVActionCanvasLabel *slot : canvas.getCurrentDisplayActionCanvasLabel()) {
        if (slot->getController() == QLatin1String("Knob"))
            knobs.append(slot);
        else if (!key && slot->getController() == QLatin1String("Keypad"))
            key = slot;
    }
    // The panel needs at least two knobs and a key so that brightness on a knob, another action on
    // a knob and brightness on a key can all be checked in one go.
    QVERIFY(knobs.size() >= 2 && key);
    ActionData action;
    action.UUID = brightness;
    knobs.at(0)->setActionData(action);
    key->setActionData(action);
    action.UUID = QStringLiteral("com.example.canvas.knob");
    knobs.at(1)->setActionData(action);
    // Emptied so that only the update below can fill it.
    knobs.at(0)->setTmpDisplayString(QString());

    canvas.onUpdateDeviceBrightnessDisplay();

    const int percent = canvas.getCurrentDisplayWidget()->getCurrentDevice()->getCurrentBrightness();
    // The text is the device's brightness with a percent sign, for example 25 gives "25%"; the
    // knob with another action and the key holding brightness stay empty.
    QCOMPARE(knobs.at(0)->getTmpDisplayString(), QStringLiteral("%1%").arg(percent));
    QCOMPARE(knobs.at(1)->getTmpDisplayString(), QString());
    QCOMPARE(key->getTmpDisplayString(), QString());

    // A press on the knob asks the canvas for the text itself.
    knobs.at(0)->setTmpDisplayString(QString());
    // A knob press fills the text again without a call to onUpdateDeviceBrightnessDisplay.
    knobs.at(0)->performActionKnob(OVActionCanvasLabel::KnobPress);
    QCOMPARE(knobs.at(0)->getTmpDisplayString(), QStringLiteral("%1%").arg(percent));
}

void TestOVActionCanvasWidget::sendImageIsSwitchedForEveryKeyOfEveryView()
{
    OVActionCanvasWidget canvas(nullptr);
    canvas.updateCurrentWidgetDisplay(kModel, QString(), false);
    // First slot of the view that becomes hidden once the second model's view is shown.
    OVActionCanvasLabel *hidden = canvas.getCurrentDisplayActionCanvasLabel().first();
    canvas.updateCurrentWidgetDisplay("L6202L", QString(), false);
    OVActionCanvasLabel *shown = canvas.getCurrentDisplayActionCanvasLabel().first();
    ActionData action;
    action.UUID = QStringLiteral("com.example.canvas.key");
    // Both slots get an action so that each has a picture to send.
    for (OVActionCanvasLabel *slot : {hidden, shown})
        slot->setActionData(action);
    QSignalSpy hiddenSent(hidden, &OVActionCanvasLabel::sigSendImageData);
    QSignalSpy shownSent(shown, &OVActionCanvasLabel::sigSendImageData);

    // Turns sending off in the hidden view too, not only in the shown one.
    canvas.disableSendImage();
    hidden->sendThisPixmap();
    shown->sendThisPixmap();
    QCOMPARE(hiddenSent.size() + shownSent.size(), 0);

    // Turning it back on gives exactly one send per slot.
    canvas.enableSendImage();
    hidden->sendThisPixmap();
    shown->sendThisPixmap();
    QCOMPARE(hiddenSent.size(), 1);
    QCOMPARE(shownSent.size(), 1);
}

void TestOVActionCanvasWidget::paintsThePanelOfL6202L_data()
{
    QTest::addColumn<int>("windowWidth"); // 0: no parent
    QTest::addColumn<int>("panelX");
    // 1180 and 1181 leave the panel at 200; 1400, 220 wider, moves it 110 right; without a parent
    // it sits at 100.
    QTest::newRow("main window 1180 wide") << 1180 << 200;
    QTest::newRow("main window 1181 wide") << 1181 << 200;
    QTest::newRow("main window 1400 wide") << 1400 << 310;
    QTest::newRow("no parent") << 0 << 100;
}

void TestOVActionCanvasWidget::paintsThePanelOfL6202L()
{
    QFETCH(int, windowWidth);
    QFETCH(int, panelX);
    // With this model current the canvas draws its panel instead of the style sheet background.
    Utilities::saveCurrentDevice("L6202L");
    QWidget window;
    // qMax keeps the window at least one pixel wide on the no-parent row.
    window.resize(qMax(windowWidth, 1), 800);
    auto *canvas = new OVActionCanvasWidget(windowWidth > 0 ? &window : nullptr);
    // A parented canvas is deleted by the window; only a canvas without parent is owned here.
    std::unique_ptr<OVActionCanvasWidget> owned(windowWidth > 0 ? nullptr : canvas);
    canvas->resize(1180, 700);
    // A first render lets the canvas settle its size; the checks below find the height fixed at
    // 400 although 700 was asked for.
    QImage first(canvas->size(), QImage::Format_RGB32);
    canvas->render(&first);

    QCOMPARE(canvas->minimumHeight(), 400);
    QCOMPARE(canvas->maximumHeight(), 400);
    QCOMPARE(canvas->height(), 400);
    QImage image(canvas->size(), QImage::Format_RGB32);
    canvas->render(&image);
    const QRgb panel = QColor("#575A5F").rgb();
    const QRgb black = QColor(Qt::black).rgb();
    // Row 160 crosses both the left and right edges of the panel.
    const int middle = 160;
    // The black border, 2 wide, is centred on the panel's edges.
    QCOMPARE(firstColumnOf(image, middle, panel), panelX + 1);
    // Just outside the left edge is border black.
    QCOMPARE(image.pixel(panelX - 2, middle), black);
    // Panel colour still at panelX + 478 and black at panelX + 481 place the right border around
    // panelX + 480.
    QCOMPARE(image.pixel(panelX + 478, middle), panel);
    QCOMPARE(image.pixel(panelX + 481, middle), black);
    // Panel at row 317 and black at row 323 place the bottom border between them.
    QCOMPARE(image.pixel(panelX + 240, 317), panel);
    QCOMPARE(image.pixel(panelX + 240, 323), black);
    QCOMPARE(image.pixel(panelX + 1, 1), black); // a rounded corner
}

void TestOVActionCanvasWidget::paintsTheStyleSheetBackgroundOtherwise()
{
    const QString edition = OVCoreConfiguration::getSoftwareUUID();
    // The expected background depends on the edition; any edition not listed expects #2D2D2D.
    const QHash<QString, QString> backgrounds{{"Cadmira", "#000000"}, {"KRAVON_DECK", "#323338"}};
    const QColor background(backgrounds.value(edition, "#2D2D2D"));
    OVActionCanvasWidget canvas(nullptr);
    canvas.resize(300, 200);
    QImage image(canvas.size(), QImage::Format_RGB32);
    // White makes any pixel the canvas leaves unpainted stand far from the expected background.
    image.fill(Qt::white);
    canvas.render(&image);
    // A distance of up to 3 allows for rounding in the painted colour.
    QVERIFY2(rgbDistance(image.pixel(150, 150), background.rgb()) <= 3,
             qPrintable(QColor(image.pixel(150, 150)).name()));
    // Without the panel model the height is left free.
    QCOMPARE(canvas.maximumHeight(), QWIDGETSIZE_MAX);
    // Only one edition has the logo label.
    QCOMPARE(canvas.findChild<QLabel *>("logoDisplayLabel") != nullptr, edition == "Cadmira");
}

QTEST_MAIN(TestOVActionCanvasWidget)
#include "tst_ovactioncanvaswidget.moc"
