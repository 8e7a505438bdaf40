// The main window's widgets: where each sits by edition and current device,
// the edition's style, what a few wiring rows do when their signal arrives,
// the exit question and the sub-window slots.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProgressBar>
#include <QWebSocket>
#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

#include "shell/orvane.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "devicecanvas/ovactioncanvaswidget.h"
#include "actionlibrary/ovactiontreewidget.h"
#include "ovlibrary/plugins/ovcontroller.h"
#include "core/ovcoreconfiguration.h"
#include "shell/ovdebugger.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "profilepanel/ovdeviceprofilemanagewidget.h"
#include "orvanestore/oviconlibrary.h"
#include "orvanestore/ovstore.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "shell/ovsystemtrayicon.h"
#include "profiles/ovprofilemanager.h"
#include "settings/ovuploaddialog.h"
#include "propertypanel/ovpropertyinspectorwidget.h"
#include "widgets/ovsearchwidget.h"
#include "actioneditors/ovmultiactionconfigwidget.h"
#include "settings/ovsetting.h"
#include "shell/ovtoolbarwidget.h"
#include "OVCommon/src/language/languageutilities.h"
#include "keychainentry.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

namespace {

using namespace TestSupport;

// Long timeout in milliseconds for steps that need the event loop to run a while; the shorter
// waits further down use their own numbers.
constexpr int kWait = 10000;

// Where `widget` sits below `layout`: the item indexes from the top layout
// down, joined by dots; empty when no layout holds it.
QString placeIn(const QLayout *layout, const QWidget *widget, const QString &prefix = QString())
{
    // Items are visited in index order and nested layouts depth first. Example: if the widget is
    // item 0 of the layout held by top item 1, the result is "1.0".
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // The prefix is empty only in the top call, so top-level places carry no leading dot.
        const QString here = prefix.isEmpty() ? QString::number(i)
                                              : prefix + QLatin1Char('.') + QString::number(i);
        if (item->widget() == widget)
            return here;
        // Only nested layouts are followed, not the layouts of child widgets. A widget inside
        // another widget's own layout is therefore never reached and gets the empty place.
        if (item->layout()) {
            const QString deeper = placeIn(item->layout(), widget, here);
            // An empty result only means the widget is not under this branch, so the search goes
            // on with the next sibling item.
            if (!deeper.isEmpty())
                return deeper;
        }
    }
    // The empty string is the "not in any layout" answer that the data rows expect, as for the
    // profile panel in the keyboard-style row.
    return QString();
}

QString placeOf(const Orvane &window, const QWidget *widget)
{
    // A window without a top layout gives the empty place for every widget instead of
    // dereferencing null.
    return window.layout() ? placeIn(window.layout(), widget) : QString();
}

QColor backgroundOf(QWidget &widget)
{
    // Polishing applies the style before the palette is read, so the edition's background can be
    // checked without showing the window.
    widget.ensurePolished();
    return widget.palette().color(QPalette::Window);
}

QString translatedText(const char *key, const QString &defaultText)
{
    // The expected text comes from the same lookup the program uses, falling back to the given
    // default. The comparisons therefore hold in whatever language is current.
    return LanguageUtilities::instance(nullptr)->getTranslation(QLatin1String(key), defaultText,
                                                                 QString());
}

// The records of a module in the store cache file.
QJsonArray cacheRecords(const QString &module)
{
    // A module with no records gives an empty array, because QJsonValue::toArray returns an empty
    // array for a missing key.
    return readObject(OVStoreCacheHandler::cacheFilePath()).value(module).toArray();
}

// What the store page hears: a client of the store's bridge.
struct StorePage
{
    QWebSocket socket;
    // Every text frame, in arrival order, until drain() clears it.
    QStringList received;
    QString token; // the bridge serves only a page that shows it

    // Returns true once the socket is connected, or false when kWait runs out first.
    bool connectTo(OVStore *store)
    {
        // The token is read before connecting, because drain() must send it in each greeting.
        token = store->getBridgeToken();
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString &text) { received.append(text); });
        // The bridge moves to another port, half a second later, when its
        // own is taken by another program.
        QDeadlineTimer deadline(kWait);
        // Each try asks the store for its port again, so a bridge that has moved is found on a
        // later try.
        while (!deadline.hasExpired()) {
            // The spy is made before open(), so a connected signal emitted during the call is not
            // missed.
            QSignalSpy connected(&socket, &QWebSocket::connected);
            socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(store->getServerPort())));
            // Each attempt gets one second, which allows about ten attempts within kWait.
            if (connected.wait(1000))
                return true;
            // Drops the attempt that did not connect, so the next open() starts from a closed
            // socket.
            socket.abort();
        }
        return false;
    }
    // The messages that arrived before the bridge's answer to a greeting:
    // everything the program had sent by now.
    QStringList drain()
    {
        // The greeting carries the token; the bridge answers it after the messages it had already
        // queued on this socket.
        socket.sendTextMessage(
            QStringLiteral(R"({"orvaneStoreEvent":"registerIndex","payload":{"token":"%1"}})")
                .arg(token));
        // The answer is taken to be the last message once it contains "hello".
        const bool answered = QTest::qWaitFor(
            [this] { return !received.isEmpty() && received.last().contains("hello"); }, kWait);
        // A one-item marker list makes a comparison with an expected empty list fail instead of
        // passing silently.
        if (!answered)
            return {QStringLiteral("<no answer>")};
        // Drops the answer itself. Example: received [a, b, hello] gives [a, b].
        QStringList before = received.mid(0, received.size() - 1);
        // Cleared so the next drain() sees only messages sent after this one.
        received.clear();
        return before;
    }
};

} // namespace

// Qt Test runs each private slot in turn, calling init() before and cleanup() after every test
// function, and once per data row for data-driven ones.
class TestOrvaneLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void standardLayoutInCadmira();
    void placesFollowEditionAndDevice_data();
    void placesFollowEditionAndDevice();
    void keyboardStyleLayoutForL6202L();
    void disconnectNotificationSetsTitleOnlyWithDevice();
    void everyKeyReceivesEveryViewerCount();
    void exitQuestion_data();
    void exitQuestion();
    void subWindowsAreBroughtToFront_data();
    void subWindowsAreBroughtToFront();
    void toolbarButtonsFollowTheEdition_data();
    void toolbarButtonsFollowTheEdition();
    void storeOpensOnItsPage_data();
    void storeOpensOnItsPage();
    void deviceSwitchReloadsTheShownStore_data();
    void deviceSwitchReloadsTheShownStore();
    void uploadRowsShowTheDialogWhileItExists_data();
    void uploadRowsShowTheDialogWhileItExists();
    void uninstallRecordsAndTellsTheStore_data();
    void uninstallRecordsAndTellsTheStore();
    void iconLibraryLivesUntilItAsksToBeReleased();
    void multiActionEditorTakesTheCanvasPlace();
    void settingsRemovalReachesTheProfileWhateverItsFlag_data();
    void settingsRemovalReachesTheProfileWhateverItsFlag();
    void removedPluginTakesItsKeychainEntriesWhenAsked_data();
    void removedPluginTakesItsKeychainEntriesWhenAsked();

private:
    // Builds a window for the given build id, with the device saved first when one is given;
    // returns null when the data folders cannot be made.
    std::unique_ptr<Orvane> makeWindow(const QString &buildId, const QString &device = QString());
};

void TestOrvaneLayout::initTestCase()
{
    // A failure here skips every test, since the tests write into the private home.
    QVERIFY2(initTestHome(), "run through ctest (private home)");
}

void TestOrvaneLayout::init()
{
    // Each test and each row starts from an empty data folder, so cache records and profiles from
    // an earlier row cannot leak into it.
    clearDataFolder();
}

void TestOrvaneLayout::cleanup()
{
    // Clears the build id override after every test.
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
}

std::unique_ptr<Orvane> TestOrvaneLayout::makeWindow(const QString &buildId, const QString &device)
{
    // The override is set before construction, because the layout and style checked here are
    // settled while the window is built.
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    // The callers' QVERIFY(window) turns a null return into a test failure.
    if (!makeDataFolders())
        return nullptr;
    // With no device given, whatever device is already saved stays current.
    if (!device.isEmpty())
        Utilities::saveCurrentDevice(device);
    // No parent: the unique_ptr owns the window and deletes it when the test function returns.
    return std::make_unique<Orvane>(nullptr);
}

void TestOrvaneLayout::standardLayoutInCadmira()
{
    auto window = makeWindow(QStringLiteral("Cadmira_Zizi"));
    QVERIFY(window);

    OVPropertyInspectorWidget *inspector = window->propertyInspector();
    // Equal minimum and maximum pin the inspector's height at 288.
    QCOMPARE(inspector->minimumHeight(), 288);
    QCOMPARE(inspector->maximumHeight(), 288);
    QCOMPARE(inspector->minimumWidth(), 520);
    QCOMPARE(window->searchWidget()->minimumWidth(), 260);
    QCOMPARE(window->searchWidget()->maximumWidth(), 260);
    QCOMPARE(window->searchWidget()->minimumHeight(), 50);
    QCOMPARE(window->actionCanvas()->minimumSize(), QSize(520, 340));
    // The background colour is read from the polished palette; the window is never shown here.
    QCOMPARE(backgroundOf(*window), QColor("#702979"));

    // Margins and spacings of the window's layout and its right column.
    QLayout *windowLayout = window->layout();
    // QMargins is left, top, right, bottom, so the window has no right margin.
    QCOMPARE(windowLayout->contentsMargins(), QMargins(1, 1, 0, 1));
    QCOMPARE(windowLayout->spacing(), 1);
    // Top item 2 is the right column and item 0 the left one, as in the standard places ("2.0" is
    // the search bar, "0.0" the toolbar).
    QLayout *rightColumn = windowLayout->itemAt(2)->layout();
    QCOMPARE(rightColumn->contentsMargins(), QMargins(1, 0, 1, 0));
    QLayout *leftColumn = windowLayout->itemAt(0)->layout();
    QCOMPARE(leftColumn->contentsMargins(), QMargins(0, 0, 1, 0));
    // isVisibleTo checks that the panel is not hidden relative to the window, even though the
    // window itself is never shown.
    QVERIFY(window->profilePanel()->isVisibleTo(window.get()));
    // The brand label exists only in the keyboard-style layout.
    QVERIFY(!window->findChild<QLabel *>(QStringLiteral("brandLabel")));
}

void TestOrvaneLayout::placesFollowEditionAndDevice_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QString>("device");
    // toolbar, panel, canvas, multi-action editor, inspector, search bar, library
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<QColor>("background");
    // Example "1.0.1": top item 1 is the middle column, its item 0 is the canvas row, and item 1
    // of that row is the multi-action editor, beside the canvas.
    const QStringList standard{"0.0", "0.1", "1.0.0", "1.0.1", "1.1", "2.0", "2.1"};
    // Left column | middle column (canvas row, inspector) | right column.
    QTest::newRow("Cadmira: left column at the window's edge")
        << "Cadmira_Zizi" << QString() << standard << QColor("#702979");
    QTest::newRow("KRAVON_DECK: left column inside the canvas row, left of the canvas")
        << "KRAVON_DECK" << QString()
        << QStringList{"0.0.0.0", "0.0.0.1", "0.0.1", "0.0.2", "0.1", "1.0", "1.1"}
        << QColor("#232323");
    // In the keyboard-style row that follows, the panel's empty place means no layout of the
    // window holds it.
    QTest::newRow("any other edition: as Cadmira, dark")
        << "Zenlo_Pro" << QString() << standard << QColor("#232323");
    // Library column | toolbar above canvas and inspector; no panel.
    QTest::newRow("L6202L: keyboard style")
        << "L6202L_Control_Panel" << "L6202L"
        << QStringList{"1.0", "", "1.1", "1.2", "1.3", "0.1", "0.2"} << QColor("#232323");
}

void TestOrvaneLayout::placesFollowEditionAndDevice()
{
    QFETCH(QString, buildId);
    QFETCH(QString, device);
    QFETCH(QStringList, places);
    QFETCH(QColor, background);
    // An empty device column keeps the saved device.
    auto window = makeWindow(buildId, device);
    QVERIFY(window);

    // The order must match the one given for the places column.
    const QStringList actual{placeOf(*window, window->toolbar()),
                             placeOf(*window, window->profilePanel()),
                             placeOf(*window, window->actionCanvas()),
                             placeOf(*window, window->multiActionEditor()),
                             placeOf(*window, window->propertyInspector()),
                             placeOf(*window, window->searchWidget()),
                             placeOf(*window, window->actionTree())};
    // Comparing whole lists prints both lists on a mismatch, showing every misplaced widget at
    // once.
    QCOMPARE(actual, places);
    QCOMPARE(backgroundOf(*window), background);
}

void TestOrvaneLayout::keyboardStyleLayoutForL6202L()
{
    auto window = makeWindow(QStringLiteral("L6202L_Control_Panel"), QStringLiteral("L6202L"));
    QVERIFY(window);
    window->show();

    QVERIFY(window->profilePanel()->isHidden());
    auto *brand = window->findChild<QLabel *>(QStringLiteral("brandLabel"));
    QVERIFY(brand);
    // The leading spaces are part of the expected text.
    QCOMPARE(brand->text(), QStringLiteral("   DELMAK"));
    QCOMPARE(brand->font().family(), QStringLiteral("Times"));
    QCOMPARE(brand->font().pointSize(), 30);
    QCOMPARE(brand->font().weight(), QFont::Bold);
    QVERIFY(!brand->font().italic());
    QCOMPARE(window->actionCanvas()->maximumHeight(), 1000);
    // This edition gives the canvas a 20-pixel top margin and a 1000-pixel height cap.
    QCOMPARE(window->actionCanvas()->contentsMargins(), QMargins(0, 20, 0, 0));

    // The edition's toolbar keeps the buttons its own construction gives.
    OVToolbarWidget own(nullptr);
    // Each button is coded 1 if hidden and 0 if not, or -1 when the accessor returns null, so a
    // missing button is compared as well. The order is forum, tutorials, store, settings.
    const auto states = [](const OVToolbarWidget *toolbar) {
        QList<int> hidden;
        for (const QPushButton *button : {toolbar->forumButton(), toolbar->tutorialsButton(),
                                          toolbar->storeButton(), toolbar->settingButton()})
            hidden.append(button ? int(button->isHidden()) : -1);
        return hidden;
    };
    // isHidden reports a button's own hidden state rather than its parent's, so the unshown
    // reference toolbar compares with the window's toolbar.
    QCOMPARE(states(window->toolbar()), states(&own));
}

void TestOrvaneLayout::disconnectNotificationSetsTitleOnlyWithDevice()
{
    auto window = makeWindow(QStringLiteral("Cadmira_Zizi"));
    QVERIFY(window);
    const QString before = window->windowTitle();
    OVActionCanvasWidget *canvas = window->actionCanvas();

    // The text must also be logged as a critical message; an expected message that never comes
    // fails the test.
    QTest::ignoreMessage(QtCriticalMsg, "keypad gone");
    // With a null device, the message is logged but the title stays as it was.
    emit canvas->sigDeviceDisconnectNotification(nullptr, QStringLiteral("keypad gone"));
    QCOMPARE(window->windowTitle(), before);

    // Both constructor arguments null: the title only depends on a device object being passed.
    OVDevice closed(nullptr, nullptr);
    QTest::ignoreMessage(QtCriticalMsg, "keypad closed");
    emit canvas->sigDeviceDisconnectNotification(&closed, QStringLiteral("keypad closed"));
    // Expected title: software name, " - ", and the translated DeviceNotDetected text.
    QCOMPARE(window->windowTitle(),
             OVCoreConfiguration::getSoftwareName() + QStringLiteral(" - ")
                 + translatedText("DeviceNotDetected", QStringLiteral("未检测到设备！")));
}

void TestOrvaneLayout::everyKeyReceivesEveryViewerCount()
{
    auto window = makeWindow(QStringLiteral("Cadmira_Zizi"));
    QVERIFY(window);
    const QList<OVActionCanvasLabel *> keys =
        window->actionCanvas()->getCurrentDisplayActionCanvasLabel();
    // At least two keys are needed to show that one count reaches more than one key.
    QVERIFY(keys.size() >= 2);
    ActionData viewers;
    // Every key gets the viewers action, so each is expected to take the count.
    viewers.UUID = QStringLiteral("com.nevric.orvane.youtube.viewers");
    for (OVActionCanvasLabel *key : keys)
        key->setActionData(viewers);

    // Two counts in turn: 43 must replace 42 on every key, not only the first.
    for (const QString &count : {QStringLiteral("42"), QStringLiteral("43")}) {
        // Emitted straight from the inspector; the window's connection passes the count on to the
        // keys.
        emit window->propertyInspector()->viewersCountsChanged(count);
        for (OVActionCanvasLabel *key : keys)
            QCOMPARE(key->getTmpDisplayString(), count);
    }
}

void TestOrvaneLayout::exitQuestion_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<bool>("askedBefore");
    QTest::addColumn<QString>("button"); // the dialog's button pressed, empty: no dialog expected
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("exits");
    QTest::addColumn<bool>("askedAfter");
    const QString cadmira = QStringLiteral("Cadmira_Zizi");
    // askedBefore turns the question on. Exit with the box ticked then turns it off, hence
    // askedAfter false.
    QTest::newRow("Exit with Don't Ask Again: never asked again")
        << cadmira << true << "exitButton" << true << true << false;
    QTest::newRow("Exit alone: asked again next time")
        << cadmira << true << "exitButton" << false << true << true;
    // Cancel keeps the program running (code 1) and the tick is not saved.
    QTest::newRow("Cancel with Don't Ask Again: nothing changes")
        << cadmira << true << "cancelButton" << true << false << true;
    // "close" names no button, so the answerer closes the dialog instead.
    QTest::newRow("closed with the window's button: as Cancel")
        << cadmira << true << "close" << false << false << true;
    // With the question off, no dialog appears, so the answerer never fires and the question stays
    // empty.
    QTest::newRow("not asked any more: exits at once")
        << cadmira << false << "" << false << true << false;
    // For this edition the title is the translated Warning text rather than the software name.
    QTest::newRow("nenora: its own warning") << "nenora_Control_Yarvel" << true << "exitButton"
                                             << false << true << true;
}

void TestOrvaneLayout::exitQuestion()
{
    QFETCH(QString, buildId);
    QFETCH(bool, askedBefore);
    QFETCH(QString, button);
    QFETCH(bool, ticked);
    QFETCH(bool, exits);
    QFETCH(bool, askedAfter);
    auto window = makeWindow(buildId);
    QVERIFY(window);
    // Set after the window is built, so the window's construction cannot override the row's value.
    Utilities::setShowQueryExitApplicationDialogFlag(askedBefore);
    // Shown so the test can check it is hidden only when the program exits.
    window->settingWindow()->show();

    QString question;
    QString title;
    QTimer answerer;
    // Polls every 10 ms for the modal dialog, since the dialog runs its own loop inside
    // exitOrvane().
    answerer.setInterval(10);
    connect(&answerer, &QTimer::timeout, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        // Ticks before the dialog appears do nothing.
        if (!dialog)
            return;
        // The first QLabel found is taken as the question text.
        question = dialog->findChild<QLabel *>()->text();
        title = dialog->windowTitle();
        dialog->findChild<QCheckBox *>(QStringLiteral("askNoMoreBox"))->setChecked(ticked);
        // findChild matches by object name, so the row's name picks the button to press.
        if (auto *pressed = dialog->findChild<QPushButton *>(button))
            pressed->click();
        else
            dialog->close();
    });
    answerer.start();
    // The event loop the program runs in: ended with 0 by an exit, with 1
    // when the slot returned without ending it. The fallback is not due in
    // the pass that ends the loop, and goes with this scope.
    QTimer notEnded;
    notEnded.setSingleShot(true);
    // Reached only if the loop is still running 100 ms after exitOrvane() returned.
    connect(&notEnded, &QTimer::timeout, this, [] { QCoreApplication::exit(1); });
    // Queued with a zero delay so exitOrvane() runs inside the exec() below, where an exit ends
    // that very loop.
    QTimer::singleShot(0, window.get(), [&] {
        window->exitOrvane();
        notEnded.start(100);
    });
    // Returns 0 when the program exited, or 1 from the fallback timer.
    const int code = QCoreApplication::exec();

    QCOMPARE(code, exits ? 0 : 1);
    // A dialog was seen exactly when the row names a button to press.
    QCOMPARE(question.isEmpty(), button.isEmpty());
    if (!question.isEmpty()) {
        QVERIFY2(question.contains(OVCoreConfiguration::getSoftwareName()), qPrintable(question));
        // This edition's software UUID selects the warning title.
        const bool nenora = OVCoreConfiguration::getSoftwareUUID() == QLatin1String("nenora");
        QCOMPARE(title, nenora ? translatedText("Warning", QStringLiteral("警告"))
                               : OVCoreConfiguration::getSoftwareName());
    }
    // Exiting hides the settings window; staying leaves it open.
    QCOMPARE(window->settingWindow()->isVisible(), !exits);
    // The stored flag after the dialog, as set by the tick and the button.
    QCOMPARE(Utilities::getShowQueryExitApplicationDialogFlag(), askedAfter);
}

void TestOrvaneLayout::subWindowsAreBroughtToFront_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("settings") << "settings";
    QTest::newRow("debug log") << "debug log";
}

void TestOrvaneLayout::subWindowsAreBroughtToFront()
{
    QFETCH(QString, which);
    auto window = makeWindow(QStringLiteral("Cadmira_Zizi"));
    QVERIFY(window);
    const bool settings = which == QLatin1String("settings");
    // The cast gives both branches of the conditional the same type.
    QWidget *sub = settings ? static_cast<QWidget *>(window->settingWindow()) : window->debugger();
    QVERIFY(sub->isHidden());
    // Minimized first, so the slot has to restore the window, not only show it.
    sub->showMinimized();

    if (settings)
        window->showSettingWindow();
    else
        window->showDebuggerWindow();

    QVERIFY(sub->isVisible());
    // A visible but still minimized window would fail here.
    QVERIFY(!sub->isMinimized());
}

void TestOrvaneLayout::toolbarButtonsFollowTheEdition_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("forumHidden");
    QTest::addColumn<bool>("tutorialsHidden");
    QTest::newRow("Cadmira: neither") << "Cadmira_Zizi" << QString() << true << true;
    QTest::newRow("KRAVON_DECK: tutorials only") << "KRAVON_DECK" << QString() << true << false;
    QTest::newRow("BRUNAX: tutorials only") << "Zenlo_Pro" << QString() << true << false;
    // Only this edition shows both the forum and tutorials buttons.
    QTest::newRow("any other: both") << "ORVANE_Q64" << QString() << false << false;
}

void TestOrvaneLayout::toolbarButtonsFollowTheEdition()
{
    QFETCH(QString, buildId);
    QFETCH(QString, device);
    QFETCH(bool, forumHidden);
    QFETCH(bool, tutorialsHidden);
    auto window = makeWindow(buildId, device);
    QVERIFY(window);
    OVToolbarWidget *toolbar = window->toolbar();
    // isHidden reflects hides made on the button itself, so the window need not be shown.
    QCOMPARE(toolbar->forumButton()->isHidden(), forumHidden);
    QCOMPARE(toolbar->tutorialsButton()->isHidden(), tutorialsHidden);
}

void TestOrvaneLayout::storeOpensOnItsPage_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("page");
    QTest::newRow("toolbar's store button") << "store button" << "discover";
    QTest::newRow("toolbar's tutorials button") << "tutorials button" << "tutorials";
    QTest::newRow("tray's Store entry") << "tray" << "discover";
}

void TestOrvaneLayout::storeOpensOnItsPage()
{
    QFETCH(QString, from);
    QFETCH(QString, page);
    // An edition whose toolbar has every button; the L6202L one keeps its own.
    auto window = makeWindow(QStringLiteral("ORVANE_Q64"));
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->trayIcon(), kWait); // made on the next turn
    // The tray tooltip is the software name.
    QCOMPARE(window->trayIcon()->toolTip(), OVCoreConfiguration::getSoftwareName());

    if (from == QLatin1String("tray")) {
        const QList<QAction *> entries = window->trayIcon()->menu()->actions();
        QCOMPARE(entries.size(), 7); // show, store, settings, exit with separators between
        // Index 2 is the store entry, after show and a separator.
        entries.at(2)->trigger();
    } else if (from == QLatin1String("store button")) {
        window->toolbar()->storeButton()->click();
    } else {
        window->toolbar()->tutorialsButton()->click();
    }

    // The store page opened, by name.
    QCOMPARE(window->storeWindow()->displayPage(), page);
}

void TestOrvaneLayout::deviceSwitchReloadsTheShownStore_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("store shown: reloaded on its page") << true;
    QTest::newRow("store closed: left alone") << false;
}

void TestOrvaneLayout::deviceSwitchReloadsTheShownStore()
{
    QFETCH(bool, shown);
    auto window = makeWindow(QStringLiteral("Cadmira_Zizi"));
    QVERIFY(window);
    OVStore *store = window->storeWindow();
    // Opened on the tutorials page, which a device switch must keep.
    window->showStoreWindow(QStringLiteral("tutorials"));
    auto *page = store->findChild<QWidget *>(QStringLiteral("OrvaneStorWebEngineView"));
    QVERIFY(page);
    // A load asked for while one is under way starts nothing new.
    QSignalSpy firstLoad(page, SIGNAL(loadFinished(bool)));
    // Waiting for the first load to end lets the reload after the device switch start a load of
    // its own.
    QVERIFY(firstLoad.wait(kWait));
    QTRY_VERIFY_WITH_TIMEOUT(store->isVisible(), kWait);
    if (!shown)
        store->close();
    QSignalSpy loads(page, SIGNAL(loadStarted()));

    // Called with the info name of the device already current.
    window->onUsbDeviceChanged(OVCoreConfiguration::getDeviceInfoName(Utilities::getCurrentDevice()));
    if (shown)
        QVERIFY(loads.count() > 0 || loads.wait(kWait));
    else
        QVERIFY(!loads.wait(500));
    // Either way, the page is unchanged.
    QCOMPARE(store->displayPage(), QString("tutorials"));
    QCOMPARE(store->isVisible(), shown);
}

void TestOrvaneLayout::uploadRowsShowTheDialogWhileItExists_data()
{
    QTest::addColumn<bool>("fromSettings");
    QTest::addColumn<bool>("dialogExists");
    QTest::newRow("settings window, dialog") << true << true;
    QTest::newRow("canvas, dialog") << false << true;
    QTest::newRow("settings window, no dialog: nothing") << true << false;
    QTest::newRow("canvas, no dialog: nothing") << false << false;
}

void TestOrvaneLayout::uploadRowsShowTheDialogWhileItExists()
{
    QFETCH(bool, fromSettings);
    QFETCH(bool, dialogExists);
    auto window = makeWindow(QStringLiteral("Cadmira_Zizi"));
    QVERIFY(window);
    // The guarded pointer turns null when the dialog is deleted.
    QPointer<OVUploadDialog> dialog = window->uploadDialog();
    QVERIFY(dialog && dialog->isHidden());
    // Rows without a dialog delete it, so the signals below must find nothing to show.
    if (!dialogExists)
        delete dialog.data();
    // The current display's device UUID, used both as the settings signal's argument and to look
    // up the device object.
    const QString model = window->actionCanvas()->getCurrentDisplayWidget()->getCurrentDeviceUUID();
    OVDevice *device = window->actionCanvas()->getDevice(model, QString());
    QVERIFY(device);

    if (fromSettings)
        emit window->settingWindow()->sigShowUploadProgressDialog(model, QString());
    else
        emit window->actionCanvas()->sigShowUploadProgressDialog(device, 7);

    // The window's accessor matches the guarded pointer: the same dialog, or null once deleted.
    QCOMPARE(window->uploadDialog(), dialog.data());
    if (!dialogExists)
        return;
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->currentDevice(), device);
    if (!fromSettings) {
        // The canvas signal's 7 becomes the bar's maximum, and the bar starts at 0.
        QCOMPARE(dialog->progressBar()->maximum(), 7);
        QCOMPARE(dialog->progressBar()->value(), 0);
    }
}

void TestOrvaneLayout::uninstallRecordsAndTellsTheStore_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QString>("knownTitle"); // the store cache's record, none when empty
    QTest::addColumn<bool>("storeShown");
    QTest::addColumn<QStringList>("told");
    const QString tool = QStringLiteral("com.example.tool.ovPlugin");
    QTest::newRow("recorded, store shown: told")
        << tool << "Tool" << true
        << QStringList{R"({"orvaneStoreEvent":"uninstall","orvaneStoreModule":"plugins","payload":{"title":"Tool"}})"};
    QTest::newRow("recorded, store hidden: recorded only") << tool << "Tool" << false << QStringList();
    // No record: the uninstall is still recorded, with an empty title, but the store hears
    // nothing.
    QTest::newRow("no record: empty title recorded, store told nothing")
        << tool << "" << true << QStringList();
    // A name not ending in ".ovPlugin" is refused with a warning and nothing is recorded.
    QTest::newRow("not a plugin folder name: refused") << "../../profiles" << "" << true
                                                       << QStringList();
}

void TestOrvaneLayout::uninstallRecordsAndTellsTheStore()
{
    QFETCH(QString, plugin);
    QFETCH(QString, knownTitle);
    QFETCH(bool, storeShown);
    QFETCH(QStringList, told);
    auto window = makeWindow(QStringLiteral("Cadmira_Zizi"));
    QVERIFY(window);
    // An install record is written first, so the uninstall can take its title.
    if (!knownTitle.isEmpty())
        QVERIFY(OVStoreCacheHandler::updateStoreCacheData("plugins", knownTitle, plugin, "local.zip",
                                                          "server.zip", "install"));
    OVStore *store = window->storeWindow();
    StorePage page;
    QVERIFY(page.connectTo(store));
    // Discards what the program sent before the uninstall, so only the uninstall's messages are
    // compared.
    page.drain();
    store->setVisible(storeShown);
    // The test accepts the names that end in ".ovPlugin", as the rows do.
    const bool acceptedName = plugin.endsWith(QLatin1String(".ovPlugin"));
    if (!acceptedName)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refused plugins item name"));

    window->uninstallPlugin(plugin, Utilities::getOrvanePluginsPath());

    // Exactly the rows' told list: one message, or none.
    QCOMPARE(page.drain(), told);
    const QJsonArray records = cacheRecords(QStringLiteral("plugins"));
    if (!acceptedName) {
        QVERIFY(records.isEmpty());
        return;
    }
    // One record in both accepted cases: with a record, the uninstall replaced the install record;
    // without one, it added its own.
    QCOMPARE(records.size(), 1);
    const QJsonObject record = records.first().toObject();
    QCOMPARE(record.value("fileName").toString(), plugin);
    QCOMPARE(record.value("title").toString(), knownTitle);
    QCOMPARE(record.value("operation").toString(), QStringLiteral("uninstall"));
}

void TestOrvaneLayout::iconLibraryLivesUntilItAsksToBeReleased()
{
    auto window = makeWindow(QStringLiteral("Cadmira_Zizi"));
    QVERIFY(window);
    const QString folder = Utilities::getAppDataLocation() + QStringLiteral("/icons");
    // Calls made before the library window exists load nothing.
    window->loadIconPack(QStringLiteral("Early.ovIconPack"), folder); // no window: nothing

    window->showIconLibraryWindow();
    QPointer<OVIconLibrary> library = window->iconLibraryWindow();
    QVERIFY(library && library->isVisible());
    // Confirms the early call left nothing for the library to load once it was shown.
    QVERIFY(!library->loadedPacks().join(' ').contains("Early"));
    window->loadIconPack(QStringLiteral("Stars.ovIconPack"), folder);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refused icons item name"));
    // A name with a parent folder part is refused with a warning.
    window->loadIconPack(QStringLiteral("../Stars.ovIconPack"), folder);
    const QStringList packs = library->loadedPacks();
    // filter() would also match "../Stars.ovIconPack", so a count of one shows the refused name
    // added nothing.
    QVERIFY2(packs.filter("Stars.ovIconPack").size() == 1, qPrintable(packs.join(", ")));

    // The window drops its pointer at once; the object is deleted on a later event-loop turn,
    // hence the waiting check below.
    emit library->sigReleaseIconLibrary();
    QCOMPARE(window->iconLibraryWindow(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(library.isNull(), kWait);
    window->loadIconPack(QStringLiteral("Late.ovIconPack"), folder); // gone: nothing
    // Runs with no library window open; the test only needs it to return.
    window->uninstallIconPack(QStringLiteral("Stars.ovIconPack"), folder);
}

void TestOrvaneLayout::multiActionEditorTakesTheCanvasPlace()
{
    auto window = makeWindow(QStringLiteral("Cadmira_Zizi"));
    QVERIFY(window);
    // Shown, so isVisible below reflects the real state of the canvas and the editor.
    window->show();
    OVActionCanvasLabel *key = window->actionCanvas()->getCurrentDisplayActionCanvasLabel().first();
    OVMultiActionConfigWidget *editor = window->multiActionEditor();
    QVERIFY(editor->isHidden());

    // A double click on a multi-action key swaps the canvas for the editor and flags the
    // inspector.
    emit key->doubleClickedMultiAction();
    QVERIFY(window->actionCanvas()->isHidden());
    QVERIFY(editor->isVisible());
    QVERIFY(window->propertyInspector()->m_multiActionConfigShown);

    // Completion swaps back and clears the flag.
    emit editor->sigMultiActionConfigCompleted();
    QVERIFY(window->actionCanvas()->isVisible());
    QVERIFY(editor->isHidden());
    QVERIFY(!window->propertyInspector()->m_multiActionConfigShown);
}

void TestOrvaneLayout::settingsRemovalReachesTheProfileWhateverItsFlag_data()
{
    QTest::addColumn<bool>("flag");
    QTest::newRow("flag set") << true;
    QTest::newRow("flag clear") << false;
}

void TestOrvaneLayout::settingsRemovalReachesTheProfileWhateverItsFlag()
{
    QFETCH(bool, flag);
    auto window = makeWindow(QStringLiteral("Cadmira_Zizi"));
    QVERIFY(window);
    const QString model = Utilities::getCurrentDevice();
    // Adds a profile for the current device.
    window->onCreateProfile();
    const QList<ProfileInformation> before =
        OVProfileManager::instance()->getProfileInformationList(model);
    // The new profile plus at least one that was already there; the new one is taken to be last.
    QVERIFY(before.size() >= 2);
    const ProfileInformation created = before.last();
    QVERIFY(window->profilePanel()->getProfileInformationList().contains(created));
    // Its folder exists before removal, so the later check is meaningful.
    QVERIFY(QFileInfo(created.profilePath).isDir());

    // Whatever the flag's value, removal must reach the manager, the panel and the folder.
    emit window->settingWindow()->sigRemoveProfile(created, flag);

    QVERIFY(!OVProfileManager::instance()->getProfileInformationList(model).contains(created));
    QVERIFY(!window->profilePanel()->getProfileInformationList().contains(created));
    QVERIFY(!QFileInfo::exists(created.profilePath));
}

void TestOrvaneLayout::removedPluginTakesItsKeychainEntriesWhenAsked_data()
{
    QTest::addColumn<bool>("deleteKey");
    QTest::newRow("asked: both entries go") << true;
    QTest::newRow("not asked: both stay") << false;
}

void TestOrvaneLayout::removedPluginTakesItsKeychainEntriesWhenAsked()
{
    QFETCH(bool, deleteKey);
    auto window = makeWindow(QStringLiteral("Cadmira_Zizi"));
    QVERIFY(window);
    // Under its folder name and under its registration key.
    const QStringList entries{QStringLiteral("com.example.layoutkeys.ovPlugin"),
                              QStringLiteral("com.example.layoutkeys")};
    // Written from each write callback; this test object is the callback's context.
    int written = 0;
    for (const QString &entry : entries)
        OVController::instance(nullptr, nullptr)->writeKey(
            entry, QStringLiteral("{\"token\":1}"), this, [&](bool ok, const QString &) {
                written += ok ? 1 : 0;
            });
    // Both writes must succeed before the uninstall is asked for.
    QTRY_COMPARE_WITH_TIMEOUT(written, 2, kWait);

    // Names the plugin by its folder name; the registration-key entry must follow it.
    emit window->actionTree()->sigUninstallPlugin(entries.first(), Utilities::getOrvanePluginsPath(),
                                                  deleteKey);

    for (const QString &entry : entries) {
        if (deleteKey)
            QTRY_COMPARE_WITH_TIMEOUT(KeychainEntry::read(entry), QString(), kWait);
        else
            QCOMPARE(KeychainEntry::read(entry), QStringLiteral("{\"token\":1}"));
        // Removed in every row, so entries that stay cannot reach later rows or runs.
        KeychainEntry::remove(entry);
    }
}

// Creates the application object the widgets need and runs every test slot.
QTEST_MAIN(TestOrvaneLayout)
#include "tst_orvanelayout.moc"
