// The play-type button of the soundboard panel: what it shows, what its
// menu marks and what a pick reports.
#include <QSignalSpy>
#include <QTest>

#include "actioneditors/audioplaytypeselectbutton.h"
#include "OVCommon/src/language/languageutilities.h"
#include "core/ovcoreconfiguration.h"
#include "testsupport.h"

class TestAudioPlayTypeSelectButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void setCurrentIndexShowsWithoutReporting_data();
    void setCurrentIndexShowsWithoutReporting();
    void pickReportsOnlyAnotherType();
    void menuMarksTheCurrentIndex();
};

void TestAudioPlayTypeSelectButton::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
}

void TestAudioPlayTypeSelectButton::setCurrentIndexShowsWithoutReporting_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("current");
    QTest::newRow("loop/stop") << 3 << "Loop/Stop" << 3;
    QTest::newRow("past the last") << 4 << "" << 0;
    QTest::newRow("negative") << -1 << "" << 0;
}

void TestAudioPlayTypeSelectButton::setCurrentIndexShowsWithoutReporting()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(int, current);
    AudioPlayTypeSelectButton button(nullptr);
    QSignalSpy changed(&button, &AudioPlayTypeSelectButton::audioPlayTypeChanged);
    button.setCurrentIndex(index);
    QCOMPARE(button.text(), text);
    QCOMPARE(button.currentIndex(), current);
    QCOMPARE(changed.size(), 0);
}

void TestAudioPlayTypeSelectButton::pickReportsOnlyAnotherType()
{
    AudioPlayTypeSelectButton button(nullptr);
    button.setCurrentIndex(0);
    QSignalSpy changed(&button, &AudioPlayTypeSelectButton::audioPlayTypeChanged);
    button.chooseEntry(0);
    QCOMPARE(changed.size(), 0);
    button.chooseEntry(2);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toInt(), 2);
    QCOMPARE(button.text(), QStringLiteral("Play/Replay"));
}

void TestAudioPlayTypeSelectButton::menuMarksTheCurrentIndex()
{
    AudioPlayTypeSelectButton button(nullptr);
    QCOMPARE(button.markedEntry(), 0);
    button.setCurrentIndex(1);
    button.setCurrentText(QStringLiteral("Loop/Stop"));
    QCOMPARE(button.markedEntry(), 1);
    QCOMPARE(button.currentIndex(), 1);
}

QTEST_MAIN(TestAudioPlayTypeSelectButton)
#include "tst_audioplaytypeselectbutton.moc"
