// The play-type button of the soundboard panel: what it shows, what its
// menu marks and what a pick in it reports.
#include <QSignalSpy>
#include <QTest>

#include "actioneditors/audioplaytypeselectbutton.h"
#include "OVCommon/src/language/languageutilities.h"
#include "core/ovcoreconfiguration.h"
#include "menuanswer.h"
#include "testsupport.h"

// Drives the play-type button through its setters and a real mouse click, with MenuAnswer
// answering the menu the click opens and recording, for each opening, its entry texts, the marked
// entry and the width. setCurrentIndex and setCurrentText change what the button shows without a
// report; only a menu pick whose text differs from the shown text emits audioPlayTypeChanged,
// carrying the picked index. initTestCase sets English before any button exists, so that every
// expected text is an English entry name.
class TestAudioPlayTypeSelectButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void setCurrentIndexShowsWithoutReporting_data();
    void setCurrentIndexShowsWithoutReporting();
    void clickMarksAndReports_data();
    void clickMarksAndReports();
    void menuTakesTheButtonsWidth();
};

void TestAudioPlayTypeSelectButton::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    // English is set here, before any test makes a button, so the four entries read Play/Stop,
    // Play/Overlap, Play/Replay and Loop/Stop.
    language->setLanguageString("en");
}

void TestAudioPlayTypeSelectButton::setCurrentIndexShowsWithoutReporting_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("current");
    QTest::newRow("loop/stop") << 3 << "Loop/Stop" << 3;
    // An index outside 0..3 sets no text and leaves the index at 0, as this row and the next show.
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
    // Setting the index is silent: the spy counts only picks made in the menu.
    QCOMPARE(changed.size(), 0);
}

// The button shows Play/Stop (index 0) unless a row says otherwise; -1 for
// `index` leaves a new button as it is, a non-empty `text` is then set alone.
void TestAudioPlayTypeSelectButton::clickMarksAndReports_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mouseButton");
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("marked");   // -1: no menu
    QTest::addColumn<int>("reported"); // -1: nothing
    QTest::addColumn<QString>("shown");
    // Short names keep each row on one line; dismiss closes the menu without a pick.
    const int left = Qt::LeftButton;
    const int dismiss = MenuAnswer::kDismiss;
    QTest::newRow("another type") << 0 << "" << left << 2 << 0 << 2 << "Play/Replay";
    QTest::newRow("the marked type") << 0 << "" << left << 0 << 0 << -1 << "Play/Stop";
    QTest::newRow("dismissed") << 0 << "" << left << dismiss << 0 << -1 << "Play/Stop";
    QTest::newRow("new button marks the first") << -1 << "" << left << dismiss << 0 << -1 << "";
    // An empty text differs from every entry.
    QTest::newRow("new button, first type") << -1 << "" << left << 0 << 0 << 0 << "Play/Stop";
    // The index marks; the text decides whether a pick is a change.
    QTest::newRow("text of another type, marked by index")
        << 1 << "Loop/Stop" << left << dismiss << 1 << -1 << "Loop/Stop";
    // Index 1 marks Play/Overlap, but the text is already Loop/Stop, so picking entry 3 leaves the
    // text as it was and nothing is reported.
    QTest::newRow("text of another type, that type picked")
        << 1 << "Loop/Stop" << left << 3 << 1 << -1 << "Loop/Stop";
    QTest::newRow("right button") << 0 << "" << int(Qt::RightButton) << 2 << -1 << -1
                                  << "Play/Stop";
}

void TestAudioPlayTypeSelectButton::clickMarksAndReports()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(int, mouseButton);
    QFETCH(int, pick);
    QFETCH(int, marked);
    QFETCH(int, reported);
    QFETCH(QString, shown);
    AudioPlayTypeSelectButton button(nullptr);
    button.resize(120, 32);
    button.setCurrentIndex(index);
    // The text goes in after the index, so it replaces the text the index gave while the index
    // stays as set.
    if (!text.isEmpty())
        button.setCurrentText(text);
    // The spy starts after the setup, so only the click can add a report.
    QSignalSpy changed(&button, &AudioPlayTypeSelectButton::audioPlayTypeChanged);
    MenuAnswer answer(pick);
    QTest::mouseClick(&button, Qt::MouseButton(mouseButton));

    // A right click opens no menu, so nothing is recorded and no entry is marked.
    QCOMPARE(answer.shown.size(), marked < 0 ? 0 : 1);
    if (marked >= 0) {
        QCOMPARE(answer.shown.first().texts,
                 (QStringList{"Play/Stop", "Play/Overlap", "Play/Replay", "Loop/Stop"}));
        QCOMPARE(answer.shown.first().marked, marked);
    }
    QCOMPARE(changed.size(), reported < 0 ? 0 : 1);
    if (reported >= 0) {
        // The signal carries the picked index, and the button takes it as its current one.
        QCOMPARE(changed.first().first().toInt(), reported);
        QCOMPARE(button.currentIndex(), reported);
    }
    // After a report the text is the picked entry's, e.g. pick 2 shows Play/Replay; otherwise the
    // text from the setup remains.
    QCOMPARE(button.text(), shown);
}

// Unlike the output button, the menu opens no wider than the button needs.
void TestAudioPlayTypeSelectButton::menuTakesTheButtonsWidth()
{
    AudioPlayTypeSelectButton button(nullptr);
    button.resize(200, 32);
    MenuAnswer answer;
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(answer.shown.size(), 1);
    QVERIFY(answer.shown.first().width >= 200);
    // Below 264 pixels means the menu was not widened to the 200 + 64 that the output button's
    // menu reaches at least.
    QVERIFY(answer.shown.first().width < 200 + 64);
}

QTEST_MAIN(TestAudioPlayTypeSelectButton)
#include "tst_audioplaytypeselectbutton.moc"
