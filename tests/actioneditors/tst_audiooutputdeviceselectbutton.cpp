// Finding and picking an audio output by its description, against the
// outputs of the headless sound server: its null sink (the default) and one
// made here. The outputs are read on the sound thread; a child process
// shows the button before that first reading has come.
#include <QAction>
#include <QApplication>
#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>

#include "OVCommon/src/language/languageutilities.h"
#include "actioneditors/audiooutputdeviceselectbutton.h"
#include "childtestrun.h"
#include "ovlibrary/sound/soundoutputs.h"
#include "menuanswer.h"
#include "soundserver.h"

namespace {

constexpr int kWait = 10000;
// How soon an opened menu shows an output plugged in or out since.
constexpr int kFreshMenuMs = 1000;

// Whether the framework itself lists an output of that description now.
bool listed(const QString &description)
{
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    return std::any_of(outputs.cbegin(), outputs.cend(), [&](const QAudioDevice &output) {
        return output.description() == description;
    });
}

// Keeps the output menu a click opens open until its entries pass `done`,
// at most kFreshMenuMs, then closes it; `tookMs` is how long that was,
// -1 when they never did.
class OpenMenuWait : public QObject
{
public:
    explicit OpenMenuWait(std::function<bool(const QStringList &)> done) : m_done(std::move(done))
    {
        connect(&m_poll, &QTimer::timeout, this, &OpenMenuWait::look);
        m_poll.start(5);
    }

    qint64 tookMs = -1;
    bool shown = false;

private:
    void look()
    {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        if (!std::exchange(shown, true))
            m_clock.start();
        QStringList texts;
        const QList<QAction *> actions = menu->actions();
        for (const QAction *action : actions)
            texts.append(action->text());
        if (m_done(texts))
            tookMs = m_clock.elapsed();
        if (tookMs >= 0 || m_clock.elapsed() > kFreshMenuMs) {
            m_poll.stop();
            menu->close();
        }
    }

    std::function<bool(const QStringList &)> m_done;
    QTimer m_poll;
    QElapsedTimer m_clock;
};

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
    void outputPluggedInWhileRunning();
    void noSoundServerReadsDefault();
    void noSoundServerReadsDefaultChild();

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
    // A reading taken while the framework still meets the server may lack
    // the default output: read until both are there.
    QTRY_VERIFY_WITH_TIMEOUT(
        (SoundOutputs::instance()->refresh(),
         !AudioOutputDeviceSelectButton::findAudioOutputDeviceByName("LookupOutput").isNull()
             && AudioOutputDeviceSelectButton::getDefaultAudioOutputDevice().id() == "ci_null"),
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
        QCOMPARE(shown.texts.join('|'), QString("Null Output||LookupOutput"));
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

// The framework sends no report of a new output: a key stored with an
// output plugged in since shows it, and each opening of the menu reads the
// outputs afresh, within a second.
void TestAudioOutputDeviceSelectButton::outputPluggedInWhileRunning()
{
    std::optional<SoundServer::NullSink> late(std::in_place);
    QVERIFY(late->load("ovtest_late", "LateOutput"));

    // The framework lists it a moment after the server has it.
    QTRY_VERIFY_WITH_TIMEOUT(listed("LateOutput"), kWait);
    AudioOutputDeviceSelectButton stored(nullptr);
    QSignalSpy storedChanged(&stored, &AudioOutputDeviceSelectButton::audioOutputDeviceChanged);
    stored.setCurrentDevice("LateOutput");
    QTRY_COMPARE_WITH_TIMEOUT(stored.currentDevice().id(), QByteArray("ovtest_late"), kWait);
    QCOMPARE(stored.text(), QString("LateOutput"));
    // The kept outputs lacked it at first; the caller was told of the
    // default, and nothing since.
    QVERIFY(storedChanged.size() <= 1);

    AudioOutputDeviceSelectButton button(nullptr);
    button.setCurrentDevice("Null Output");
    late.reset();
    {
        OpenMenuWait gone([](const QStringList &texts) { return !texts.contains("LateOutput"); });
        QTest::mouseClick(&button, Qt::LeftButton);
        QVERIFY(gone.shown);
        QVERIFY2(gone.tookMs >= 0, "an output unplugged is still listed");
    }
    late.emplace();
    QVERIFY(late->load("ovtest_late", "LateOutput"));
    OpenMenuWait added([](const QStringList &texts) { return texts.contains("LateOutput"); });
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY2(added.tookMs >= 0, "an output plugged in is not listed");
    QCOMPARE(button.text(), QString("Null Output"));
}

void TestAudioOutputDeviceSelectButton::noSoundServerReadsDefault()
{
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PULSE_SERVER", "unix:" + dir.filePath("no-server"));
    QString output;
    QVERIFY2(ChildTestRun::passes("noSoundServerReadsDefaultChild", environment, &output),
             qPrintable(output));
}

// No server: the default output has no description, and the button and
// the menu's default entry read the word for it.
void TestAudioOutputDeviceSelectButton::noSoundServerReadsDefaultChild()
{
    if (!ChildTestRun::isChild())
        QSKIP("runs in the child of noSoundServerReadsDefault");
    const QString defaultEntry = LanguageUtilities::translated("Default", "默认");
    AudioOutputDeviceSelectButton button(nullptr);
    button.setCurrentDevice(QString());
    QTRY_VERIFY_WITH_TIMEOUT(SoundOutputs::instance()->known(), kWait);
    QCOMPARE(AudioOutputDeviceSelectButton::getDefaultAudioOutputDevice().description(), QString());
    QCOMPARE(button.text(), defaultEntry);
    button.updateMenu();
    QCOMPARE(button.entries().value(0), defaultEntry);
}

QTEST_MAIN(TestAudioOutputDeviceSelectButton)
#include "tst_audiooutputdeviceselectbutton.moc"
