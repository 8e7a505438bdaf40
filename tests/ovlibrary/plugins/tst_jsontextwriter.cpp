// Events written member by member must reach plugins as the very bytes Qt's
// compact writer makes of the same object: strings with every kind of
// escape, numbers, booleans and embedded objects, nested.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <climits>

#include "ovlibrary/plugins/ovjsontextwriter.h"

// Each row is checked against QJsonDocument's compact output of the same object, so any byte of
// difference in escaping, number form or nesting fails it.
class TestJsonTextWriter : public QObject
{
    Q_OBJECT

private slots:
    void writesWhatQtWrites_data();
    void writesWhatQtWrites();
    void emptyObjects();
};

void TestJsonTextWriter::writesWhatQtWrites_data()
{
    // Rows pair awkward strings with the int extremes and alternate between a full settings object
    // and an empty one, so object() is exercised both with members and without.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QJsonObject>("settings");

    // settings holds every JSON value kind: an integer, a string, a double, an array with a null,
    // and a nested object holding a boolean.
    const QJsonObject settings{{"volume", 4}, {"label", "bench"}, {"ratio", 1.5},
                               {"list", QJsonArray{1, "two", QJsonValue::Null}},
                               {"nested", QJsonObject{{"on", true}}}};
    QTest::newRow("plain") << QStringLiteral("com.example.action") << 0 << settings;
    QTest::newRow("empty") << QString() << -1 << QJsonObject();
    QTest::newRow("quote, backslash, slash") << QStringLiteral("a\"b\\c/d") << INT_MAX << settings;
    QTest::newRow("named controls") << QStringLiteral("\b\f\n\r\t") << INT_MIN << QJsonObject();
    QTest::newRow("other controls and DEL")
        << QString::fromUtf16(u"\u0001x\u001f\u007f") << 42 << settings;
    QTest::newRow("non-ASCII") << QString::fromUtf16(u"Gr\u00fc\u00dfe \u4e2d\u6587") << 7
                               << QJsonObject{{QString::fromUtf16(u"\u00e9"), "\u00e9"}};
    QTest::newRow("surrogate pair") << QString::fromUtf16(u"\U0001F600 ok") << 1 << settings;
    // Two unpaired high surrogates, one followed by an ASCII letter and one at the very end, so
    // neither has a low surrogate after it.
    QTest::newRow("lone high surrogate")
        << QString(QChar(0xD83D)) + QStringLiteral("x") + QChar(0xD800) << 2 << settings;
    // Two low surrogates with no high one before them, the lowest and highest of that range.
    QTest::newRow("lone low surrogate") << QString(QChar(0xDC00)) + QChar(0xDFFF) << 3 << settings;
}

// Members in key order, as Qt keeps them.
void TestJsonTextWriter::writesWhatQtWrites()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QJsonObject, settings);

    OVJsonTextWriter writer;
    // The chain mirrors payload and same below, member for member; every beginObject has its
    // endObject, and object(settings) writes a whole QJsonObject as one value.
    writer.beginObject()
        .key(QLatin1String("action")).string(text)
        .key(QLatin1String("payload"))
        .beginObject()
        .key(QLatin1String("coordinates"))
        .beginObject()
        .key(QLatin1String("column")).number(number)
        .key(QLatin1String("row")).number(0)
        .endObject()
        .key(QLatin1String("isInMultiAction")).boolean(false)
        .key(QLatin1String("settings")).object(settings)
        .key(QLatin1String("state")).number(1)
        .key(QLatin1String("title")).string(text)
        .endObject()
        .key(QLatin1String("pressed")).boolean(true)
        .endObject();

    const QJsonObject payload{{"coordinates", QJsonObject{{"column", number}, {"row", 0}}},
                              {"isInMultiAction", false},
                              {"settings", settings},
                              {"state", 1},
                              {"title", text}};
    const QJsonObject same{{"action", text}, {"payload", payload}, {"pressed", true}};
    // text() is converted to UTF-8 because toJson returns UTF-8 bytes, so the non-ASCII and
    // surrogate rows compare as encoded bytes.
    QCOMPARE(writer.text().toUtf8(), QJsonDocument(same).toJson(QJsonDocument::Compact));
}

void TestJsonTextWriter::emptyObjects()
{
    OVJsonTextWriter writer;
    // An empty object opened and closed by hand and an empty QJsonObject passed whole must both
    // come out as {}, with exactly one comma between the two members.
    writer.beginObject()
        .key(QLatin1String("a")).beginObject().endObject()
        .key(QLatin1String("b")).object(QJsonObject())
        .endObject();
    QCOMPARE(writer.text(), QStringLiteral("{\"a\":{},\"b\":{}}"));
}

QTEST_GUILESS_MAIN(TestJsonTextWriter)
#include "tst_jsontextwriter.moc"
