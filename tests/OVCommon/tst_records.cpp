/*
 * Data-driven checks on the OVCommon record types. They confirm that every way of making an
 * ActionData without an action gives the same defaults. They check that StatesData holds FontSize
 * as text, with "8" when no font size is given. They also check which fields decide whether two
 * ProfileInformation values are equal, both through == and through QList::contains.
 */
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTest>

#include "OVCommon/src/ovdatatypes.h"
#include "OVCommon/src/utilities.h"

class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void emptyAction_data();
    void emptyAction();
    void stateFontSize_data();
    void stateFontSize();
    void profileIdentity_data();
    void profileIdentity();
};

// Every way of getting a record without action must give the same defaults:
// readers rely on them for keys they do not read.
void TestRecords::emptyAction_data()
{
    QTest::addColumn<ActionData>("action");
    QTest::addColumn<QString>("coordinates");

    // Coordinates are kept as "column,row" text. Every other source leaves them at "-1,-1".
    QTest::newRow("no arguments") << ActionData() << "-1,-1";
    QTest::newRow("column 2, row 0") << ActionData(2, 0) << "2,0";
    QTest::newRow("from an empty object") << ActionData(QJsonObject()) << "-1,-1";
    // Converting an empty JSON object must match building one directly.
    QTest::newRow("pasted empty object")
        << Utilities::QJsonObjectToActionData(QJsonObject()) << "-1,-1";
}

void TestRecords::emptyAction()
{
    QFETCH(ActionData, action);
    QFETCH(QString, coordinates);

    QCOMPARE(action.coordinates, coordinates);
    QVERIFY(action.UUID.isEmpty());
    QVERIFY(action.ActionID.isEmpty());
    QVERIFY(action.Controller.isEmpty());
    QCOMPARE(action.State, 0);
    QVERIFY(action.Settings.isEmpty());
    QVERIFY(action.States.isEmpty());
    QVERIFY(action.Actions.isEmpty());
    QVERIFY(action.SupportedInMultiActions);
    QVERIFY(action.VisibleInActionsList);
    QVERIFY(action.UserTitleEnabled);
    QVERIFY(!action.OnlySupportedInMultiActions);
    QVERIFY(!action.DisableCaching);
}

void TestRecords::stateFontSize_data()
{
    QTest::addColumn<StatesData>("state");
    QTest::addColumn<QString>("fontSize");

    // The integer font size is stored as its decimal text, and 0 is kept rather than replaced by
    // the default.
    QTest::newRow("12") << StatesData("a.png", "", "", "t", true, "#fff", "top", "Arial",
                                      "Bold", 12, false)
                        << "12";
    QTest::newRow("0") << StatesData("a.png", "", "", "t", true, "#fff", "top", "Arial",
                                     "Bold", 0, false)
                       << "0";
    QTest::newRow("callers' starting values") << StatesData() << "8";
}

void TestRecords::stateFontSize()
{
    QFETCH(StatesData, state);
    QFETCH(QString, fontSize);
    QCOMPARE(state.FontSize, fontSize);
}

void TestRecords::profileIdentity_data()
{
    QTest::addColumn<ProfileInformation>("other");
    QTest::addColumn<bool>("same");

    // The third to fifth fields differ here, yet the records still count as equal.
    QTest::newRow("other display name and binding")
        << ProfileInformation{"A.ovProfile", "/p/A.ovProfile", "M2", "Renamed", "*", ""}
        << true;
    QTest::newRow("other folder path")
        << ProfileInformation{"A.ovProfile", "/q/A.ovProfile", "M1", "Work", "", ""} << false;
    // Only the first field differs, and only in case, yet the records are unequal: the compare is
    // case-sensitive.
    QTest::newRow("folder name differs in case")
        << ProfileInformation{"a.ovProfile", "/p/A.ovProfile", "M1", "Work", "", ""} << false;
}

void TestRecords::profileIdentity()
{
    QFETCH(ProfileInformation, other);
    QFETCH(bool, same);

    const ProfileInformation profile{"A.ovProfile", "/p/A.ovProfile", "M1", "Work", "", ""};
    QCOMPARE(profile == other, same);
    // List lookups go through the same rule.
    QCOMPARE(QList<ProfileInformation>{profile}.contains(other), same);
}

QTEST_MAIN(TestRecords)
#include "tst_records.moc"
