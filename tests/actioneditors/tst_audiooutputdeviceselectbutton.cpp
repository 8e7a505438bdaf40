// Finding an audio output by its description, against the outputs of the
// headless sound server: its null sink (the default) and one made here.
#include <QAudioDevice>
#include <QSignalSpy>
#include <QTest>

#include "actioneditors/audiooutputdeviceselectbutton.h"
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
    void setCurrentDeviceReportsOnlyTheFallback_data();
    void setCurrentDeviceReportsOnlyTheFallback();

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

void TestAudioOutputDeviceSelectButton::setCurrentDeviceReportsOnlyTheFallback_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("reports");
    QTest::newRow("a connected output") << "LookupOutput" << "LookupOutput" << 0;
    QTest::newRow("no such output") << "Gone Output" << "Null Output" << 1;
    QTest::newRow("empty name") << "" << "Null Output" << 1;
}

void TestAudioOutputDeviceSelectButton::setCurrentDeviceReportsOnlyTheFallback()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(int, reports);
    AudioOutputDeviceSelectButton button(nullptr);
    QSignalSpy changed(&button, &AudioOutputDeviceSelectButton::audioOutputDeviceChanged);
    button.setCurrentDevice(name);
    QCOMPARE(button.text(), shown);
    QCOMPARE(button.currentDevice().description(), shown);
    QCOMPARE(changed.size(), reports);
    if (reports)
        QCOMPARE(changed.first().first().value<QAudioDevice>().id(), QByteArray("ci_null"));
}

QTEST_MAIN(TestAudioOutputDeviceSelectButton)
#include "tst_audiooutputdeviceselectbutton.moc"
