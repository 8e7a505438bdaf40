// The slot-kind tabs: what a click or a selection by kind announces, which
// tab shows as selected, and the L6202L tab size and arrows.
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "OVCommon/src/language/languageutilities.h"
#include "widgets/ovcontrollerbutton.h"
#include "widgets/ovcontrollerselectioninterface.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

namespace {

// Positions in m_tabs, in the order the labels are checked in startsWithNoTabSelected.
enum Tab { Keypad, InfoBoard, SecondaryScreen, Knob };

// One flag per tab, in m_tabs order, telling whether it wears the selected style.
QList<bool> selectedStyles(const QList<OVControllerButton *> &tabs)
{
    QList<bool> styles;
    for (const OVControllerButton *tab : tabs)
        styles << tab->isOnClickStyles();
    return styles;
}

// The first argument of each emission, in order.
QStringList announced(const QSignalSpy &spy)
{
    return TestSupport::firstArguments(spy);
}

} // namespace

// init saves a device model and then builds a fresh bar, and cleanup deletes it; the L6202L slot
// saves another model and builds again, because the model saved before build decides the tabs'
// size.
class TestOVControllerSelectionInterface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsWithNoTabSelected();
    void clicksAnnounceTheSlotKind();
    void selectingByKind_data();
    void selectingByKind();
    void unselectedTabShowsTheBarBehind();
    void l6202LTabsAreLargeWithArrows();

private:
    void build();

    // The bar is the parent of the selector, so resetting m_bar also deletes the selector and the
    // tabs that m_selector and m_tabs point to.
    std::unique_ptr<QWidget> m_bar;
    OVControllerSelectionInterface *m_selector = nullptr;
    QList<OVControllerButton *> m_tabs;
};

void TestOVControllerSelectionInterface::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities::instance(nullptr)->initLanguage("Common");
    // English texts, so the tab labels compare against fixed strings.
    LanguageUtilities::instance(nullptr)->setLanguageString("en");
}

void TestOVControllerSelectionInterface::init()
{
    Utilities::saveCurrentDevice("TamblinDidaVur");
    build();
}

void TestOVControllerSelectionInterface::cleanup()
{
    m_bar.reset();
}

void TestOVControllerSelectionInterface::build()
{
    // A second build in one test replaces and deletes the bar made in init.
    m_bar = std::make_unique<QWidget>();
    // As the search bar styles it: its buttons have a background of their own.
    m_bar->setStyleSheet("QWidget { background-color: #123456; }"
                         "QPushButton { background-color: rgb(59, 59, 59); }");
    m_selector = new OVControllerSelectionInterface(m_bar.get());
    auto *layout = new QVBoxLayout(m_bar.get());
    layout->addWidget(m_selector);
    m_bar->resize(300, 80);
    m_bar->show();
    // Grabs and clicks below need a bar that is shown on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
    m_tabs = m_selector->findChildren<OVControllerButton *>();
    QCOMPARE(m_tabs.size(), 4);
}

void TestOVControllerSelectionInterface::startsWithNoTabSelected()
{
    // Keypad is the current kind from the start, yet no tab wears the selected style.
    QCOMPARE(m_selector->getCurrentController(), QString("Keypad"));
    QCOMPARE(selectedStyles(m_tabs), QList<bool>({false, false, false, false}));
    QStringList texts;
    for (const OVControllerButton *tab : m_tabs) {
        texts << tab->displayText();
        QVERIFY(tab->styleSheet().isEmpty());
        // Height 25 with this model; the L6202L tabs are 50.
        QCOMPARE(tab->height(), 25);
    }
    QCOMPARE(texts, QStringList({"Keypad", "Info board", "Secondary Screen", "Knob"}));
}

void TestOVControllerSelectionInterface::clicksAnnounceTheSlotKind()
{
    QSignalSpy spy(m_selector, &OVControllerSelectionInterface::sigControllerChanged);
    QTest::mouseClick(m_tabs[InfoBoard], Qt::LeftButton);
    // The tab labelled "Info board" announces the kind "Information": labels and kinds differ.
    QCOMPARE(announced(spy), QStringList{"Information"});
    QCOMPARE(m_selector->getCurrentController(), QString("Information"));
    QCOMPARE(selectedStyles(m_tabs), QList<bool>({false, true, false, false}));

    // The selected tab again: nothing.
    QTest::mouseClick(m_tabs[InfoBoard], Qt::LeftButton);
    QCOMPARE(spy.size(), 1);

    QTest::mouseClick(m_tabs[SecondaryScreen], Qt::LeftButton);
    QCOMPARE(m_selector->getCurrentController(), QString("SecondaryScreen"));
    QTest::mouseClick(m_tabs[InfoBoard], Qt::LeftButton);
    QCOMPARE(announced(spy), QStringList({"Information", "SecondaryScreen", "Information"}));
    // After the round trip only the Info board tab is styled as selected.
    QCOMPARE(selectedStyles(m_tabs), QList<bool>({false, true, false, false}));
}

void TestOVControllerSelectionInterface::selectingByKind_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("announced");
    QTest::addColumn<QString>("current");
    // Unlike a click, choosing the selected kind by call announces it again.
    QTest::newRow("the selected kind announces again")
        << "Knob" << "Knob" << QStringList{"Knob", "Knob"} << "Knob";
    QTest::newRow("another kind moves the selection")
        << "Knob" << "Keypad" << QStringList{"Knob", "Keypad"} << "Keypad";
    // A name that is not exactly a kind, whether a widget name, a tab label or a kind in other
    // case, changes nothing and announces nothing.
    QTest::newRow("btn is no tab") << "Information" << "btn" << QStringList{"Information"}
                                   << "Information";
    QTest::newRow("a tab's label is no kind")
        << "Information" << "InfoBoard" << QStringList{"Information"} << "Information";
    QTest::newRow("kinds are case-sensitive")
        << "Information" << "knob" << QStringList{"Information"} << "Information";
}

void TestOVControllerSelectionInterface::selectingByKind()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QStringList, announced);
    QFETCH(QString, current);
    // A hidden tab can be selected all the same.
    m_selector->setKnobControllerHidden(true);
    QSignalSpy spy(m_selector, &OVControllerSelectionInterface::sigControllerChanged);
    m_selector->setCurrentController(first);
    m_selector->setCurrentController(second);
    QCOMPARE(::announced(spy), announced);
    QCOMPARE(m_selector->getCurrentController(), current);
    // Selecting never clears the hidden flag.
    QVERIFY(m_selector->isKnobControllerHidden());
}

void TestOVControllerSelectionInterface::unselectedTabShowsTheBarBehind()
{
    m_selector->setCurrentController("Keypad");
    const QImage bar = m_bar->grab().toImage();
    const auto leftOf = [this, &bar](OVControllerButton *tab) {
        return QColor(bar.pixel(tab->mapTo(m_bar.get(), QPoint(6, tab->height() / 2))));
    };
    // The selected Keypad tab draws its own grey, 55,55,55, not the bar's button colour 59,59,59,
    // while the unselected Knob tab lets the bar's #123456 show through.
    QCOMPARE(leftOf(m_tabs[Keypad]), QColor(55, 55, 55));
    QCOMPARE(leftOf(m_tabs[Knob]), QColor("#123456"));
}

void TestOVControllerSelectionInterface::l6202LTabsAreLargeWithArrows()
{
    Utilities::saveCurrentDevice("L6202L");
    // Rebuilt so the new model takes effect; the bar made in init is deleted.
    build();
    m_selector->setCurrentController("Knob");
    for (const OVControllerButton *tab : m_tabs)
        QCOMPARE(tab->size(), QSize(65, 50));
    // The 16 x 16 arrow sits 2 pixels from the right edge, centred in height.
    // Its point (5, 3) is on the right arrow only.
    const QPoint onRightArrowOnly(65 - 16 - 2 + 5, (50 - 16) / 2 + 3);
    const QColor arrow("#969696");
    QCOMPARE(QColor(m_tabs[Keypad]->grab().toImage().pixel(onRightArrowOnly)), arrow);
    QVERIFY(QColor(m_tabs[Knob]->grab().toImage().pixel(onRightArrowOnly)) != arrow);
    const QPoint onBoth(65 - 16 - 2 + 7, (50 - 16) / 2 + 7);
    QCOMPARE(QColor(m_tabs[Knob]->grab().toImage().pixel(onBoth)), arrow);
}

QTEST_MAIN(TestOVControllerSelectionInterface)
#include "tst_ovcontrollerselectioninterface.moc"
