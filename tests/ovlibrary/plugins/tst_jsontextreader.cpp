// Requests read straight from their text must come out as QJsonDocument
// reads them; whatever the reader does not take whole is left to
// QJsonDocument, valid JSON or not.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "ovlibrary/plugins/ovjsontextreader.h"

class TestJsonTextReader : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatQtReads_data();
    void readsWhatQtReads();
    void leavesTheRestToQt_data();
    void leavesTheRestToQt();
    void findsMembersByLevel();
};

void TestJsonTextReader::readsWhatQtReads_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("setTitle") << QStringLiteral(
        R"({"context":"0a1b","event":"setTitle","payload":{"state":0,"target":0,"title":"a|b|2,1"}})");
    QTest::newRow("registration") << QStringLiteral(R"({"event":"registerPlugin","uuid":"E7C2-60D3"})");
    QTest::newRow("spaces and line breaks")
        << QStringLiteral(" \r\n{ \"event\" :\t\"setState\" ,\n\"payload\": { \"state\" : 12 } } \n");
    QTest::newRow("empty objects") << QStringLiteral(R"({"event":"showOk","payload":{}})");
    QTest::newRow("outer empty") << QStringLiteral("{}");
    // Integers of up to nine digits, of either sign, are read; the ten-digit row further down is
    // not.
    QTest::newRow("number limits")
        << QStringLiteral(R"({"a":0,"b":-1,"c":999999999,"d":-999999999,"e":7})");
    // Non-ASCII, slash and DEL are taken as they stand, and an empty name with an empty value is
    // allowed.
    QTest::newRow("non-ASCII, slash, DEL and empty texts")
        << QString::fromUtf16(u"{\"t\":\"Gr\u00fc\u00dfe \u4e2d/\u007f\",\"\":\"\"}");
    // Objects one level down are read; objects two levels down are left to Qt.
    QTest::newRow("objects at the outer level") << QStringLiteral(R"({"a":{"x":1},"b":{"x":"2"}})");
}

void TestJsonTextReader::readsWhatQtReads()
{
    QFETCH(QString, text);
    OVJsonTextReader reader;
    // read returns true only when it took the whole text, and its object must then equal what
    // QJsonDocument builds.
    QVERIFY(reader.read(text));
    const QJsonObject expected = QJsonDocument::fromJson(text.toUtf8()).object();
    QCOMPARE(reader.object(), expected);
    // The compact texts are compared as well, so values must serialise the same and not only
    // compare equal.
    QCOMPARE(QJsonDocument(reader.object()).toJson(QJsonDocument::Compact),
             QJsonDocument(expected).toJson(QJsonDocument::Compact));
}

void TestJsonTextReader::leavesTheRestToQt_data()
{
    QTest::addColumn<QString>("text");
    // Escapes of any kind are refused, even the escaped slash that stands for a plain slash.
    QTest::newRow("escape") << QStringLiteral(R"({"t":"a\"b"})");
    QTest::newRow("escaped slash") << QStringLiteral(R"({"t":"a\/b"})");
    QTest::newRow("fraction") << QStringLiteral(R"({"n":1.5})");
    QTest::newRow("whole fraction") << QStringLiteral(R"({"n":1.0})");
    QTest::newRow("exponent") << QStringLiteral(R"({"n":1e3})");
    // Only plain integers are taken: no fraction, exponent, plus sign, leading zero or minus zero,
    // and no more than nine digits.
    QTest::newRow("ten digits") << QStringLiteral(R"({"n":1000000000})");
    QTest::newRow("minus zero") << QStringLiteral(R"({"n":-0})");
    QTest::newRow("leading zero") << QStringLiteral(R"({"n":01})");
    QTest::newRow("plus sign") << QStringLiteral(R"({"n":+1})");
    QTest::newRow("boolean") << QStringLiteral(R"({"b":true})");
    QTest::newRow("null") << QStringLiteral(R"({"b":null})");
    QTest::newRow("array") << QStringLiteral(R"({"a":[1]})");
    QTest::newRow("object two levels down") << QStringLiteral(R"({"p":{"q":{}}})");
    // Repeated names are refused at either level.
    QTest::newRow("equal names") << QStringLiteral(R"({"a":"1","a":"2"})");
    QTest::newRow("equal names one level down") << QStringLiteral(R"({"p":{"a":1,"a":2}})");
    // Characters outside the Basic Multilingual Plane and control characters are refused.
    QTest::newRow("surrogate pair") << QString::fromUtf16(u"{\"t\":\"\U0001F600\"}");
    QTest::newRow("control character") << QString::fromUtf16(u"{\"t\":\"a\u0001\"}");
    QTest::newRow("trailing comma") << QStringLiteral(R"({"a":1,})");
    QTest::newRow("missing colon") << QStringLiteral(R"({"a" 1})");
    QTest::newRow("unterminated text") << QStringLiteral(R"({"a":"1)");
    QTest::newRow("unclosed") << QStringLiteral(R"({"event":"getSettings",)");
    QTest::newRow("after the object") << QStringLiteral(R"({"a":1} x)");
    QTest::newRow("number then text") << QStringLiteral(R"({"a":1x})");
    QTest::newRow("outer array") << QStringLiteral("[1,2]");
    QTest::newRow("empty") << QString();
    QTest::newRow("words") << QStringLiteral("hello");
    QString many = QStringLiteral("{");
    for (int i = 0; i < 65; ++i)
        many += QStringLiteral("\"m%1\":%1,").arg(i);
    // Turns the trailing comma into the closing brace, giving a valid object with 65 members that
    // the reader still refuses.
    many.back() = QLatin1Char('}');
    QTest::newRow("more members than a request has") << many;
}

void TestJsonTextReader::leavesTheRestToQt()
{
    QFETCH(QString, text);
    OVJsonTextReader reader;
    // false means the caller falls back to QJsonDocument, whether or not the text is valid JSON.
    QVERIFY(!reader.read(text));
}

void TestJsonTextReader::findsMembersByLevel()
{
    OVJsonTextReader reader;
    QVERIFY(reader.read(QStringLiteral(R"({"state":"x","payload":{"state":3}})")));
    // find without a level searches only the outer object, so it returns the outer text state and
    // not the payload's number.
    const OVJsonTextReader::Member *outer = reader.find(QLatin1String("state"));
    QVERIFY(outer);
    QCOMPARE(outer->type, OVJsonTextReader::Type::Text);
    QCOMPARE(outer->text, QStringLiteral("x"));
    const OVJsonTextReader::Member *payload = reader.find(QLatin1String("payload"));
    QVERIFY(payload);
    // indexOf(payload) names the level to search, which gives the state inside payload.
    const OVJsonTextReader::Member *inner =
        reader.find(QLatin1String("state"), reader.indexOf(payload));
    QVERIFY(inner);
    QCOMPARE(inner->type, OVJsonTextReader::Type::Number);
    QCOMPARE(inner->number, 3);
    // A name that is absent gives a null pointer.
    QVERIFY(!reader.find(QLatin1String("missing")));
}

QTEST_GUILESS_MAIN(TestJsonTextReader)
#include "tst_jsontextreader.moc"
