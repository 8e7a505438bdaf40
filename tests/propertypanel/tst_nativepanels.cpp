// The native panels on a real key slot: a device view showing a page of
// the profile store, its device a headless virtual keypad that counts the
// key images it receives; what a panel saves is read from the manifest.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QDir>
#include <QDropEvent>
#include <QKeyEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>
#include <optional>

#include <csignal>
#include <cstdio>
#include <signal.h>

#include "ovlibrary/storage/downloader.h"
#include "childtestrun.h"
#include "recordingkeychain.h"
#include "keychainentry.h"
#include "keyslotfixture.h"
#include "OVCommon/src/language/languageutilities.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/plugins/ovcontroller.h"
#include "widgets/ovbaseselectbutton.h"
#include "core/ovcoreconfiguration.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "profiles/ovprofilemanager.h"
#include "propertypanel/ovpropertyinspectorwidget.h"
#include "shell/ovmain.h"
#include "shell/ovquitsignals.h"
#include "actioneditors/customselectbutton.h"
#include "menuanswer.h"
#include "testmain.h"
#include "testsupport.h"
#include "viewkeypad.h"
#include "widgets/ovpasteguard.h"
#include "x11clipboardowner.h"

namespace {

// Checks the property inspector's native panels on a real key slot: each test puts a plugin action
// on the slot at kPosition of a staged device view, shows it in the inspector, and drives the
// panel's widgets with synthetic keys, clicks, drops and pastes. Results are read back from the
// page's manifest on disk and from the image count the virtual keypad keeps per key. init stages a
// fresh view and inspector for every test, and cleanup tears them down and clears the data folder,
// so no test sees another's manifest. Password tests swap in recording or prompting keychains, or
// run a child process without services, with quit signals, or against a D-Bus keyring that never
// answers, and check what the keychain ends up holding. A second class runs on xcb, where nobody
// owns the clipboard at first, and checks that every text box survives each way of pasting
// nothing.
const QString kModel = QString::fromLatin1(KeySlotFixture::kModel);
const QString kPosition = QString::fromLatin1(KeySlotFixture::kPosition);
const QString kPrefix = QStringLiteral("com.nevric.orvane.");
// A fixed action id, so that keychain entries written under it by one test or child process can be
// read and removed by another.
const QString kActionId = QStringLiteral("6c1f4a8e-93b2-4d57-a0e1-2f7c9b3d5e10");

// Types `text` a character at a time, any script (keyClicks takes Latin-1 only).
void typeText(QWidget *widget, const QString &text)
{
    // Only a key press is sent, with Key_unknown and the character as its text, so the widget
    // inserts that text as typed input and still applies its own checks to each character.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
    }
}

// Keys as the user types them: to whatever has the keyboard focus now.
bool typeIntoFocus(const QString &text)
{
    // With no focus widget this returns false, so a caller's QVERIFY fails at once instead of the
    // keys silently going nowhere.
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;
    // Unlike typing at the box by name, this shows whether focus has moved: if a prompt took the
    // keyboard, the keys land in the prompt and the box's text comes out short.
    QTest::keyClicks(focus, text);
    return true;
}

// A keychain that asks the user at every write: its window opens and takes
// the keyboard, as a keyring's prompt does.
class PromptingKeychain : public RecordingKeychain
{
public:
    // The prompt is shown and made the active, focused window before the write is recorded, so a
    // write made in the middle of typing would take the remaining keys away from the password box.
    void writeKey(const QString &key, const QString &text, QObject *context = nullptr,
                  Done done = {}) override
    {
        prompt.show();
        QApplication::setActiveWindow(&prompt);
        prompt.setFocus();
        RecordingKeychain::writeKey(key, text, context, done);
    }
    // Counts the recorded jobs beginning with "write ", whatever key they were for.
    int writes() const { return int(jobs.filter(QRegularExpression("^write ")).size()); }

    QLineEdit prompt;
};

// A child test function that types a password and then runs the program's
// event loop until a quit signal, as the program does.
class TypingChild
{
public:
    // The child prints this line once its keys are in; the parent waits for it so that the signal
    // it sends cannot arrive before the typing has finished.
    static constexpr const char *kTyped = "typed the new password\n";

    // In the child, once it has typed.
    static void sayTyped()
    {
        std::printf("%s", kTyped);
        std::fflush(stdout);
    }

    // Starts `function` and returns once it has typed.
    bool start(const char *function, const QProcessEnvironment &environment)
    {
        m_function = function;
        ChildTestRun::start(m_child, QString::fromLatin1(function), environment);
        // Output is appended on every poll, so the marker is found even when it arrives split
        // across reads; the wait ends false on timeout, and the timeout is stretched by the
        // sanitizer slowdown factor.
        return QTest::qWaitFor([this] { return (m_output += m_child.readAll()).contains(kTyped); },
                               60000 * TestSupport::kSanitizerSlowdown);
    }
    // Sends `signal` and returns whether the child then passed.
    bool end(int signal)
    {
        // Fails when the signal cannot be delivered or the child does not exit within the scaled
        // 30 seconds; only after that is the full output checked for the child function's pass.
        if (::kill(pid_t(m_child.processId()), signal) != 0
            || !m_child.waitForFinished(30000 * TestSupport::kSanitizerSlowdown))
            return false;
        m_output += m_child.readAll();
        return ChildTestRun::passed(QString::fromLocal8Bit(m_output), m_function);
    }
    // The end of its output, for a failure message (a long one is cut).
    QByteArray outputTail() const { return m_output.right(900); }

private:
    QProcess m_child;
    const char *m_function = nullptr;
    QByteArray m_output;
};

// A D-Bus of its own whose secret service takes every call and never
// answers, as a keyring stuck behind a prompt nobody sees.
class SilentKeyringBus : public QDBusVirtualObject
{
public:
    // The named connection is dropped before the daemon is killed, so nothing keeps talking to a
    // bus that is going away.
    ~SilentKeyringBus() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("silent-keyring"));
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    // Runs a private dbus-daemon that prints its address on stdout, connects to it under the name
    // "silent-keyring", registers this object at "/" for every path beneath it, and claims the
    // secret service name. It returns false if no address line arrives within 10 seconds or either
    // registration fails.
    bool start()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        QByteArray line;
        if (!QTest::qWaitFor([&] { return (line += m_daemon.readAllStandardOutput()).contains('\n'); },
                             10000))
            return false;
        // The address is the first line the daemon prints, trimmed of its line break; a child
        // process is pointed at this bus through DBUS_SESSION_BUS_ADDRESS.
        address = QString::fromUtf8(line.trimmed());
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("silent-keyring"));
        return bus.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath)
               && bus.registerService(QStringLiteral("org.freedesktop.secrets"));
    }

    QString introspect(const QString &) const override { return {}; }
    // Returning true marks every message as handled, yet no reply is ever sent, so a caller waits
    // until its own call times out.
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }

    QString address;

private:
    QProcess m_daemon;
};

// The stand-in keychain for password records while the test runs.
struct PasswordKeychain
{
    // Sets the keychain OVActionCanvasLabel uses for passwords for this object's lifetime and
    // clears it on destruction; declaring it after the keychain it names makes it go first, so the
    // label never holds a destroyed keychain.
    explicit PasswordKeychain(OVKeychain *keychain) { OVActionCanvasLabel::setPasswordKeychain(keychain); }
    ~PasswordKeychain() { OVActionCanvasLabel::setPasswordKeychain(nullptr); }
};

} // namespace

// Each slot shows a freshly staged view; the slots ending in "Child" do their work only inside a
// child process started by their companion slot, and skip when run directly.
class TestNativePanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadingSelectsTheStoredItem_data();
    void loadingSelectsTheStoredItem();
    void pickingAnItemSavesAndResends();
    void longTextIsCutOnlyOnAnEdit_data();
    void longTextIsCutOnlyOnAnEdit();
    void portBoxTakesOnlyPortNumbers_data();
    void portBoxTakesOnlyPortNumbers();
    void passwordBoxRefuses_data();
    void passwordBoxRefuses();
    void passwordGoesToTheKeychainOnly();
    void passwordIsWrittenOncePerEdit();
    void refusedPasswordIsSaidAndKept();
    void refusedPasswordChild();
    void passwordIsWrittenWhenTheEditEnds_data();
    void passwordIsWrittenWhenTheEditEnds();
    void passwordTypedBeforeAQuitIsKept_data();
    void passwordTypedBeforeAQuitIsKept();
    void passwordTypedBeforeAQuitChild();
    void quitWaitsForASilentKeyringOnlySoLong();
    void quitWaitsForASilentKeyringOnlySoLongChild();
    void legacyPasswordAsksTheKeychainOnce();
    void dropOnThePathBox_data();
    void dropOnThePathBox();
    void pathBoxesKeepToOneLine_data();
    void pathBoxesKeepToOneLine();
    void emptyClipboardPastesNothingOnX11();
    void chosenProgramGetsOneIcon();
    void mouseEditorWrites();
    void typedSiteIsAskedForItsIcon();

private:
    // Replaces the action on the slot at kPosition and shows it in the inspector; returns null
    // when the view has no slot at that position, which callers turn into a failed QVERIFY.
    OVActionCanvasLabel *showKey(const QString &name, const QJsonObject &settings,
                                 const QString &actionId = QString());
    // The number of key images the virtual keypad has counted for this key's location on the
    // view's current device.
    int keyImages(const OVActionCanvasLabel *key);
    static QString keychainHolds(const QString &key);
    static QMessageBox *shownMessageBox();
    QJsonObject savedSettings() const;
    QJsonObject savedState() const;
    QJsonObject savedAction() const;
    template <typename T> T *child(const QString &name) const
    {
        return m_inspector->findChild<T *>(name);
    }
    OVBaseSelectButton *select(const QString &name) const
    {
        return m_inspector->findChild<OVBaseSelectButton *>(name);
    }
    // The text of item `index` of `button`; empty for -1.
    static QString itemText(OVBaseSelectButton *button, int index);
    // Opens the button's menu and picks entry `entry` in it.
    template <typename SelectButton>
    static void pick(SelectButton *button, int entry)
    {
        MenuAnswer answer(entry);
        button->showMenu();
    }

    // The fields are rebuilt for every test: init stages them, and cleanup frees the inspector
    // before the view and stops the keypad before the profile store is released.
    ViewKeypad m_keypad;
    std::unique_ptr<OVDeviceDisplayWidget> m_view;
    std::unique_ptr<OVPropertyInspectorWidget> m_inspector;
    ProfileData m_page;
};

void TestNativePanels::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
}

void TestNativePanels::init()
{
    // Stages a page of model kModel on the virtual keypad and fills m_view and m_page; the
    // inspector is created afterwards and starts out showing no key.
    QVERIFY(ViewPages::stage(m_keypad, m_view, m_page, kModel));
    m_inspector = std::make_unique<OVPropertyInspectorWidget>(nullptr);
}

void TestNativePanels::cleanup()
{
    // The inspector goes first, since it may still point at a key label that belongs to the view.
    m_inspector.reset();
    m_view.reset();
    m_keypad.stop();
    OVProfileManager::release();
    // Clearing the data folder removes the manifest this test wrote, so the next test starts from
    // a fresh store.
    TestSupport::clearDataFolder();
}

OVActionCanvasLabel *TestNativePanels::showKey(const QString &name, const QJsonObject &settings,
                                               const QString &actionId)
{
    OVActionCanvasLabel *key = ViewPages::slotAt(*m_view, kPosition);
    if (!key)
        return nullptr;
    key->setActionData(KeySlotFixture::pluginAction(kPrefix + name, actionId, settings));
    m_inspector->showActionPropertyInspectorWidget(key);
    keyImages(key);
    return key;
}

int TestNativePanels::keyImages(const OVActionCanvasLabel *key)
{
    return m_keypad.keyImages(m_view->getCurrentDevice(), key->getLocation());
}

QJsonObject TestNativePanels::savedSettings() const
{
    // Reads the file on every call, so it shows what the panel has actually saved rather than what
    // the widgets display.
    return savedAction().value("Settings").toObject();
}

QJsonObject TestNativePanels::savedState() const
{
    // Only the first state of the action is read; title and image checks go through it.
    return savedAction().value("States").toArray().first().toObject();
}

QJsonObject TestNativePanels::savedAction() const
{
    // Actions in the manifest are keyed by slot position, so this is the action at kPosition on
    // the staged page.
    return TestSupport::readManifest(m_page.profilePath)
        .value("Actions").toObject().value(kPosition).toObject();
}

QString TestNativePanels::itemText(OVBaseSelectButton *button, int index)
{
    // Lets a data row expect no item at all: index -1 compares against an empty text.
    return index < 0 ? QString() : button->getItem(index);
}

void TestNativePanels::loadingSelectsTheStoredItem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<int>("item");
    // Worked cases for the expected items: "PreviousScene" selects item 0, while an empty or
    // unknown scene id selects item 1; a missing PageIndex and PageIndex 0 both select item 0,
    // PageIndex 4 selects item 3, and PageIndex 7 selects no item, so the selector's text must be
    // empty.
    QTest::newRow("previous scene") << "profile.rotate" << QJsonObject{{"ProfileUUID", "PreviousScene"}}
                                    << "sceneSelect" << 0;
    QTest::newRow("next scene") << "profile.rotate" << QJsonObject{{"ProfileUUID", ""}}
                                << "sceneSelect" << 1;
    QTest::newRow("unknown scene") << "profile.rotate" << QJsonObject{{"ProfileUUID", "nowhere"}}
                                   << "sceneSelect" << 1;
    QTest::newRow("page 0") << "page.goto" << QJsonObject{{"PageIndex", 0}} << "pageSelect" << 0;
    QTest::newRow("page missing") << "page.goto" << QJsonObject() << "pageSelect" << 0;
    QTest::newRow("page 4") << "page.goto" << QJsonObject{{"PageIndex", 4}} << "pageSelect" << 3;
    QTest::newRow("page 7") << "page.goto" << QJsonObject{{"PageIndex", 7}} << "pageSelect" << -1;
    QTest::newRow("brightness -3") << "device.brightness" << QJsonObject{{"actionIdx", -3}}
                                   << "brightnessSelect" << 0;
}

// Each row follows a key that showed the last item, so a kept text shows.
void TestNativePanels::loadingSelectsTheStoredItem()
{
    QFETCH(QString, name);
    QFETCH(QJsonObject, settings);
    QFETCH(QString, selector);
    QFETCH(int, item);
    // These two keys leave both selectors showing an item before the row's key loads, so a panel
    // that kept its old text would fail the compare below.
    QVERIFY(showKey("page.goto", {{"PageIndex", 6}}));
    QVERIFY(showKey("device.brightness", {{"actionIdx", 1}}));
    QVERIFY(showKey(name, settings));
    QCOMPARE(select(selector)->text(), itemText(select(selector), item));
    // Loading must not rewrite the settings: the manifest keeps exactly what was given, including
    // missing, out-of-range and unknown values.
    QCOMPARE(savedSettings(), settings);
}

void TestNativePanels::pickingAnItemSavesAndResends()
{
    // The stored scene id "x" matches no entry, so both picks below are real changes.
    OVActionCanvasLabel *key = showKey("profile.rotate", {{"ProfileUUID", "x"}});
    QVERIFY(key);
    pick(select("sceneSelect"), 0);
    QCOMPARE(savedSettings().value("ProfileUUID").toString(), QString("PreviousScene"));
    pick(select("sceneSelect"), 1);
    QCOMPARE(savedSettings().value("ProfileUUID").toString(), QString(""));
    // Picking a scene sends no key image, while picking a page does; the count is read after each
    // group of picks.
    QCOMPARE(keyImages(key), 0);

    QVERIFY(showKey("page.goto", {}));
    pick(select("pageSelect"), 2);
    // Page entry 2 is saved as PageIndex 3, the same offset the loading rows expect in the other
    // direction.
    QCOMPARE(savedSettings().value("PageIndex").toInt(), 3);
    QCOMPARE(keyImages(key), 1);

    QVERIFY(showKey("device.brightness", {}));
    QSignalSpy picked(select("brightnessSelect"), &OVBaseSelectButton::sigIndexChanged);
    // Picking the same brightness entry twice must change the index once: the spy sees a single
    // sigIndexChanged, and the keypad count stays at 1.
    for (int twice = 0; twice < 2; ++twice)
        pick(select("brightnessSelect"), 1);
    QCOMPARE(picked.count(), 1);
    QCOMPARE(savedSettings().value("actionIdx").toInt(), 1);
    QCOMPARE(keyImages(key), 1);
}

void TestNativePanels::longTextIsCutOnlyOnAnEdit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("limit");
    // The data box groups hex digits in pairs, so a typed digit brings a space.
    QTest::addColumn<int>("grown");
    // 600 stored characters exceed both limits, so loading must show and keep them uncut (600 /
    // 500, 600 / 256). Typing one "b" brings 601 characters, or 602 in the data box, and only then
    // is the saved value cut to the limit in 'a's, dropping the typed character with the tail.
    QTest::newRow("text") << "system.text" << "pastedText" << "textBox" << 500 << 601;
    QTest::newRow("network data") << "network.udp" << "networkPacket" << "dataBox" << 256 << 602;
}

void TestNativePanels::longTextIsCutOnlyOnAnEdit()
{
    QFETCH(QString, name);
    QFETCH(QString, setting);
    QFETCH(QString, box);
    QFETCH(int, limit);
    QFETCH(int, grown);
    const QString stored(600, QChar('a'));
    QVERIFY(showKey(name, {{setting, stored}}));
    auto *edit = m_inspector->findChild<QTextEdit *>(box);
    const auto counter = [&] {
        // The counter is taken to be the last QLabel among the box's parent's children.
        return edit->parentWidget()->findChildren<QLabel *>().last()->text();
    };
    QCOMPARE(edit->toPlainText(), stored);
    QCOMPARE(counter(), QString("600 / %1").arg(limit));
    QCOMPARE(savedSettings().value(setting).toString(), stored);

    // The cursor is put at the end so the typed character lands after the stored text rather than
    // at the start.
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, "b");
    QCOMPARE(edit->toPlainText().size(), grown);
    QCOMPARE(counter(), QString("%1 / %1").arg(limit));
    QCOMPARE(savedSettings().value(setting).toString(), QString(limit, QChar('a')));
}

void TestNativePanels::portBoxTakesOnlyPortNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // Worked cases: "0" is refused outright, so the box stays empty; for "65536" the first four
    // digits give 6553 and the fifth would make 65536, above 65535, so it is dropped; "70000"
    // keeps 7000 the same way; letters are dropped and the digits around them kept.
    QTest::newRow("zero") << "0" << "";
    QTest::newRow("lowest") << "1" << "1";
    QTest::newRow("highest") << "65535" << "65535";
    QTest::newRow("one past") << "65536" << "6553";
    QTest::newRow("far past") << "70000" << "7000";
    QTest::newRow("letters") << "8a0" << "80";
}

void TestNativePanels::portBoxTakesOnlyPortNumbers()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QVERIFY(showKey("network.udp", {{"networkPort", ""}}));
    auto *port = m_inspector->findChild<QLineEdit *>("portEdit");
    QTest::keyClicks(port, typed);
    QCOMPARE(port->text(), kept);
    // What the box keeps is also what is saved, so a refused keystroke never reaches the manifest.
    QCOMPARE(savedSettings().value("networkPort").toString(), kept);
}

void TestNativePanels::passwordBoxRefuses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // 33 characters are cut to 32; U+4E00 and U+9FA5 are the two ends of the ideograph range the
    // box refuses, and U+4DFF and U+9FA6, one on each side of it, must still be taken.
    QTest::newRow("33 characters") << QString(33, QChar('x')) << QString(32, QChar('x'));
    QTest::newRow("first ideograph") << QString::fromUtf8("a\u4e00b") << "ab";
    QTest::newRow("last ideograph") << QString::fromUtf8("a\u9fa5b") << "ab";
    QTest::newRow("just outside") << QString::fromUtf8("\u4dff\u9fa6") << QString::fromUtf8("\u4dff\u9fa6");
}

void TestNativePanels::passwordBoxRefuses()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QVERIFY(showKey("system.password", {}));
    auto *box = child<QLineEdit>("passwordEdit");
    // typeText, not keyClicks, since keyClicks cannot send characters outside Latin-1.
    typeText(box, typed);
    QCOMPARE(box->text(), kept);
}

void TestNativePanels::passwordGoesToTheKeychainOnly()
{
    // Removed first so an entry left by an earlier run cannot satisfy the compare below.
    KeychainEntry::remove(kActionId);
    QVERIFY(showKey("system.password", {{"pastedText", ""}}, kActionId));
    QTest::keyClicks(child<QLineEdit>("passwordEdit"), "pw");
    QTest::keyClick(child<QLineEdit>("passwordEdit"), Qt::Key_Return);
    // Return ends the edit; the keychain is polled for up to 10 seconds because its write answers
    // later.
    QTRY_COMPARE_WITH_TIMEOUT(KeychainEntry::read(kActionId), QString("pw"), 10000);
    child<QCheckBox>("PasswordEnter")->setChecked(true);
    // The password never appears in the manifest: only the empty pastedText and the checkbox's
    // flag are saved.
    QCOMPARE(savedSettings(), (QJsonObject{{"pastedText", ""}, {"isSendingEnter", true}}));

    // Shown again, the box is filled once the keychain answers.
    const QJsonObject saved = savedSettings();
    // Showing another key first makes the password panel load anew from the saved settings instead
    // of keeping its widgets.
    QVERIFY(showKey("system.text", {}));
    QVERIFY(showKey("system.password", saved, kActionId));
    QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>("passwordEdit")->text(), QString("pw"), 10000);
    QVERIFY(child<QCheckBox>("PasswordEnter")->isChecked());
    KeychainEntry::remove(kActionId);
}

// Keychain jobs answer in the order they were started, so a read started
// now tells what the writes started before it left.
QString TestNativePanels::keychainHolds(const QString &key)
{
    // The answer lives in a shared pointer that the callback holds too, so a callback that comes
    // after the wait has given up still writes to valid memory.
    auto answer = std::make_shared<std::optional<QString>>();
    OVController::instance(nullptr, nullptr)->readKey(
        key, nullptr, [answer](bool ok, const QString &text, const QString &error) {
            *answer = ok ? text : QStringLiteral("<unreadable: %1>").arg(error);
        });
    // Twenty seconds without an answer gives "<no answer>", which no expected value matches.
    if (!QTest::qWaitFor([answer] { return answer->has_value(); }, 20000))
        return QStringLiteral("<no answer>");
    return **answer;
}

QMessageBox *TestNativePanels::shownMessageBox()
{
    // Returns the first visible top-level message box, or null when none is shown.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
            return box;
    return nullptr;
}

// Nothing per keystroke; leaving the box writes at once.
void TestNativePanels::passwordIsWrittenOncePerEdit()
{
    KeychainEntry::remove(kActionId);
    auto removeEntry = qScopeGuard([] { KeychainEntry::remove(kActionId); });
    QVERIFY(showKey("system.password", {{"pastedText", ""}}, kActionId));
    // The inspector is shown and activated so that moving focus sends real focus-out events to the
    // box.
    m_inspector->show();
    QApplication::setActiveWindow(m_inspector.get());
    auto *box = child<QLineEdit>("passwordEdit");
    box->setFocus();
    QVERIFY(box->hasFocus());
    QTest::keyClicks(box, "pw");
    // This read is queued after the keystrokes; since jobs answer in order, an empty result shows
    // that typing started no write.
    QCOMPARE(keychainHolds(kActionId), QString());
    // Focus leaving the box ends the edit, and the read that follows proves the write was started
    // by that moment.
    child<QCheckBox>("PasswordEnter")->setFocus();
    QCOMPARE(keychainHolds(kActionId), QString("pw"));
    QVERIFY(child<QWidget>("passwordError")->isHidden());
}

// Run in a child without a session bus, where every keychain job fails.
void TestNativePanels::refusedPasswordIsSaidAndKept()
{
    QString output;
    // The child runs without services, so every keychain job in it fails; its whole output is
    // returned and shown on failure.
    QVERIFY2(ChildTestRun::passesWithoutServices("refusedPasswordChild", &output),
             qPrintable(output));
    // The child's log and output are searched for the typed password, which must appear nowhere.
    QVERIFY2(!output.contains("s3cret!"), "the password reached the log");
}

void TestNativePanels::refusedPasswordChild()
{
    // Skips unless started by the parent, since it relies on the child's missing session bus.
    if (!ChildTestRun::isChild())
        QSKIP("runs only in the child process of refusedPasswordIsSaidAndKept");
    // Starts collecting log messages so loggedCount can count the failure lines below.
    TestSupport::startMessageLog();
    QVERIFY(showKey("system.password", {{"pastedText", ""}, {"isSendingEnter", true}}, kActionId));
    const QJsonObject before = savedAction();
    auto *box = child<QLineEdit>("passwordEdit");
    QTest::keyClicks(box, "s3cret!");
    QTest::keyClick(box, Qt::Key_Return);
    const QString failed = QStringLiteral("Write key failed:");
    QTRY_VERIFY_WITH_TIMEOUT(TestSupport::loggedCount(failed) >= 1, 20000);
    // A read started now answers only after every earlier write, so the count that follows is
    // final and shows the refused edit was written exactly once.
    keychainHolds(kActionId); // every write started so far has answered
    QCOMPARE(TestSupport::loggedCount(failed), 1);

    auto *error = child<QLabel>("passwordErrorText");
    QVERIFY(error);
    // The refusal is shown in the panel's own error label, and the typed text stays in the box,
    // still masked.
    QTRY_VERIFY_WITH_TIMEOUT(error->isVisibleTo(m_inspector.get()), 5000);
    QVERIFY2(error->text().contains("not saved"), qPrintable(error->text()));
    QCOMPARE(box->text(), QString("s3cret!"));
    QCOMPARE(box->echoMode(), QLineEdit::Password);
    // A refused password leaves the saved action as it was, and no file under the home and no log
    // line holds it.
    QCOMPARE(savedAction(), before);
    QVERIFY(!TestSupport::homeFilesHold("s3cret!"));
    QCOMPARE(TestSupport::loggedCount("s3cret!"), 0);

    // Leaving the key sends nothing more: the refused text was not edited.
    QVERIFY(showKey("system.text", {}));
    keychainHolds(kActionId);
    QCOMPARE(TestSupport::loggedCount(failed), 1);

    // An edit not yet ended is written when another key is shown; its
    // refusal, no longer beside its box, comes in a box of its own.
    QVERIFY(showKey("system.password", {{"pastedText", ""}}, kActionId));
    QTest::keyClicks(child<QLineEdit>("passwordEdit"), "x");
    // The slot at "0,0" is a different key on the same page; showing it ends the password edit
    // still in progress.
    OVActionCanvasLabel *other = ViewPages::slotAt(*m_view, "0,0");
    QVERIFY(other);
    m_inspector->showActionPropertyInspectorWidget(other);
    QMessageBox *told = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((told = shownMessageBox()) != nullptr, 20000);
    QVERIFY2(told->text().contains("key you left"), qPrintable(told->text()));
    // The second failure belongs to the edit ended by the switch; the first count came from the
    // Return above.
    QCOMPARE(TestSupport::loggedCount(failed), 2);
    told->close();
}

void TestNativePanels::passwordIsWrittenWhenTheEditEnds_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("refusing");
    // Four ways to end an edit, each expected to write exactly once; the last row ends it by focus
    // with a keychain that refuses the write.
    QTest::newRow("Return") << "Return" << false;
    QTest::newRow("focus leaves the box") << "focus" << false;
    QTest::newRow("another key chosen") << "key" << false;
    QTest::newRow("window hidden") << "hide" << false;
    QTest::newRow("focus leaves, keychain refuses") << "focus" << true;
}

// A pause in typing writes nothing: the keychain's prompt would take the
// rest of the password. The edit is written once, when it ends.
void TestNativePanels::passwordIsWrittenWhenTheEditEnds()
{
    QFETCH(QString, end);
    QFETCH(bool, refusing);
    // The prompting keychain steals the keyboard on every write, so any write made during typing
    // would cut the password short in the box.
    PromptingKeychain keychain;
    keychain.setFailing(refusing);
    // Declared after the keychain, so the label stops using it before it is destroyed.
    PasswordKeychain standIn(&keychain);
    OVActionCanvasLabel *key = showKey("system.password", {{"pastedText", ""}}, kActionId);
    QVERIFY(key);
    m_inspector->show();
    QApplication::setActiveWindow(m_inspector.get());
    auto *box = child<QLineEdit>("passwordEdit");
    box->setFocus();
    QVERIFY(box->hasFocus());

    // The pause between the two halves is where a timer-based write would fire; afterwards the box
    // must hold all seven characters and no write may have been made.
    QVERIFY(typeIntoFocus("s3c"));
    QTest::qWait(1600); // the typist's pause, longer than a second
    QVERIFY(typeIntoFocus("ret!"));
    QCOMPARE(box->text(), QString("s3cret!"));
    QCOMPARE(keychain.writes(), 0);

    // Each branch ends the edit one way: Return in the box, focus moving to the checkbox, another
    // key shown in the inspector, or the inspector hidden.
    if (end == "Return")
        QTest::keyClick(box, Qt::Key_Return);
    else if (end == "focus")
        child<QCheckBox>("PasswordEnter")->setFocus();
    else if (end == "key")
        m_inspector->showActionPropertyInspectorWidget(ViewPages::slotAt(*m_view, "0,0"));
    else
        m_inspector->hide();
    // Checked at once, without waiting: the write must be started by the event that ended the
    // edit.
    QCOMPARE(keychain.writes(), 1);
    if (refusing) {
        auto *error = child<QLabel>("passwordErrorText");
        // With a refusing keychain, the error label shows and the typed text stays in the box;
        // otherwise the keychain comes to hold it.
        QTRY_VERIFY_WITH_TIMEOUT(error->isVisibleTo(m_inspector.get()), 5000);
        QCOMPARE(box->text(), QString("s3cret!"));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(keychain.entries.value(kActionId), QString("s3cret!"), 5000);
    }
    // Leaving again sends nothing more: the text was not edited since.
    box->setFocus();
    child<QCheckBox>("PasswordEnter")->setFocus();
    QCOMPARE(keychain.writes(), 1);
}

void TestNativePanels::passwordTypedBeforeAQuitIsKept_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// A password typed over a stored one, and the program ended a moment later
// as a logout ends it: the keychain then holds the new one.
void TestNativePanels::passwordTypedBeforeAQuitIsKept()
{
    QFETCH(int, signal);
    auto removeEntry = qScopeGuard([] { KeychainEntry::remove(kActionId); });
    bool stored = false;
    // Stores the old password through the program's own controller; the callback records whether
    // the write succeeded.
    OVController::instance(nullptr, nullptr)->writeKey(kActionId, "0ld-pw", nullptr,
                                                       [&](bool ok, const QString &) { stored = ok; });
    // A read queued after the write only answers once the write has, so both the stored value and
    // the callback's flag are settled here.
    QCOMPARE(keychainHolds(kActionId), QString("0ld-pw"));
    QVERIFY(stored);

    TypingChild child;
    // The child gets the full system environment, so it uses the same keychain this process reads
    // from.
    QVERIFY(child.start("passwordTypedBeforeAQuitChild", QProcessEnvironment::systemEnvironment()));
    // A short gap after the child reports its keys, standing in for the moment before the session
    // ends it.
    QTest::qWait(300); // the moment between the last key and the logout
    QVERIFY2(child.end(signal), child.outputTail().constData());
    // The keychain holds the new password only if the child wrote its unfinished edit while
    // quitting on the signal.
    QCOMPARE(KeychainEntry::read(kActionId), QString("n3w-pw"));
}

void TestNativePanels::passwordTypedBeforeAQuitChild()
{
    if (!ChildTestRun::isChild())
        QSKIP("runs only in the child process of passwordTypedBeforeAQuitIsKept");
    // Installed quit-signal handlers make SIGTERM, SIGINT and SIGHUP end the event loop instead of
    // killing the process at once.
    OVQuitSignals quitSignals;
    QVERIFY(quitSignals.isInstalled());
    QVERIFY(showKey("system.password", {{"pastedText", ""}}, kActionId));
    m_inspector->show();
    QApplication::setActiveWindow(m_inspector.get());
    auto *box = child<QLineEdit>("passwordEdit");
    // Waits until the stored password has arrived in the box, so the new one is typed over it
    // rather than before it.
    QTRY_COMPARE_WITH_TIMEOUT(box->text(), QString("0ld-pw"), 20000);
    box->setFocus();
    // Selecting all makes the typed text replace the old password instead of being appended to it.
    box->selectAll();
    QTest::keyClicks(box, "n3w-pw");
    // The parent sends its signal only after this line, so the edit is still unended when the quit
    // comes.
    TypingChild::sayTyped();
    // The edit is left open; only the quit path can write it, and the loop must return 0.
    QCOMPARE(OVMain::runEventLoop(), 0);
}

// A keyring that never answers holds the end of the program no longer than
// the bound it waits for the keychain.
void TestNativePanels::quitWaitsForASilentKeyringOnlySoLong()
{
    SilentKeyringBus keyring;
    QVERIFY(keyring.start());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child's session bus is the silent daemon, so its secret-service calls go out and are
    // never answered.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), keyring.address);
    TypingChild child;
    QVERIFY(child.start("quitWaitsForASilentKeyringOnlySoLongChild", environment));
    QElapsedTimer quitting;
    quitting.start();
    QVERIFY2(child.end(SIGTERM), child.outputTail().constData());
    // The whole quit, signal to exit, must finish within the program's keychain wait plus ten
    // seconds of slack, stretched under sanitizers.
    QVERIFY2(quitting.elapsed() < OVMain::kQuitKeychainWaitMs + 10000 * TestSupport::kSanitizerSlowdown,
             qPrintable(QString::number(quitting.elapsed())));
}

void TestNativePanels::quitWaitsForASilentKeyringOnlySoLongChild()
{
    if (!ChildTestRun::isChild())
        QSKIP("runs only in the child process of quitWaitsForASilentKeyringOnlySoLong");
    OVQuitSignals quitSignals;
    QVERIFY(quitSignals.isInstalled());
    QVERIFY(showKey("system.password", {{"pastedText", ""}}, kActionId));
    // The password is typed and never ended, so the quit has a write to wait for.
    QTest::keyClicks(child<QLineEdit>("passwordEdit"), "n3w-pw");
    TypingChild::sayTyped();
    QElapsedTimer ending;
    ending.start();
    QCOMPARE(OVMain::runEventLoop(), 0);
    // The loop ended at the signal; the rest is the wait for the keychain,
    // on a coarse timer that may end a little early.
    QVERIFY2(ending.elapsed() >= OVMain::kQuitKeychainWaitMs * 9 / 10,
             qPrintable(QString::number(ending.elapsed())));
}

// A password an older version kept in clear: a keychain that refuses it is
// asked once in the run, however often the key is chosen or pressed, and
// the key keeps typing the clear text.
void TestNativePanels::legacyPasswordAsksTheKeychainOnce()
{
    RecordingKeychain keychain;
    keychain.setFailing(true);
    PasswordKeychain standIn(&keychain);
    // The clear password lives in the settings under pastedText, as an older manifest holds it.
    OVActionCanvasLabel *key = showKey("system.password", {{"pastedText", "0ld-pw"}}, kActionId);
    QVERIFY(key);
    OVActionCanvasLabel *other = ViewPages::slotAt(*m_view, "0,0");
    // The key is left and chosen again three times; each time the box must show the clear password
    // even though the keychain refuses to take it.
    for (int selection = 0; selection < 3; ++selection) {
        m_inspector->showActionPropertyInspectorWidget(other);
        m_inspector->showActionPropertyInspectorWidget(key);
        QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>("passwordEdit")->text(), QString("0ld-pw"), 5000);
    }
    QString typed;
    key->readPasswordText(-1, [&typed](const QString &text) { typed = text; }); // as a press does
    QTRY_COMPARE_WITH_TIMEOUT(typed, QString("0ld-pw"), 5000);
    // However often the key was shown or read, the refusing keychain saw a single write attempt.
    QCOMPARE(keychain.jobs.filter(QRegularExpression("^write ")).size(), 1);
    // Since the keychain refused the password, the clear text stays in the key's settings, where
    // presses keep reading it.
    QCOMPARE(key->getSettings().value("pastedText"), QJsonValue("0ld-pw"));
}

void TestNativePanels::dropOnThePathBox_data()
{
    QTest::addColumn<bool>("asFileUrl");
    QTest::addColumn<QString>("lineEnd"); // after the dropped text
    // A file URL and a file URL with a trailing CRLF are both taken as the file's path; a bare
    // path as plain text is not taken.
    QTest::newRow("file url") << true << "";
    QTest::newRow("file url and a line break") << true << "\r\n";
    QTest::newRow("plain text") << false << "";
}

void TestNativePanels::dropOnThePathBox()
{
    QFETCH(bool, asFileUrl);
    QFETCH(QString, lineEnd);
    // The temporary directory is made under the system temp path, so the dropped file has a real
    // local path.
    QTemporaryDir dir(QDir::tempPath() + "/drop-XXXXXX");
    const QString file = dir.filePath("x.txt");
    QVERIFY(TestSupport::writeBytes(file, "x"));
    QVERIFY(showKey("system.open", {{"path", ""}}));
    const QJsonObject before = savedState();

    auto *box = child<QTextEdit>("pathBox");
    QMimeData mime;
    mime.setText((asFileUrl ? "file://" + file : file) + lineEnd);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // As in a real drag, entering makes the box the drop's target.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box->viewport(), &enter);
    // The box must accept the enter event, or the drop that follows would not be delivered to it.
    QVERIFY(enter.isAccepted());
    QCoreApplication::sendEvent(box->viewport(), &drop);

    // Plain text leaves the box empty and saves neither a path nor a change to the state.
    if (!asFileUrl) {
        QCOMPARE(box->toPlainText(), QString());
        QCOMPARE(savedSettings().value("path").toString(), QString());
        QCOMPARE(savedState(), before);
        return;
    }
    // The line end is dropped from the path; the state takes the launch image and the file's name
    // without its suffix as the title, so "x.txt" gives "x".
    QCOMPARE(box->toPlainText(), file);
    QCOMPARE(savedSettings().value("path").toString(), file);
    QCOMPARE(savedState().value("Image").toString(), QString("Images/btn_launch"));
    QCOMPARE(savedState().value("Title").toString(), QString("x"));
}

void TestNativePanels::pathBoxesKeepToOneLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("box");
    QTest::newRow("app or file") << "system.open" << "pathBox";
    QTest::newRow("sound file") << "soundboard.playaudio" << "audioPathBox";
}

// A path has one line: Return adds none, Tab moves on, and a paste gives
// its first path, in the box and in the key. A title may have several.
void TestNativePanels::pathBoxesKeepToOneLine()
{
    QFETCH(QString, name);
    QFETCH(QString, box);
    QVERIFY(showKey(name, {{"path", ""}}));
    auto *edit = child<QTextEdit>(box);
    QTest::keyClicks(edit, "/tmp/a");
    // Return and keypad Enter are both swallowed, so the box still reads "/tmp/a".
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    // Tab moves on, as from a one-line box, and adds nothing to the path.
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(edit->toPlainText(), QString("/tmp/a"));
    QCOMPARE(savedSettings().value("path").toString(), QString("/tmp/a"));

    // Of several pasted paths, the first is taken, as when one is copied.
    const QList<QPair<QString, QString>> pasted{{"/tmp/b\r\n/c\n", "/tmp/b"},
                                                {"\n\t/tmp/d\t\n/e", "/tmp/d"}};
    for (const auto &[text, path] : pasted) {
        QGuiApplication::clipboard()->setText(text);
        // Selecting all makes each paste replace the box's text rather than add to it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->toPlainText(), path);
        QCOMPARE(savedSettings().value("path").toString(), path);
    }

    // The title box is not limited to one line: Return there inserts a line break, and the saved
    // title is "a\nb".
    auto *title = child<QTextEdit>("titleEdit");
    title->clear();
    QTest::keyClicks(title, "a");
    QTest::keyClick(title, Qt::Key_Return);
    QTest::keyClicks(title, "b");
    QCOMPARE(savedState().value("Title").toString(), QString("a\nb"));
}

void TestNativePanels::emptyClipboardPastesNothingOnX11()
{
    // Hands over to OV_RERUN_ON_XVFB_OR_SKIP; the paste checks themselves are those of
    // TestNativePanelsOnX11.
    OV_RERUN_ON_XVFB_OR_SKIP();
}

// The chooser only fills the path box, so the icon is written once.
void TestNativePanels::chosenProgramGetsOneIcon()
{
    QTemporaryDir dir;
    const QString program = dir.filePath("tool");
    // A shell-script header plus owner execute permission make the file a runnable program for the
    // chooser to return.
    QVERIFY(TestSupport::writeBytes(program, "#!/bin/sh\n"));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The chooser is replaced by one that returns this program whatever its flag, and the guard
    // below puts back the default when the function returns.
    OVPropertyInspectorWidget::setPathChooserForTesting([&](bool) { return program; });
    const auto restore = qScopeGuard([] { OVPropertyInspectorWidget::setPathChooserForTesting({}); });
    QVERIFY(showKey("system.open", {{"path", ""}}));
    // The image files present before the click, so only the files the click adds are compared.
    const QStringList before = QDir(m_page.profilePath + "/Images").entryList(QDir::Files);

    child<QPushButton>("openFileSelectButton")->click();
    QCOMPARE(savedSettings().value("path").toString(), program);
    QCOMPARE(savedState().value("Title").toString(), QString("tool"));
    QStringList added = QDir(m_page.profilePath + "/Images").entryList(QDir::Files);
    for (const QString &name : before)
        added.removeAll(name);
    const QString image = savedState().value("Image").toString();
    // With the default launch image no file may be added; otherwise the only new file must be the
    // image the state names.
    if (image == "Images/btn_launch")
        QCOMPARE(added, QStringList());
    else
        QCOMPARE(added, QStringList{image});
}

void TestNativePanels::mouseEditorWrites()
{
    QVERIFY(showKey("mouse.event", {{"mouseEventIndex", 0}, {"mouseButtonIndex", 1},
                                    {"xCoordinate", 10}, {"yCoordinate", 20}}));
    // Picking event entry 2 saves index 2 and resets the button index from 1 to 0.
    pick(child<CustomSelectButton>("mouseEventSelect"), 2);
    QCOMPARE(savedSettings().value("mouseEventIndex").toInt(), 2);
    QCOMPARE(savedSettings().value("mouseButtonIndex").toInt(), 0);

    auto *x = child<QLineEdit>("xCoordinateEdit");
    x->selectAll();
    // Clearing the X box saves -1 for it and leaves Y at its stored 20.
    QTest::keyClick(x, Qt::Key_Backspace);
    QCOMPARE(savedSettings().value("xCoordinate").toInt(), -1);
    QCOMPARE(savedSettings().value("yCoordinate").toInt(), 20);

    // A wheel action without an amount shows an empty field to type into.
    QVERIFY(showKey("mouse.event", {{"mouseEventIndex", 3}, {"mouseButtonIndex", 1}}));
    auto *wheel = child<QLineEdit>("wheelEdit");
    QCOMPARE(wheel->text(), QString());
    QTest::keyClicks(wheel, "-120");
    QCOMPARE(savedSettings().value("amountOfWheelMovement").toInt(), -120);
}

// A typed address without a scheme is looked up over HTTP on the same
// host and port.
void TestNativePanels::typedSiteIsAskedForItsIcon()
{
    QTcpServer site;
    // Listens on a free loopback port, standing in for the site whose icon is fetched.
    QVERIFY(site.listen(QHostAddress::LocalHost));
    // Forces the downloader to treat the network as online, so the icon fetch is attempted; the
    // guard restores the default afterwards.
    Downloader::overrideNetworkOnlineForTesting(Downloader::OnlineOverride::Online);
    const auto restore = qScopeGuard(
        [] { Downloader::overrideNetworkOnlineForTesting(Downloader::OnlineOverride::None); });
    QVERIFY(showKey("system.website", {}));
    auto *url = child<QLineEdit>("urlEdit");

    // The address is typed without a scheme; the icon request must still reach this host and port.
    QTest::keyClicks(url, QStringLiteral("127.0.0.1:%1").arg(site.serverPort()));

    QByteArray request;
    QTRY_VERIFY_WITH_TIMEOUT(site.hasPendingConnections(), 10000);
    QTcpSocket *peer = site.nextPendingConnection();
    // Reads until the blank line that ends the HTTP headers, for up to 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT((request += peer->readAll()).contains("\r\n\r\n"), 10000);
    // The request must be a plain HTTP GET for the root path.
    QVERIFY2(request.startsWith("GET / HTTP/1.1"), request.constData());
    // The saved path is kept exactly as typed; no scheme is added to it.
    QCOMPARE(savedSettings().value("path").toString(),
             QStringLiteral("127.0.0.1:%1").arg(site.serverPort()));
}

// Runs on Xvfb with platform "xcb", where at first nobody owns the
// clipboard or the selection: a text edit pasting then is handed a record
// without data. Every text box of the inspector must live through each way
// of pasting and take typed text afterwards.
class TestNativePanelsOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void everyWayOfPastingNothing_data();
    void everyWayOfPastingNothing();
    void menuPasteAfterTheOwnerLeft();

private:
    QTextEdit *showBox(const QString &name, const QString &box);
    // The open context menu of `edit`'s viewport and its "Paste".
    QAction *openMenuPaste(QTextEdit *edit);

    // Unlike the first class, these are built once in initTestCase and shared by every test of the
    // class.
    ViewKeypad m_keypad;
    std::unique_ptr<OVDeviceDisplayWidget> m_view;
    std::unique_ptr<OVPropertyInspectorWidget> m_inspector;
    ProfileData m_page;
};

void TestNativePanelsOnX11::initTestCase()
{
    // Fails unless running on the xcb platform, where the empty-clipboard behaviour occurs.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
    // The paste guard is installed before any box exists, in the same order as the program's
    // start.
    OVPasteGuard::install(); // as the program's start does
    QVERIFY(ViewPages::stage(m_keypad, m_view, m_page, kModel));
    m_inspector = std::make_unique<OVPropertyInspectorWidget>(nullptr);
    // Made tall enough, and exposed before use, that each tested box can be visible, which showBox
    // requires.
    m_inspector->resize(400, 900);
    m_inspector->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_inspector.get()));
    // Neither the clipboard nor the selection may have an owner yet, or the tests below would
    // paste real data.
    QVERIFY(!OVPasteGuard::canPaste(QClipboard::Clipboard));
    QVERIFY(!OVPasteGuard::canPaste(QClipboard::Selection));
}

void TestNativePanelsOnX11::cleanupTestCase()
{
    m_inspector.reset();
    m_view.reset();
    m_keypad.stop();
    OVProfileManager::release();
}

void TestNativePanelsOnX11::cleanup()
{
    // Closes any menu a failed test left open, so it does not grab the next test's input.
    if (QWidget *menu = QApplication::activePopupWidget())
        menu->close();
}

QTextEdit *TestNativePanelsOnX11::showBox(const QString &name, const QString &box)
{
    OVActionCanvasLabel *key = ViewPages::slotAt(*m_view, kPosition);
    if (!key)
        return nullptr;
    // The action is loaded with empty settings, so each box starts with its default text.
    key->setActionData(KeySlotFixture::pluginAction(kPrefix + name, kActionId, {}));
    m_inspector->showActionPropertyInspectorWidget(key);
    auto *edit = m_inspector->findChild<QTextEdit *>(box);
    if (edit)
        edit->setFocus();
    // Returns null both when the box is not found and when it is hidden, so callers fail on a box
    // they cannot reach.
    return edit && edit->isVisible() ? edit : nullptr;
}

QAction *TestNativePanelsOnX11::openMenuPaste(QTextEdit *edit)
{
    const QPoint at(5, 5);
    // A mouse-reason context menu event at (5, 5), given both the viewport position and the
    // matching global one.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(edit->viewport(), &event);
    QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    // Null when no menu opened or it never became exposed; otherwise the action named "edit-paste"
    // in it, itself null if absent.
    if (!menu || !QTest::qWaitForWindowExposed(menu))
        return nullptr;
    return menu->findChild<QAction *>(QStringLiteral("edit-paste"));
}

void TestNativePanelsOnX11::everyWayOfPastingNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::newRow("title") << "system.text" << "titleEdit" << "ab";
    QTest::newRow("app or file path") << "system.open" << "pathBox" << "/ab";
    QTest::newRow("sound file") << "soundboard.playaudio" << "audioPathBox" << "/ab";
    QTest::newRow("text") << "system.text" << "textBox" << "ab";
    QTest::newRow("network data") << "network.udp" << "dataBox" << "ab";
    QTest::newRow("chat message") << "youtube.chatmessage" << "chatMessageEdit" << "ab";
}

void TestNativePanelsOnX11::everyWayOfPastingNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QTextEdit *edit = showBox(name, box);
    QVERIFY(edit);
    const QString before = edit->toPlainText();

    // Ctrl+V, Shift+Insert and a middle click in the viewport each try to paste; the middle click
    // reads the selection rather than the clipboard.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::mouseClick(edit->viewport(), Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
    QAction *paste = openMenuPaste(edit);
    QVERIFY(paste);
    // The menu's Paste must be disabled with nothing to paste, and triggering it anyway must still
    // insert nothing.
    QVERIFY(!paste->isEnabled());
    paste->trigger();
    // Closes the menu before the text is compared and typed into.
    QApplication::activePopupWidget()->close();
    QCOMPARE(edit->toPlainText(), before);

    // After every way of pasting has been tried, the box must still take typed text at its end.
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->toPlainText(), before + typed);
}

// The menu offers "Paste" while another program holds text; that program
// quits before it is chosen. A program that holds text pastes as before.
void TestNativePanelsOnX11::menuPasteAfterTheOwnerLeft()
{
    QTextEdit *edit = showBox("system.text", "titleEdit");
    QVERIFY(edit);
    edit->clear();
    // The spy catches the clipboard change that signals the owner has gone.
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    // A helper program takes the clipboard and answers requests for it with "held".
    auto owner = std::make_unique<X11ClipboardOwner>(X11ClipboardOwner::Mode::Answering, "held");
    QVERIFY(owner->owns());
    // Waits up to five seconds until the guard sees an owner; Ctrl+V then pastes "held" into the
    // empty box.
    QTRY_VERIFY_WITH_TIMEOUT(OVPasteGuard::canPaste(QClipboard::Clipboard), 5000);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->toPlainText(), QString("held"));

    QAction *paste = openMenuPaste(edit);
    QVERIFY(paste);
    QVERIFY(paste->isEnabled());
    // The menu was opened while the owner was present, so its Paste is enabled; the spy is cleared
    // so the wait below sees only the owner's departure.
    changed.clear();
    owner.reset();
    QVERIFY(changed.wait(5000));
    QVERIFY(!OVPasteGuard::canPaste(QClipboard::Clipboard));
    // Triggering the stale Paste after the owner left must change nothing: the box still reads
    // "held".
    paste->trigger();
    QCOMPARE(edit->toPlainText(), QString("held"));
}

// Entry point naming both classes; the second is the one described above as running on Xvfb with
// platform xcb.
OV_TEST_MAIN_WITH_X11_RERUN(TestNativePanels, TestNativePanelsOnX11)
#include "tst_nativepanels.moc"
