// The key table: every name of the key-name menu has one 8-bit value and
// a display name, and the keypad codes are HID usages and modifier bits.
#include <QSet>
#include <QStringList>
#include <QTest>

#include "ovlibrary/system/hotkeykeyvaluehandler.h"

namespace {

// The key-name menu's vocabulary, in menu order.
QStringList menuNames()
{
    // Builds 108 names (10 digits, 26 letters, 4 arrows, 11 named keys, 17 keypad keys, F1 to F20,
    // 11 punctuation keys, 8 modifiers and Fn); the tests loop over all of them.
    QStringList names;
    for (char c = '0'; c <= '9'; ++c)
        names << QString(QChar(c));
    for (char c = 'A'; c <= 'Z'; ++c)
        names << QString(QChar(c));
    names << "←" << "→" << "↑" << "↓";
    names << "Tap" << "Space" << "Esc" << "Return" << "Backspace" << "Home" << "End" << "PgUp"
          << "PgDown" << "Help" << "Del";
    for (int n = 0; n <= 9; ++n)
        names << QString("NumPad %1").arg(n);
    names << "NumPad +" << "NumPad -" << "NumPad *" << "NumPad /" << "NumPad ." << "NumPad Clear"
          << "NumPad Enter";
    for (int n = 1; n <= 20; ++n)
        names << QString("F%1").arg(n);
    names << "`" << "-" << "=" << "[" << "]" << "\\" << ";" << "'" << "," << "." << "/";
    names << "Shift" << "Control" << "Option" << "Command" << "R-Shift" << "R-Control"
          << "R-Option" << "R-Command" << "Fn";
    return names;
}

// Each call goes back through instance(), so after release() the next call gets whatever
// instance() hands out then, not a stale pointer.
HotkeyKeyValueHandler *keys() { return HotkeyKeyValueHandler::instance(); }

} // namespace

class TestHotkeyKeyValueHandler : public QObject
{
    Q_OBJECT

private slots:
    void everyMenuNameHasOneValue();
    void unknownNamesAndValues();
    void modifiers_data();
    void modifiers();
    void ordinaryKeysHaveDistinctUsages();
    void functionKeys();
    void usableAfterRelease();
};

// The shutdown lets go of the handler; a run still typing, or a later
// start, finds it answering as before.
void TestHotkeyKeyValueHandler::usableAfterRelease()
{
    // The answers are taken before the release so they can be compared with the answers given
    // afterwards.
    const unsigned short a = keys()->getValue("A");
    const QString shownReturn = keys()->getKey_Show(36);
    HotkeyKeyValueHandler::release();
    // A second release with nothing held must leave later calls working.
    HotkeyKeyValueHandler::release();
    QCOMPARE(keys()->getValue("A"), a);
    QCOMPARE(keys()->getKey_Show(36), shownReturn);
    // getValue_Show looks keys up by symbol, so "⌘" must still resolve to a modifier after the
    // release.
    QVERIFY(keys()->isModifiers(keys()->getValue_Show("⌘")));
}

void TestHotkeyKeyValueHandler::everyMenuNameHasOneValue()
{
    // Collects every value handed out; a repeat means two menu names share one key value.
    QSet<unsigned short> seen;
    for (const QString &name : menuNames()) {
        const unsigned short value = keys()->getValue(name);
        QVERIFY2(value <= 0xFF, qPrintable(name));
        QVERIFY2(!seen.contains(value), qPrintable(name));
        seen.insert(value);
        // The reverse lookup must give the display form of the name, which for modifiers differs
        // from the menu name (Control is shown as Ctrl, see modifiers_data).
        QCOMPARE(keys()->getKey_Show(value), HotkeyKeyValueHandler::shownName(name));
    }
    // Return is pinned to 36 and A to 0, so a value of 0 is a real key in this table.
    QCOMPARE(keys()->getValue("Return"), static_cast<unsigned short>(36));
    QCOMPARE(keys()->getValue("A"), static_cast<unsigned short>(0));
}

void TestHotkeyKeyValueHandler::unknownNamesAndValues()
{
    // "Enter" is not a menu name; only "Return" and "NumPad Enter" are.
    QCOMPARE(keys()->getValue("Enter"), HotkeyKeyValueHandler::kNoKey);
    QCOMPARE(keys()->getValue(""), HotkeyKeyValueHandler::kNoKey);
    // getValue_Show takes symbols, so a plain menu name such as "A" is unknown to it.
    QCOMPARE(keys()->getValue_Show("A"), HotkeyKeyValueHandler::kNoKey);
    QVERIFY(keys()->getKey_Show(255).isEmpty());
    QVERIFY(!keys()->isModifiers(HotkeyKeyValueHandler::kNoKey));
    // An unknown value maps to usage 0, the same result a modifier gives, so 0 means "no key
    // usage".
    QCOMPARE(keys()->mapToHardwareKey(255), static_cast<unsigned char>(0));
}

void TestHotkeyKeyValueHandler::modifiers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("bit");
    QTest::addColumn<QString>("shown");
    // The bits follow the HID keyboard modifier byte: left Control, Shift, Alt and GUI in bits 0
    // to 3, the right-hand ones in bits 4 to 7.
    QTest::newRow("left Control") << "Control" << "⌃" << 0x01 << "Ctrl";
    QTest::newRow("left Shift") << "Shift" << "⇧" << 0x02 << "Shift";
    QTest::newRow("left Option") << "Option" << "⌥" << 0x04 << "Alt";
    QTest::newRow("left Command") << "Command" << "⌘" << 0x08 << "Super";
    QTest::newRow("right Control") << "R-Control" << "R⌃" << 0x10 << "Right Ctrl";
    QTest::newRow("right Shift") << "R-Shift" << "R⇧" << 0x20 << "Right Shift";
    QTest::newRow("right Option") << "R-Option" << "R⌥" << 0x40 << "Right Alt";
    QTest::newRow("right Command") << "R-Command" << "R⌘" << 0x80 << "Right Super";
}

void TestHotkeyKeyValueHandler::modifiers()
{
    QFETCH(QString, name);
    QFETCH(QString, symbol);
    QFETCH(int, bit);
    QFETCH(QString, shown);
    // The value is found through the symbol; the later checks show that the menu name leads to the
    // same value.
    const unsigned short value = keys()->getValue_Show(symbol);
    // Shown by its Linux name; the stored name and symbol stay the same.
    QCOMPARE(keys()->getKey_Show(value), shown);
    QCOMPARE(HotkeyKeyValueHandler::shownName(name), shown);
    QCOMPARE(value, keys()->getValue(name));
    QVERIFY(keys()->isModifiers(value));
    QVERIFY(!keys()->isFunctionsKey(value));
    // A modifier is reported only through its bit and never as a key usage.
    QCOMPARE(int(keys()->mapToHardwareModifiersKey(value)), bit);
    QCOMPARE(int(keys()->mapToHardwareKey(value)), 0);
}

void TestHotkeyKeyValueHandler::ordinaryKeysHaveDistinctUsages()
{
    QSet<int> usages;
    for (const QString &name : menuNames()) {
        const unsigned short value = keys()->getValue(name);
        // Modifiers travel as bits rather than usages, and Fn is left out of this check.
        if (keys()->isModifiers(value) || name == "Fn")
            continue;
        const int usage = keys()->mapToHardwareKey(value);
        // HID usages 0x00 to 0x03 are "no event" and error codes, so a real key must be at least
        // 0x04.
        QVERIFY2(usage >= 0x04, qPrintable(name));
        QVERIFY2(!usages.contains(usage), qPrintable(name));
        usages.insert(usage);
        QCOMPARE(int(keys()->mapToHardwareModifiersKey(value)), 0);
    }
    // These match the HID keyboard usage table: 0x04 is the letter A and 0x28 is Return.
    QCOMPARE(int(keys()->mapToHardwareKey(keys()->getValue("A"))), 0x04);
    QCOMPARE(int(keys()->mapToHardwareKey(keys()->getValue("Return"))), 0x28);
}

void TestHotkeyKeyValueHandler::functionKeys()
{
    for (int n = 1; n <= 20; ++n)
        QVERIFY(keys()->isFunctionsKey(keys()->getValue(QString("F%1").arg(n))));
    // Fn counts as a function key together with F1 to F20, while letters and keypad digits do not.
    QVERIFY(keys()->isFunctionsKey(keys()->getValue("Fn")));
    QVERIFY(!keys()->isFunctionsKey(keys()->getValue("A")));
    QVERIFY(!keys()->isFunctionsKey(keys()->getValue("NumPad 1")));
}

QTEST_MAIN(TestHotkeyKeyValueHandler)
#include "tst_hotkeykeyvaluehandler.moc"
