// The native panels on a real key slot: a device view showing a page of
// the profile store, its device a headless virtual keypad that counts the
// key images it receives; what a panel saves is read from the manifest.
#include <QAction>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <memory>

#include "keyslotfixture.h"
#include "languageutilities.h"
#include "ovactioncanvaslabel.h"
#include "ovbaseselectbutton.h"
#include "ovcoreconfiguration.h"
#include "ovdevicedisplaywidget.h"
#include "ovprofilemanager.h"
#include "ovpropertyinspectorwidget.h"
#include "testsupport.h"
#include "viewkeypad.h"

namespace {

// kModel and kPosition come from KeySlotFixture as Latin-1 C strings. kPosition is also the key
// under "Actions" in the manifest that savedSettings reads.
const QString kModel = QString::fromLatin1(KeySlotFixture::kModel);
const QString kPosition = QString::fromLatin1(KeySlotFixture::kPosition);
// showKey joins this with a short action name to form the full identifier, e.g. "page.goto"
// becomes "com.nevric.orvane.page.goto".
const QString kPrefix = QStringLiteral("com.nevric.orvane.");

} // namespace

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

private:
    // Puts the named action with these settings on the slot at kPosition and opens the inspector
    // on it. It then drains the key images this caused, so a later keyImages call counts only what
    // happens after. Returns null when the view has no slot there.
    OVActionCanvasLabel *showKey(const QString &name, const QJsonObject &settings);
    // Settles the keypad and counts the "KEY_IMAGE <location> " commands for this key among those
    // received since the last settle. Each call drains them, so two calls in a row never count the
    // same image.
    int keyImages(const OVActionCanvasLabel *key);
    // Reads the manifest from disk each time, so it sees what the panel has written so far. Each
    // missing level yields an empty object, so an absent slot reads as no settings.
    QJsonObject savedSettings() const;
    // Looks the selector up by object name inside the inspector, which holds only the panel of the
    // last key shown.
    OVBaseSelectButton *select(const QString &name) const
    {
        return m_inspector->findChild<OVBaseSelectButton *>(name);
    }
    // The text of item `index` of `button`; empty for -1.
    static QString itemText(OVBaseSelectButton *button, int index);

    // Started and opened on m_view in init, and stopped in cleanup only after the widgets are
    // gone.
    ViewKeypad m_keypad;
    std::unique_ptr<OVDeviceDisplayWidget> m_view;
    std::unique_ptr<OVPropertyInspectorWidget> m_inspector;
    // Its profilePath locates the manifest that savedSettings reads.
    ProfileData m_page;
};

void TestNativePanels::initTestCase()
{
    // The test refuses to run outside the private home that ctest sets up. The language is set
    // once for the whole run.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
}

void TestNativePanels::init()
{
    TestSupport::clearDataFolder();
    QVERIFY(TestSupport::makeDataFolders());
    // The view is built and given its model and direction before the keypad opens on it.
    m_view = std::make_unique<OVDeviceDisplayWidget>(kModel, QString(), nullptr);
    m_view->initWidget(kModel, OVDeviceDisplayWidget::DisplayDirection0);
    QVERIFY(m_keypad.start(kModel));
    // The keypad opens on the view before the page is shown, and settle then drains the images the
    // first show sends. Each test therefore starts with nothing counted.
    QVERIFY(m_keypad.open(*m_view));
    m_page = ViewPages::page(kModel, QJsonObject());
    // Without a profile path there is no manifest, and every savedSettings check would compare
    // against an empty object.
    QVERIFY(!m_page.profilePath.isEmpty());
    ViewPages::show(*m_view, m_page);
    m_keypad.settle(m_view->getCurrentDevice());
    m_inspector = std::make_unique<OVPropertyInspectorWidget>(nullptr);
}

void TestNativePanels::cleanup()
{
    // Teardown runs in reverse: the inspector goes before the view whose key it shows, and the
    // keypad stops after the view closes. The profile manager singleton is released so the next
    // test does not reuse this page.
    m_inspector.reset();
    m_view.reset();
    m_keypad.stop();
    OVProfileManager::release();
    TestSupport::clearDataFolder();
}

OVActionCanvasLabel *TestNativePanels::showKey(const QString &name, const QJsonObject &settings)
{
    // Null when the view has no slot at kPosition. Callers wrap showKey in QVERIFY.
    OVActionCanvasLabel *key = ViewPages::slotAt(*m_view, kPosition);
    if (!key)
        return nullptr;
    // After this and the inspector call, the manifest holds exactly these settings, as
    // loadingSelectsTheStoredItem checks.
    key->setActionData(KeySlotFixture::pluginAction(kPrefix + name, QString(), settings));
    m_inspector->showActionPropertyInspectorWidget(key);
    // The count is thrown away. The call only drains the images sent by the change.
    keyImages(key);
    return key;
}

int TestNativePanels::keyImages(const OVActionCanvasLabel *key)
{
    // The prefix includes the key's own location, so images sent to other keys are not counted.
    const QString prefix = "KEY_IMAGE " + QString::number(key->getLocation()) + " ";
    int count = 0;
    for (const QString &command : m_keypad.settle(m_view->getCurrentDevice()))
        count += command.startsWith(prefix) ? 1 : 0;
    return count;
}

QJsonObject TestNativePanels::savedSettings() const
{
    return TestSupport::readManifest(m_page.profilePath)
        .value("Actions").toObject().value(kPosition).toObject().value("Settings").toObject();
}

QString TestNativePanels::itemText(OVBaseSelectButton *button, int index)
{
    // -1 stands for no item, whose button text is expected to be empty. Any other index must lie
    // within the menu's actions, as at() requires.
    return index < 0 ? QString() : button->menu()->actions().at(index)->text();
}

void TestNativePanels::loadingSelectsTheStoredItem_data()
{
    // Each row gives an action, the settings it is shown with, the selector's object name, and the
    // menu item expected on the button (-1 for none).
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<int>("item");
    QTest::newRow("previous scene") << "profile.rotate" << QJsonObject{{"ProfileUUID", "PreviousScene"}}
                                    << "sceneSelect" << 0;
    // An empty ProfileUUID and an unknown one both land on item 1, the next scene.
    QTest::newRow("next scene") << "profile.rotate" << QJsonObject{{"ProfileUUID", ""}}
                                << "sceneSelect" << 1;
    QTest::newRow("unknown scene") << "profile.rotate" << QJsonObject{{"ProfileUUID", "nowhere"}}
                                   << "sceneSelect" << 1;
    QTest::newRow("page 0") << "page.goto" << QJsonObject{{"PageIndex", 0}} << "pageSelect" << 0;
    // Item i stands for PageIndex i + 1 (picking item 2 saves 3 below). PageIndex 0 and a missing
    // index both show item 0, and 7 lies past the menu, so no item shows.
    QTest::newRow("page missing") << "page.goto" << QJsonObject() << "pageSelect" << 0;
    QTest::newRow("page 4") << "page.goto" << QJsonObject{{"PageIndex", 4}} << "pageSelect" << 3;
    QTest::newRow("page 7") << "page.goto" << QJsonObject{{"PageIndex", 7}} << "pageSelect" << -1;
    // A negative brightness index shows item 0.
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
    QVERIFY(showKey("page.goto", {{"PageIndex", 6}}));
    QVERIFY(showKey("device.brightness", {{"actionIdx", 1}}));
    // The inspector is reused across all three shows, and only the third key's panel is checked.
    QVERIFY(showKey(name, settings));
    QCOMPARE(select(selector)->text(), itemText(select(selector), item));
    // Showing a panel does not rewrite what is stored: a missing or unknown value stays as given
    // and is not replaced by the item shown.
    QCOMPARE(savedSettings(), settings);
}

void TestNativePanels::pickingAnItemSavesAndResends()
{
    OVActionCanvasLabel *key = showKey("profile.rotate", {{"ProfileUUID", "x"}});
    QVERIFY(key);
    // Item 0 saves "PreviousScene" and item 1 saves an empty ProfileUUID, the reverse of the
    // loading rows.
    select("sceneSelect")->menu()->actions().at(0)->trigger();
    QCOMPARE(savedSettings().value("ProfileUUID").toString(), QString("PreviousScene"));
    select("sceneSelect")->menu()->actions().at(1)->trigger();
    QCOMPARE(savedSettings().value("ProfileUUID").toString(), QString(""));
    // Neither scene pick sends the key a new image.
    QCOMPARE(keyImages(key), 0);

    QVERIFY(showKey("page.goto", {}));
    select("pageSelect")->menu()->actions().at(2)->trigger();
    QCOMPARE(savedSettings().value("PageIndex").toInt(), 3);
    // A page pick sends the key's image again, exactly once.
    QCOMPARE(keyImages(key), 1);

    QVERIFY(showKey("device.brightness", {}));
    QSignalSpy picked(select("brightnessSelect"), &OVBaseSelectButton::sigIndexChanged);
    // Triggering the already selected item a second time emits no signal and sends no second
    // image.
    for (int twice = 0; twice < 2; ++twice)
        select("brightnessSelect")->menu()->actions().at(1)->trigger();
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
    // Each row gives the action, the setting key, the text box's object name and the limit shown
    // in its counter.
    QTest::newRow("text") << "system.text" << "pastedText" << "textBox" << 500;
    QTest::newRow("network data") << "network.udp" << "networkPacket" << "dataBox" << 256;
}

void TestNativePanels::longTextIsCutOnlyOnAnEdit()
{
    QFETCH(QString, name);
    QFETCH(QString, setting);
    QFETCH(QString, box);
    QFETCH(int, limit);
    // 600 characters is over both limits, so loading shows that a stored text above the limit is
    // kept whole.
    const QString stored(600, QChar('a'));
    QVERIFY(showKey(name, {{setting, stored}}));
    auto *edit = m_inspector->findChild<QTextEdit *>(box);
    // The counter is taken as the last QLabel under the box's parent, and it reads "<length> /
    // <limit>".
    const auto counter = [&] {
        return edit->parentWidget()->findChildren<QLabel *>().last()->text();
    };
    QCOMPARE(edit->toPlainText(), stored);
    // The counter shows the whole length over the limit, e.g. "600 / 500", and the manifest still
    // holds all 600 characters.
    QCOMPARE(counter(), QString("600 / %1").arg(limit));
    QCOMPARE(savedSettings().value(setting).toString(), stored);

    edit->moveCursor(QTextCursor::End);
    // After one typed character the box holds 601, yet the edit cuts what is saved to the limit.
    // The counter reads e.g. "500 / 500", 500 'a's are saved, and the typed 'b' lies past the cut
    // and is lost.
    QTest::keyClicks(edit, "b");
    QCOMPARE(edit->toPlainText().size(), 601);
    QCOMPARE(counter(), QString("%1 / %1").arg(limit));
    QCOMPARE(savedSettings().value(setting).toString(), QString(limit, QChar('a')));
}

void TestNativePanels::portBoxTakesOnlyPortNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // keyClicks types one character at a time, so each partial text is checked. "0" alone is
    // refused. In "65536" the last digit would pass 65535, so "6553" is kept. Letters are dropped,
    // so "8a0" gives "80".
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
    // The port starts empty, so the typed text is all that the box holds.
    QVERIFY(showKey("network.udp", {{"networkPort", ""}}));
    auto *port = m_inspector->findChild<QLineEdit *>("portEdit");
    QTest::keyClicks(port, typed);
    QCOMPARE(port->text(), kept);
    // The kept text is saved as a string, which is empty when nothing was accepted.
    QCOMPARE(savedSettings().value("networkPort").toString(), kept);
}

QTEST_MAIN(TestNativePanels)
#include "tst_nativepanels.moc"
