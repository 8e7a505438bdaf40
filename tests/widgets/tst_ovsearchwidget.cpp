// The search bar: typing into signals, the clear button, clearing by call,
// the slot-kind tabs per device model, the bar without tabs as the icon
// library uses it, and its background per edition.
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "OVCommon/src/language/languageutilities.h"
#include "widgets/ovcontrollerselectioninterface.h"
#include "core/ovcoreconfiguration.h"
#include "widgets/ovsearchbox.h"
#include "widgets/ovsearchwidget.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

namespace {

// Which tabs show: keypad, information, secondary screen, knob.
using Tabs = QList<bool>;

// Flags in the order keypad, information, secondary screen, knob, true where the tab is not
// hidden.
Tabs visibleTabs(const OVControllerSelectionInterface *selector)
{
    return {!selector->isKeypadControllerHidden(), !selector->isInformationControllerHidden(),
            !selector->isSecondaryScreenControllerHidden(), !selector->isKnobControllerHidden()};
}

using TestSupport::firstArguments;

} // namespace

// Each test gets a bar built by init for a keypad-only model, with three spies on its signals;
// cleanup deletes them and clears any build-id override.
class TestOVSearchWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typingSearchesAndShowsTheClearButton();
    void clearButtonCancelsOnce();
    void clearButtonFollowsTextChangedWhileHidden();
    void clearSearchInputCancelsOnce_data();
    void clearSearchInputCancelsOnce();
    void deviceModelChoosesTheTabs_data();
    void deviceModelChoosesTheTabs();
    void unknownModelChangesNothing();
    void searchWorksWithoutTheTabs();
    void backgroundFollowsTheEdition_data();
    void backgroundFollowsTheEdition();

private:
    void build();

    std::unique_ptr<OVSearchWidget> m_bar;
    OVSearchBox *m_box = nullptr;
    QPushButton *m_clear = nullptr;
    OVControllerSelectionInterface *m_selector = nullptr;
    // Search texts, cancels and announced kinds, in that order; each spy watches one bar and is
    // made again with it.
    std::unique_ptr<QSignalSpy> m_searches;
    std::unique_ptr<QSignalSpy> m_cancels;
    std::unique_ptr<QSignalSpy> m_kinds;
};

void TestOVSearchWidget::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities::instance(nullptr)->initLanguage("Common");
    LanguageUtilities::instance(nullptr)->setLanguageString("en");
}

void TestOVSearchWidget::init()
{
    Utilities::saveCurrentDevice("TamblinDidaVur");
    build();
}

void TestOVSearchWidget::cleanup()
{
    m_searches.reset();
    m_cancels.reset();
    m_kinds.reset();
    m_bar.reset();
    // Cleared so the next test builds with the default edition.
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
}

void TestOVSearchWidget::build()
{
    // The spies watch the old bar, so they go first, and the fresh ones start empty.
    m_searches.reset();
    m_cancels.reset();
    m_kinds.reset();
    m_bar = std::make_unique<OVSearchWidget>();
    m_bar->resize(260, 90);
    m_bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
    m_box = m_bar->findChild<OVSearchBox *>();
    m_selector = m_bar->findChild<OVControllerSelectionInterface *>();
    QVERIFY(m_box && m_selector);
    // The box's clear button is found as its QPushButton child.
    m_clear = m_box->findChild<QPushButton *>();
    QVERIFY(m_clear);
    m_searches =
        std::make_unique<QSignalSpy>(m_bar.get(), &OVSearchWidget::sigSearchContentChanged);
    m_cancels = std::make_unique<QSignalSpy>(m_bar.get(), &OVSearchWidget::sigCancelSearch);
    m_kinds = std::make_unique<QSignalSpy>(m_bar.get(), &OVSearchWidget::sigControllerChanged);
}

void TestOVSearchWidget::typingSearchesAndShowsTheClearButton()
{
    QCOMPARE(m_box->placeholderText(), QString("Search"));
    QVERIFY(!m_clear->isVisible());

    QTest::keyClick(m_box, Qt::Key_A);
    QVERIFY(m_clear->isVisible());
    QCOMPARE(firstArguments(*m_searches), QStringList{"a"});
    QCOMPARE(m_cancels->size(), 0);
    QTest::keyClick(m_box, Qt::Key_B);
    QCOMPARE(firstArguments(*m_searches), QStringList({"a", "ab"}));

    // The first backspace searches "a" again; the second empties the box, which cancels instead of
    // searching for an empty text and hides the clear button.
    QTest::keyClick(m_box, Qt::Key_Backspace);
    QTest::keyClick(m_box, Qt::Key_Backspace);
    QVERIFY(!m_clear->isVisible());
    QCOMPARE(firstArguments(*m_searches), QStringList({"a", "ab", "a"}));
    QCOMPARE(m_cancels->size(), 1);
}

void TestOVSearchWidget::clearButtonCancelsOnce()
{
    QTest::keyClicks(m_box, "web");
    QTest::mouseClick(m_clear, Qt::LeftButton);
    QVERIFY(m_box->text().isEmpty());
    QVERIFY(!m_clear->isVisible());
    QCOMPARE(m_cancels->size(), 1);
}

// The icon library's bar is cleared while its window is closed.
void TestOVSearchWidget::clearButtonFollowsTextChangedWhileHidden()
{
    // While hidden, a text set and then cleared by call leaves the clear button hidden once the
    // bar is shown again.
    m_bar->hide();
    m_box->setText("web");
    m_bar->clearSearchInput();
    m_bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
    QVERIFY(!m_clear->isVisible());

    m_bar->hide();
    m_box->setText("web");
    m_bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
    // A text set while hidden shows the clear button once the bar is shown, so the button follows
    // text changes made while the bar is hidden.
    QVERIFY(m_clear->isVisible());
}

void TestOVSearchWidget::clearSearchInputCancelsOnce_data()
{
    QTest::addColumn<QString>("typed");
    // Clearing an empty box still cancels once.
    QTest::newRow("empty box") << QString();
    QTest::newRow("box with text") << "web";
}

void TestOVSearchWidget::clearSearchInputCancelsOnce()
{
    QFETCH(QString, typed);
    QTest::keyClicks(m_box, typed);
    m_bar->clearSearchInput();
    QVERIFY(m_box->text().isEmpty());
    QCOMPARE(m_cancels->size(), 1);
}

void TestOVSearchWidget::deviceModelChoosesTheTabs_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<Tabs>("tabs");
    QTest::addColumn<QString>("selected");
    // Each model gives which tabs show and the kind made current; Orvane[Q58] has no keypad tab,
    // so SecondaryScreen is chosen.
    QTest::newRow("keypad only") << "TamblinDidaVur" << Tabs{true, false, false, false} << "Keypad";
    QTest::newRow("KEBA: keypad only") << "KEBA" << Tabs{true, false, false, false} << "Keypad";
    QTest::newRow("ZP6IN2: keypad only") << "ZP6IN2" << Tabs{true, false, false, false}
                                         << "Keypad";
    QTest::newRow("information area") << "Orvane[Q51S]" << Tabs{true, true, false, false}
                                      << "Keypad";
    QTest::newRow("knobs") << "Hesk-YV2" << Tabs{true, false, false, true} << "Keypad";
    QTest::newRow("secondary screen only") << "Orvane[Q58]" << Tabs{false, false, true, false}
                                           << "SecondaryScreen";
    QTest::newRow("L6202L") << "L6202L" << Tabs{true, false, true, true} << "Keypad";
}

void TestOVSearchWidget::deviceModelChoosesTheTabs()
{
    QFETCH(QString, model);
    QFETCH(Tabs, tabs);
    QFETCH(QString, selected);
    // Each model change announces the current kind, even when the model is unchanged.
    m_bar->onCurrentDeviceChanged(model);
    QCOMPARE(visibleTabs(m_selector), tabs);
    QCOMPARE(m_bar->getCurrentController(), selected);
    QCOMPARE(firstArguments(*m_kinds), QStringList{selected});
    // The same model again announces the kind again.
    m_bar->onCurrentDeviceChanged(model);
    QCOMPARE(firstArguments(*m_kinds), QStringList({selected, selected}));
}

void TestOVSearchWidget::unknownModelChangesNothing()
{
    m_bar->onCurrentDeviceChanged("Orvane[Q51S]");
    m_selector->setCurrentController("Information");
    // Only the three calls below are counted.
    m_kinds->clear();
    for (const QString &model : {QString("UnknownDevice"), QString("orvane[q58]"), QString()})
        m_bar->onCurrentDeviceChanged(model);
    QCOMPARE(visibleTabs(m_selector), Tabs({true, true, false, false}));
    QCOMPARE(m_bar->getCurrentController(), QString("Information"));
    QCOMPARE(m_kinds->size(), 0);
}

void TestOVSearchWidget::searchWorksWithoutTheTabs()
{
    m_bar->setControllerInterfaceHidden(true);
    m_bar->setFixedHeight(50);
    // Hiding the tabs leaves typing, searching and cancelling working, and no kind is announced.
    QVERIFY(!m_selector->isVisible());
    QTest::keyClicks(m_box, "cat");
    QCOMPARE(firstArguments(*m_searches), QStringList({"c", "ca", "cat"}));
    m_bar->clearSearchInput();
    QCOMPARE(m_cancels->size(), 1);
    QCOMPARE(m_kinds->size(), 0);

    m_bar->setControllerHidden("Knob", true);
    // Only "Knob" is a kind; "btn" hides nothing.
    m_bar->setControllerHidden("btn", true);
    QCOMPARE(visibleTabs(m_selector), Tabs({true, true, true, false}));
}

void TestOVSearchWidget::backgroundFollowsTheEdition_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QColor>("background");
    // Each build id gives the bar's background; the box keeps 59,59,59 in every edition.
    QTest::newRow("Cadmira") << "Cadmira_Zizi" << QColor("#2C0332");
    QTest::newRow("KRAVON_DECK") << "KRAVON_DECK" << QColor("#323338");
    QTest::newRow("other edition") << "ORVANE" << QColor("#2D2D2D");
}

void TestOVSearchWidget::backgroundFollowsTheEdition()
{
    QFETCH(QString, buildId);
    QFETCH(QColor, background);
    // Set before build, because only a bar made afterwards reads it.
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    build();
    const QImage bar = m_bar->grab().toImage();
    // (5, 5) is on the bar outside the box; the second point is 3 pixels inside the box's top
    // edge, halfway across.
    QCOMPARE(QColor(bar.pixel(5, 5)), background);
    QCOMPARE(QColor(bar.pixel(m_box->geometry().center().x(), m_box->geometry().top() + 3)),
             QColor(59, 59, 59));
}

QTEST_MAIN(TestOVSearchWidget)
#include "tst_ovsearchwidget.moc"
