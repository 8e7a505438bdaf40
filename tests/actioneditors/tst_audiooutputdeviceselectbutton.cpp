// Finding and picking an audio output by its description, against the
// outputs of the headless sound server: its null sink (the default) and one
// made here. The outputs are read on the sound thread; a child process
// shows the button before that first reading has come.
#include <QAudioDevice>
#include <QSignalSpy>
#include <QTest>

#include "OVCommon/src/language/languageutilities.h"
#include "actioneditors/audiooutputdeviceselectbutton.h"
#include "childtestrun.h"
#include "menuanswer.h"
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
    void clickListsMarksAndReports_data();
    void clickListsMarksAndReports();
    void fillsInOnceTheOutputsAreRead();
    void fillsInOnceTheOutputsAreReadChild();

private:
    SoundServer::NullSink m_sink;
};

void TestAudioOutputDeviceSelectButton::initTestCase()
{
    // The child looks at the parent's outputs before anything has read them.
    if (ChildTestRun::isChild())
        return;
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

// The menu lists the default output, a separator and the other output.
void TestAudioOutputDeviceSelectButton::clickListsMarksAndReports_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("mouseButton");
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("marked");
    QTest::addColumn<QByteArray>("reported"); // empty: nothing
    QTest::newRow("another output") << "Null Output" << int(Qt::LeftButton) << 2 << 0
                                    << QByteArray("ovtest_lookup");
    QTest::newRow("back to the default") << "LookupOutput" << int(Qt::LeftButton) << 0 << 2
                                         << QByteArray("ci_null");
    QTest::newRow("the marked output") << "LookupOutput" << int(Qt::LeftButton) << 2 << 2
                                       << QByteArray();
    QTest::newRow("dismissed") << "Null Output" << int(Qt::LeftButton)
                               << int(MenuAnswer::kDismiss) << 0 << QByteArray();
    QTest::newRow("right button") << "Null Output" << int(Qt::RightButton) << 2 << -1
                                  << QByteArray();
}

void TestAudioOutputDeviceSelectButton::clickListsMarksAndReports()
{
    QFETCH(QString, current);
    QFETCH(int, mouseButton);
    QFETCH(int, pick);
    QFETCH(int, marked);
    QFETCH(QByteArray, reported);
    AudioOutputDeviceSelectButton button(nullptr);
    button.resize(120, 32);
    button.setCurrentDevice(current);
    QSignalSpy changed(&button, &AudioOutputDeviceSelectButton::audioOutputDeviceChanged);
    MenuAnswer answer(pick);
    QTest::mouseClick(&button, Qt::MouseButton(mouseButton));

    QCOMPARE(answer.shown.size(), marked < 0 ? 0 : 1);
    if (marked >= 0) {
        const MenuAnswer::Shown &shown = answer.shown.first();
        QCOMPARE(shown.texts, (QStringList{"Null Output", "", "LookupOutput"}));
        QCOMPARE(shown.marked, marked);
        QVERIFY2(shown.width >= 120 + 64, qPrintable(QString::number(shown.width)));
    }
    QCOMPARE(changed.size(), reported.isEmpty() ? 0 : 1);
    if (reported.isEmpty()) {
        QCOMPARE(button.text(), current);
        return;
    }
    const auto device = changed.first().first().value<QAudioDevice>();
    QCOMPARE(device.id(), reported);
    QCOMPARE(button.text(), device.description());
}

void TestAudioOutputDeviceSelectButton::fillsInOnceTheOutputsAreRead()
{
    QString output;
    QVERIFY2(ChildTestRun::passes("fillsInOnceTheOutputsAreReadChild",
                                  QProcessEnvironment::systemEnvironment(), &output),
             qPrintable(output));
}

// Until the first reading the button shows the stored name, or the default
// entry for none, and lists the default entry alone; the reading completes
// the lookup without a report, which would store an output nobody chose.
void TestAudioOutputDeviceSelectButton::fillsInOnceTheOutputsAreReadChild()
{
    if (!ChildTestRun::isChild())
        QSKIP("runs in the child of fillsInOnceTheOutputsAreRead");
    const QString defaultEntry = LanguageUtilities::translated("Default", "默认");
    AudioOutputDeviceSelectButton stored(nullptr);
    AudioOutputDeviceSelectButton gone(nullptr);
    AudioOutputDeviceSelectButton unnamed(nullptr);
    QSignalSpy storedChanged(&stored, &AudioOutputDeviceSelectButton::audioOutputDeviceChanged);
    QSignalSpy goneChanged(&gone, &AudioOutputDeviceSelectButton::audioOutputDeviceChanged);
    stored.setCurrentDevice("LookupOutput");
    gone.setCurrentDevice("Gone Output");
    unnamed.setCurrentDevice(QString());
    stored.updateMenu();
    QCOMPARE(stored.text(), QString("LookupOutput"));
    QCOMPARE(gone.text(), QString("Gone Output"));
    QCOMPARE(unnamed.text(), defaultEntry);
    QCOMPARE(stored.entries(), QStringList{defaultEntry});

    QTRY_COMPARE_WITH_TIMEOUT(stored.currentDevice().id(), QByteArray("ovtest_lookup"), kWait);
    QCOMPARE(stored.text(), QString("LookupOutput"));
    QCOMPARE(gone.currentDevice().id(), QByteArray("ci_null"));
    QCOMPARE(gone.text(), QString("Null Output"));
    QCOMPARE(unnamed.text(), QString("Null Output"));
    stored.updateMenu();
    QCOMPARE(stored.entries(), (QStringList{"Null Output", "LookupOutput"}));
    QCOMPARE(storedChanged.size(), 0);
    QCOMPARE(goneChanged.size(), 0);
}

QTEST_MAIN(TestAudioOutputDeviceSelectButton)
#include "tst_audiooutputdeviceselectbutton.moc"
