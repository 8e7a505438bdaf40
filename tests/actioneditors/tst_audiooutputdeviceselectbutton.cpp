// Finding an audio output by its description, against the outputs of the
// headless sound server: its null sink (the default) and one made here.
#include <QAudioDevice>
#include <QTest>

#include "audiooutputdeviceselectbutton.h"
#include "soundserver.h"

namespace {

constexpr int kWait = 10000;

} // namespace

class TestAudioOutputDeviceSelectButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findsTheOutputByDescription_data();
    void findsTheOutputByDescription();

private:
    SoundServer::NullSink m_sink;
};

void TestAudioOutputDeviceSelectButton::initTestCase()
{
    QVERIFY2(m_sink.load("ovtest_lookup", "LookupOutput"),
             "no sound server: run the tests through scripts/headless-env.sh");
    QTRY_VERIFY_WITH_TIMEOUT(
        !AudioOutputDeviceSelectButton::findAudioOutputDeviceByName("LookupOutput").isNull(),
        kWait);
}

void TestAudioOutputDeviceSelectButton::findsTheOutputByDescription_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("id");
    QTest::newRow("the default output") << "Null Output" << QByteArray("ci_null");
    QTest::newRow("another output") << "LookupOutput" << QByteArray("ovtest_lookup");
    QTest::newRow("exact text only") << "lookupoutput" << QByteArray();
    QTest::newRow("no such output") << "Gone Output" << QByteArray();
    QTest::newRow("empty name") << "" << QByteArray();
}

void TestAudioOutputDeviceSelectButton::findsTheOutputByDescription()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, id);
    const QAudioDevice device = AudioOutputDeviceSelectButton::findAudioOutputDeviceByName(name);
    QCOMPARE(device.isNull(), id.isEmpty());
    QCOMPARE(device.id(), id);
}

QTEST_MAIN(TestAudioOutputDeviceSelectButton)
#include "tst_audiooutputdeviceselectbutton.moc"
