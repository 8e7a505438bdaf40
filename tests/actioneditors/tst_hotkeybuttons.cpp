// The key-name menu and the hotkey field beside it.
#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "ovlibrary/system/hotkeykeyvaluehandler.h"
#include "actioneditors/hotkeyselectbutton.h"
#include "OVCommon/src/language/languageutilities.h"
#include "actioneditors/listenhotkeyinputbutton.h"
#include "core/ovcoreconfiguration.h"

namespace {

// The choosable entries, submenus opened, in menu order.
QList<QAction *> entries(QMenu *menu)
{
    // The search recurses into each submenu where it sits, so the order follows what the user
    // sees. Separators and disabled actions are left out, and so are the submenu actions
    // themselves.
    QList<QAction *> found;
    for (QAction *action : menu->actions()) {
        if (action->menu())
            found += entries(action->menu());
        else if (!action->isSeparator() && action->isEnabled())
            found.append(action);
    }
    return found;
}

// The first entry with this text is returned, searched across submenus. nullptr is returned when
// none matches.
QAction *entry(QMenu *menu, const QString &name)
{
    for (QAction *action : entries(menu)) {
        if (action->text() == name)
            return action;
    }
    return nullptr;
}

// Only submenus directly under menu are searched, matched by title.
QMenu *submenu(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->menu() && action->menu()->title() == title)
            return action->menu();
    }
    return nullptr;
}

} // namespace

class TestHotkeyButtons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyNameIsAKeyOfTheTable();
    void pickingReportsTheNameEveryTime();
    void reopeningBuildsOneMenu();
    void fieldCutsLongTexts_data();
    void fieldCutsLongTexts();
};

// English texts are needed for the comparisons with "Other", "NumPad" and the modifier names.
void TestHotkeyButtons::initTestCase()
{
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
}

// The names reported are the vocabulary shared with the key table; each
// entry shows its name as the key table shows it.
void TestHotkeyButtons::everyNameIsAKeyOfTheTable()
{
    HotkeySelectButton button;
    QSignalSpy picked(&button, &HotkeySelectButton::selectHotKey);
    button.resetMenu();
    const QList<QAction *> names = entries(button.keyMenu());
    // The groups sum to 108, the same count reopeningBuildsOneMenu expects.
    QCOMPARE(names.size(), 36 + 4 + 11 + 17 + 20 + 11 + 4 + 4 + 1);
    for (QAction *action : names) {
        action->trigger();
        // Each trigger emits selectHotKey once. takeLast consumes that emission, so the spy only
        // ever holds the current name.
        const QString name = picked.takeLast().first().toString();
        const unsigned short value = HotkeyKeyValueHandler::instance()->getValue(name);
        QVERIFY2(value != HotkeyKeyValueHandler::kNoKey, qPrintable(name));
        // The entry shows the key table's display text for the value of its reported name. For
        // example, the name "R-Option" is shown as "Right Alt".
        QCOMPARE(action->text(), HotkeyKeyValueHandler::instance()->getKey_Show(value));
    }
    const QStringList modifiers{"Shift", "Ctrl", "Alt", "Super",
                                "Right Shift", "Right Ctrl", "Right Alt", "Right Super"};
    for (const QString &modifier : modifiers)
        QVERIFY2(std::any_of(names.begin(), names.end(),
                             [&](const QAction *action) { return action->text() == modifier; }),
                 qPrintable(modifier));
    QCOMPARE(names.first()->text(), QString("0"));
    QCOMPARE(names.last()->text(), QString("Fn"));
}

void TestHotkeyButtons::pickingReportsTheNameEveryTime()
{
    HotkeySelectButton button;
    QSignalSpy picked(&button, &HotkeySelectButton::selectHotKey);
    button.resetMenu();
    QMenu *menu = button.keyMenu();
    entry(menu, "7")->trigger();
    // Picking the same entry twice reports it twice; a repeated pick is not filtered out.
    entry(menu, "7")->trigger();
    // actions() also counts separators, unlike entries(), so index 2 of "Other" is taken as it
    // stands and must report "=".
    submenu(menu, "Other")->actions().at(2)->trigger();
    submenu(menu, "NumPad")->actions().last()->trigger();
    // Shown as Linux names it; the stored name is reported.
    entry(menu, "Right Alt")->trigger();
    QCOMPARE(picked.count(), 5);
    QStringList names;
    for (const QList<QVariant> &arguments : picked)
        names.append(arguments.first().toString());
    QCOMPARE(names, (QStringList{"7", "7", "=", "NumPad Enter", "R-Option"}));
}

void TestHotkeyButtons::reopeningBuildsOneMenu()
{
    HotkeySelectButton button;
    button.resetMenu();
    const int actions = int(button.keyMenu()->actions().size());
    button.resetMenu();
    button.resetMenu();
    // Calling resetMenu again replaces the entries rather than adding to them.
    QCOMPARE(int(button.keyMenu()->actions().size()), actions);
    // findChildren searches recursively, so exactly four QMenu objects exist beneath the key menu
    // in total.
    QCOMPARE(button.keyMenu()->findChildren<QMenu *>().size(), 4);
    QCOMPARE(entries(button.keyMenu()).size(), 108);
}

void TestHotkeyButtons::fieldCutsLongTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short") << "Super+A" << false;
    QTest::newRow("long")
        << QString("Ctrl+Right Ctrl+Alt+Right Alt+Shift+Right Shift+Super+Right Super+NumPad Enter")
               .repeated(2)
        << true;
}

void TestHotkeyButtons::fieldCutsLongTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, cut);
    ListenHotKeyInputButton field;
    // The fixed width of 200 is narrow enough that the long row cannot fit.
    field.resize(200, 24);
    field.setDisplayText(text);
    // The tooltip always carries the full text, whether or not the field shows it cut.
    QCOMPARE(field.toolTip(), text);
    QCOMPARE(field.text() != text, cut);
    if (cut)
        QVERIFY(field.text().endsWith(QChar(0x2026)));
}

QTEST_MAIN(TestHotkeyButtons)
#include "tst_hotkeybuttons.moc"
