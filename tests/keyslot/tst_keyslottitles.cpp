// Titles and fonts per state: what the getters fall back on, what the
// setters store in every state, which values they ignore (nothing saved),
// and which record they act on while a multi-action item is selected.
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>

#include "keyslotfixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/utilities.h"
#include "testsupport.h"

using namespace KeySlotFixture;

namespace {

const QString kActionId = QStringLiteral("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
const QString kRoutine = QStringLiteral("com.nevric.orvane.multiactions.routine");

// Builds the two states a slot holds. With no second object the first is used for both, so
// states({{"FontSize", 14}}) gives two objects with FontSize 14 and a getter at index 1 reads what
// index 0 holds.
QJsonArray states(const QJsonObject &first, const QJsonObject &second = QJsonObject())
{
    return QJsonArray{first, second.isEmpty() ? first : second};
}

// Reads one key from each state as text, in state order. A missing key gives an empty string and a
// number such as 14 gives "14", so saved states compare as plain string lists.
QStringList valuesOf(const QJsonArray &states, const QString &key)
{
    QStringList values;
    for (const QJsonValue &state : states)
        values.append(state.toObject().value(key).toVariant().toString());
    return values;
}

} // namespace

class TestKeySlotTitles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void gettersFallBack_data();
    void gettersFallBack();
    void fontSizeBounds_data();
    void fontSizeBounds();
    void fontStyleIsComposed_data();
    void fontStyleIsComposed();
    void alignment_data();
    void alignment();
    void showTitleFromTheHideBox_data();
    void showTitleFromTheHideBox();
    void emptyFamilyIsIgnored();
    void titleNeedsUserTitleEnabled();
    void titleOfASelectedItem();
    void attributesStayOnTheSlotsOwnStates();
    void profileUUIDSavedOnlyWhenItChanges();
    void settingsIndexesReadTheCurrentRecord();

private:
    // A slot on the page holding an unsaved action with these states.
    std::unique_ptr<OVActionCanvasLabel> slotWith(const QJsonArray &actionStates,
                                                  const QString &uuid = "com.example.action");
    // True once the page holds a saved record for the action. Tests use it to tell a setter that
    // stored a value from one that ignored it.
    bool saved() const { return !savedAction(m_setup.page).isEmpty(); }

    Setup m_setup;
};

void TestKeySlotTitles::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
}

void TestKeySlotTitles::init()
{
    // Each test function starts on its own setup from the fixture, which cleanup ends again after
    // releasing the plugin server.
    QVERIFY(m_setup.begin());
}

void TestKeySlotTitles::cleanup()
{
    OVPluginServer::release();
    m_setup.end();
}

std::unique_ptr<OVActionCanvasLabel> TestKeySlotTitles::slotWith(const QJsonArray &actionStates,
                                                                 const QString &uuid)
{
    // The states are replaced after pluginAction builds the action, so every getter reads only the
    // states the test passes in.
    auto slot = m_setup.placedSlot();
    ActionData action = pluginAction(uuid, kActionId);
    action.States = actionStates;
    slot->setActionData(action);
    return slot;
}

void TestKeySlotTitles::gettersFallBack_data()
{
    QTest::addColumn<QJsonObject>("state");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("alignment");
    QTest::addColumn<bool>("showTitle");
    QTest::addColumn<bool>("defaultFamily");

    // Each row gives the state, the index read and what every getter must return. A missing or
    // unusable value falls back to size 8, colour #ffffff, alignment "bottom", a shown title and
    // the software default family, while "12" as text still reads as 12.
    QTest::newRow("size as text") << QJsonObject{{"FontSize", "12"}} << 0 << 12 << "#ffffff"
                                  << "bottom" << true << true;
    QTest::newRow("size text no integer") << QJsonObject{{"FontSize", "big"}} << 0 << 8
                                          << "#ffffff" << "bottom" << true << true;
    QTest::newRow("size zero") << QJsonObject{{"FontSize", 0}} << 0 << 8 << "#ffffff" << "bottom"
                               << true << true;
    // 1e12 does not fit an int, so the size falls back to 8, as zero does.
    QTest::newRow("size past any int") << QJsonObject{{"FontSize", 1e12}} << 0 << 8 << "#ffffff"
                                       << "bottom" << true << true;
    // Index 5 is past the two states, so every getter returns its fallback although state 0 holds
    // size 20.
    QTest::newRow("state past the end") << QJsonObject{{"FontSize", 20}} << 5 << 8 << "#ffffff"
                                        << "bottom" << true << true;
    QTest::newRow("no colour") << QJsonObject{{"TitleColor", "not a colour"}} << 0 << 8
                               << "#ffffff" << "bottom" << true << true;
    // Index 1 reads the copy that states() makes of this object, so all five stored values come
    // back.
    QTest::newRow("stored values")
        << QJsonObject{{"FontSize", 14}, {"TitleColor", "#102030"}, {"TitleAlignment", "top"},
                       {"ShowTitle", false}, {"FontFamily", "Serif"}}
        << 1 << 14 << "#102030" << "top" << false << false;
    // Empty alignment and family texts count as unset and fall back.
    QTest::newRow("empty texts") << QJsonObject{{"TitleAlignment", ""}, {"FontFamily", ""}} << 0
                                 << 8 << "#ffffff" << "bottom" << true << true;
}

void TestKeySlotTitles::gettersFallBack()
{
    QFETCH(QJsonObject, state);
    QFETCH(int, index);
    QFETCH(int, fontSize);
    QFETCH(QString, colour);
    QFETCH(QString, alignment);
    QFETCH(bool, showTitle);
    QFETCH(bool, defaultFamily);
    auto slot = slotWith(states(state));

    QCOMPARE(slot->getTitleFontSize(index), fontSize);
    QCOMPARE(slot->getTitleColor(index).name(), colour);
    QCOMPARE(slot->getTitleAlignment(index), alignment);
    QCOMPARE(slot->getShowTitleState(index), showTitle);
    // The family is only checked for being the software default or not, so the rows need no family
    // name.
    QCOMPARE(slot->getTitleFontFramily(index) == Utilities::getSoftwareDefaultFontFamily(),
             defaultFamily);
}

void TestKeySlotTitles::fontSizeBounds_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("stored");
    // Boundary rows: 6 and 42 are stored, while 5 and 43 are ignored, which leaves the size at 10
    // and saves nothing.
    QTest::newRow("5") << 5 << false;
    QTest::newRow("6") << 6 << true;
    QTest::newRow("42") << 42 << true;
    QTest::newRow("43") << 43 << false;
}

void TestKeySlotTitles::fontSizeBounds()
{
    QFETCH(int, size);
    QFETCH(bool, stored);
    auto slot = slotWith(states(QJsonObject{{"FontSize", 10}}));

    slot->setTitleFontSize(size);

    QCOMPARE(saved(), stored);
    // State 1 is read back, so the new size has to reach a state other than 0.
    QCOMPARE(slot->getTitleFontSize(1), stored ? size : 10);
    if (stored)
        QVERIFY(savedAction(m_setup.page).value("States").toArray().at(1).toObject()
                    .value("FontSize").isDouble());
}

void TestKeySlotTitles::fontStyleIsComposed_data()
{
    QTest::addColumn<QString>("first");  // state 0
    QTest::addColumn<QString>("second"); // state 1
    QTest::addColumn<QString>("setter");
    QTest::addColumn<bool>("value");
    QTest::addColumn<QString>("expected");

    // The new style is built from state 0's style and written to both states. "Bold" with italic
    // on gives "Bold Italic" even where state 1 held "Regular", "Bold Italic" with italic off
    // gives "Bold", and bold off on "Bold" leaves an empty style.
    QTest::newRow("bold off") << "Bold" << "Bold" << "bold" << false << "";
    QTest::newRow("italic on a bold title") << "Bold" << "Regular" << "italic" << true
                                            << "Bold Italic";
    QTest::newRow("bold on a regular title") << "Regular" << "Italic" << "bold" << true << "Bold";
    QTest::newRow("bold on an italic title") << "Italic" << "Regular" << "bold" << true
                                             << "Bold Italic";
    QTest::newRow("italic off") << "Bold Italic" << "" << "italic" << false << "Bold";
}

void TestKeySlotTitles::fontStyleIsComposed()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, setter);
    QFETCH(bool, value);
    QFETCH(QString, expected);
    auto slot = slotWith(states({{"FontStyle", first}}, {{"FontStyle", second}, {"Title", "x"}}));

    if (setter == QLatin1String("bold"))
        slot->setTitleBoldState(value);
    else
        slot->setTitleItalicState(value);

    const QJsonArray savedStates = savedAction(m_setup.page).value("States").toArray();
    // Both saved states hold the one composed style.
    QCOMPARE(valuesOf(savedStates, "FontStyle"), (QStringList{expected, expected}));
    // Bold and italic are read back as words within state 1's style.
    QCOMPARE(slot->getTitleBoldState(1), expected.contains("Bold"));
    QCOMPARE(slot->getTitleItalicState(1), expected.contains("Italic"));
}

void TestKeySlotTitles::alignment_data()
{
    QTest::addColumn<QVariant>("argument"); // int flags or text
    QTest::addColumn<QString>("expected");  // empty: ignored, nothing saved

    // Integer arguments take the int overload, and each value here is stored. Text is stored only
    // when it matches a stored word exactly, so "Top", "center" and an empty text leave "bottom"
    // and save nothing.
    QTest::newRow("flags 1") << QVariant(1) << "middle";
    QTest::newRow("flags 36") << QVariant(36) << "top";
    QTest::newRow("flags 68") << QVariant(68) << "bottom";
    QTest::newRow("flags 132") << QVariant(132) << "middle";
    QTest::newRow("text top") << QVariant("top") << "top";
    QTest::newRow("text Top") << QVariant("Top") << "";
    QTest::newRow("text center") << QVariant("center") << "";
    QTest::newRow("empty text") << QVariant("") << "";
}

void TestKeySlotTitles::alignment()
{
    QFETCH(QVariant, argument);
    QFETCH(QString, expected);
    auto slot = slotWith(states({{"TitleAlignment", "bottom"}}));

    // The argument's type picks the overload: an int variant goes to the flags setter, anything
    // else to the text setter.
    if (argument.typeId() == QMetaType::Int)
        slot->setTitleAlignment(argument.toInt());
    else
        slot->setTitleAlignment(argument.toString());

    QCOMPARE(saved(), !expected.isEmpty());
    // Ignored rows expect the starting "bottom" in both states, and stored rows expect the new
    // word in both.
    const QString stored = expected.isEmpty() ? QString("bottom") : expected;
    QCOMPARE(slot->getTitleAlignment(0), stored);
    QCOMPARE(slot->getTitleAlignment(1), stored);
}

void TestKeySlotTitles::showTitleFromTheHideBox_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<bool>("shown");
    // The box hides the title: only Checked hides it, and a partial check still shows it.
    QTest::newRow("unchecked") << int(Qt::Unchecked) << true;
    QTest::newRow("partially checked") << int(Qt::PartiallyChecked) << true;
    QTest::newRow("checked") << int(Qt::Checked) << false;
}

void TestKeySlotTitles::showTitleFromTheHideBox()
{
    QFETCH(int, box);
    QFETCH(bool, shown);
    // The state starts at the opposite of the expected result, so each row shows a change.
    auto slot = slotWith(states({{"ShowTitle", !shown}}));

    slot->setShowTitleState(Qt::CheckState(box));

    QCOMPARE(slot->getShowTitleState(0), shown);
    const QJsonArray savedStates = savedAction(m_setup.page).value("States").toArray();
    // State 1 is saved too, as a JSON boolean.
    QCOMPARE(savedStates.at(1).toObject().value("ShowTitle"), QJsonValue(shown));
}

void TestKeySlotTitles::emptyFamilyIsIgnored()
{
    auto slot = slotWith(states({{"FontFamily", "Serif"}}));
    // An empty family is ignored: nothing is saved and "Serif" stays.
    slot->setTitleFontFramily(QString());
    QVERIFY(!saved());
    QCOMPARE(slot->getTitleFontFramily(0), QString("Serif"));
}

void TestKeySlotTitles::titleNeedsUserTitleEnabled()
{
    auto slot = m_setup.placedSlot();
    ActionData action = pluginAction("com.example.action", kActionId);
    // With user titles off, setTitle must leave the title as it is and save nothing.
    action.UserTitleEnabled = false;
    slot->setActionData(action); // no plugin manifest decides otherwise

    slot->setTitle("Typed");

    QVERIFY(!saved());
    // getTitle(0) still returns the title that pluginAction gave state 0.
    QCOMPARE(slot->getTitle(0), QString("zero"));
}

void TestKeySlotTitles::titleOfASelectedItem()
{
    auto slot = slotWith(states({{"Title", "own"}}), kRoutine);
    slot->setMultiActionData({QJsonObject{{"UUID", "com.example.item"},
                                          {"States", states({{"Title", "item"}})}}});
    // Setting the member directly selects item 0, which sends title writes and reads to that item
    // instead of the key's own states.
    slot->m_currentMultiActionItemIndex = 0;

    slot->setTitle("Typed");

    const QJsonObject savedItem =
        savedAction(m_setup.page).value("Actions").toArray().at(0).toObject();
    QCOMPARE(valuesOf(savedItem.value("States").toArray(), "Title"),
             (QStringList{"Typed", "Typed"}));
    // The key's own titles stay "own", while getTitle reads the selected item's state 1.
    QCOMPARE(valuesOf(slot->getActionData().States, "Title"), (QStringList{"own", "own"}));
    QCOMPARE(slot->getTitle(1), QString("Typed"));
}

// Only the title belongs to the selected item; colours and fonts are the key's.
void TestKeySlotTitles::attributesStayOnTheSlotsOwnStates()
{
    auto slot = slotWith(states({{"TitleColor", "#000000"}}), kRoutine);
    const QJsonArray itemStates = states({{"TitleColor", "#00ff00"}});
    slot->setMultiActionData({QJsonObject{{"UUID", "com.example.item"}, {"States", itemStates}}});
    slot->m_currentMultiActionItemIndex = 0;

    slot->setTitleColor(QColor(Qt::blue));

    // The colour goes to the key's own states even while an item is selected.
    QCOMPARE(valuesOf(slot->getActionData().States, "TitleColor"),
             (QStringList{"#0000ff", "#0000ff"}));
    // The item's states are saved exactly as given, still green.
    QCOMPARE(savedAction(m_setup.page).value("Actions").toArray().at(0).toObject().value("States")
                 .toArray(),
             itemStates);
    QCOMPARE(valuesOf(savedAction(m_setup.page).value("States").toArray(), "TitleColor"),
             (QStringList{"#0000ff", "#0000ff"}));
    QCOMPARE(slot->getTitleColor(0), QColor(Qt::blue));
}

void TestKeySlotTitles::profileUUIDSavedOnlyWhenItChanges()
{
    auto slot = slotWith(states(QJsonObject()));
    ActionData action = slot->getActionData();
    // The action already points at A.ovProfile before the setter runs.
    action.Settings = QJsonObject{{"ProfileUUID", "A.ovProfile"}};
    slot->setActionData(action);

    // Setting the same profile again saves nothing.
    slot->setActionProfileUUID("A.ovProfile");
    QVERIFY(!saved());

    slot->setActionProfileUUID("B.ovProfile");
    // A different profile is saved under the record's Settings and read back by the getter.
    QCOMPARE(savedAction(m_setup.page).value("Settings").toObject().value("ProfileUUID").toString(),
             QString("B.ovProfile"));
    QCOMPARE(slot->getActionProfileUUID(), QString("B.ovProfile"));
}

void TestKeySlotTitles::settingsIndexesReadTheCurrentRecord()
{
    auto slot = slotWith(states(QJsonObject()));
    ActionData action = slot->getActionData();
    // The key and its single item each carry an actionIdx and a ProfileUUID, so each read shows
    // which record it came from.
    action.Settings = QJsonObject{{"actionIdx", 3}, {"ProfileUUID", "own.ovProfile"}};
    action.Actions = QJsonArray{QJsonObject{
        {"Settings", QJsonObject{{"actionIdx", 22}, {"ProfileUUID", "item.ovProfile"}}}}};
    slot->setActionData(action);
    // With no item selected, the index comes from the key's own Settings.
    QCOMPARE(slot->builtInSettings().getMultimediaActionIndex(), 3);

    slot->m_currentMultiActionItemIndex = 0;
    // Once item 0 is selected, both index getters read the item's actionIdx, 22.
    QCOMPARE(slot->builtInSettings().getMultimediaActionIndex(), 22);
    QCOMPARE(slot->builtInSettings().getDeviceBrightnessActionIndex(), 22);
    // The profile a profile action switches to is always the key's own.
    QCOMPARE(slot->getActionProfileUUID(), QString("own.ovProfile"));
}

QTEST_MAIN(TestKeySlotTitles)
#include "tst_keyslottitles.moc"
