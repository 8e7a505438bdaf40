// The title style popup: the families it offers, the colour it takes from
// the dialog, what its controls show and report through its slots, and
// what filling them reports.
#include <QCheckBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "OVCommon/src/language/languageutilities.h"
#include "actioneditors/fontfamilyselectbutton.h"
#include "actioneditors/fontstylewidget.h"
#include "actioneditors/ovspinbox.h"
#include "core/ovcoreconfiguration.h"
#include "menuanswer.h"
#include "testsupport.h"

// Qt Test runs each private slot as a test in the order declared. A slot ending in _data only
// fills the table for the slot of the same name, which then runs once per row. initTestCase runs
// once before all of them, and cleanup runs after each test.
class TestFontStyleWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void familyControlListsOnlyTheBuiltInFamilies();
    void colourFromTheDialog_data();
    void colourFromTheDialog();
    void controlsShowWhatTheyAreGiven();
    void fillingReportsTheShownChanges_data();
    void fillingReportsTheShownChanges();
    void slotsAreListedInOrder();
    void controlsReportThroughTheirSlots_data();
    void controlsReportThroughTheirSlots();
    void positionSlotWithoutAButtonReportsTheBottom();
};

namespace {

// A check state as the number the tables hold.
QVariant comparable(const QVariant &value)
{
    // A QSignalSpy keeps a Qt::CheckState argument as that enum type, while the tables hold
    // int(Qt::CheckState). Turning the enum into int puts both sides of the comparison in the same
    // type. Every other value is returned unchanged.
    if (value.metaType() == QMetaType::fromType<Qt::CheckState>())
        return int(value.value<Qt::CheckState>());
    return value;
}

} // namespace

void TestFontStyleWidget::initTestCase()
{
    // The language is set before any popup is built, because the tests compare translated texts:
    // the tooltip "Center" and the "SelectColor" dialog title. initExternalFont fills the list
    // that familyControlListsOnlyTheBuiltInFamilies compares against getExternalFonts.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
    FontFamilySelectButton::initExternalFont();
}

void TestFontStyleWidget::cleanup()
{
    // colourFromTheDialog installs a lambda that captures its locals by reference. Clearing the
    // chooser after every test keeps a later popup from calling a lambda whose locals are gone.
    FontStyleWidget::setColourChooserForTesting({});
}

void TestFontStyleWidget::familyControlListsOnlyTheBuiltInFamilies()
{
    FontStyleWidget popup(nullptr);
    auto *family = popup.findChild<FontFamilySelectButton *>();
    QVERIFY(family);
    MenuAnswer answer;
    // answer is created before refreshMenuBar. The test then expects exactly one entry in
    // answer.shown.
    family->refreshMenuBar();
    QCOMPARE(answer.shown.size(), 1);
    QStringList registered;
    // Only the second member of each pair from getExternalFonts is compared. QStringList equality
    // also checks order, so the menu must list the families in the same order.
    for (const auto &font : FontFamilySelectButton::getExternalFonts())
        registered.append(font.second);
    QCOMPARE(answer.shown.first().texts, registered);
}

void TestFontStyleWidget::colourFromTheDialog_data()
{
    QTest::addColumn<QColor>("answer");
    QTest::newRow("chosen") << QColor(12, 200, 34);
    QTest::newRow("cancelled") << QColor();
}

void TestFontStyleWidget::colourFromTheDialog()
{
    QFETCH(QColor, answer);
    QColor offered;
    QString title;
    // The popup calls this chooser in place of a real dialog. The lambda records the colour and
    // title it was given and returns the row's answer. In the "cancelled" row that answer is a
    // default QColor, which is invalid.
    FontStyleWidget::setColourChooserForTesting(
        [&](const QColor &initial, const QString &dialogTitle) {
            offered = initial;
            title = dialogTitle;
            return answer;
        });
    FontStyleWidget popup(nullptr);
    auto *button = popup.findChild<QPushButton *>("colourButton");
    const QString sheetBefore = button->styleSheet();
    QSignalSpy chosen(&popup, &FontStyleWidget::sendFontColor);
    button->click();

    // The colour offered is the white the popup starts with, so nothing has changed the colour
    // before the click.
    QCOMPARE(offered, QColor(Qt::white));
    QCOMPARE(title, LanguageUtilities::instance(nullptr)->getTranslation("SelectColor", "", ""));
    QVERIFY(!title.isEmpty());
    QVERIFY(popup.isVisible()); // shown again after the dialog
    // A cancelled pick must emit nothing and leave the button's style sheet exactly as it was.
    if (!answer.isValid()) {
        QCOMPARE(chosen.size(), 0);
        QCOMPARE(button->styleSheet(), sheetBefore);
        return;
    }
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().value<QColor>(), answer);
    // The same look as before the pick, in the new colour.
    QVERIFY(sheetBefore.contains("rgb(255, 255, 255)"));
    // sheetBefore is const, so it is copied before replace, which edits in place. For QColor(12,
    // 200, 34), every "rgb(255, 255, 255)" becomes "rgb(12, 200, 34)".
    QCOMPARE(button->styleSheet(),
             QString(sheetBefore).replace("rgb(255, 255, 255)", "rgb(12, 200, 34)"));
}

void TestFontStyleWidget::controlsShowWhatTheyAreGiven()
{
    FontStyleWidget popup(nullptr);
    // The arguments are: hide box Checked, middle position, family text, size 50, bold on, italic
    // off, underline on, and an invalid colour.
    popup.initControlState(Qt::Checked, FontStyleWidget::kMiddle, "Nothing Like It", 50, true,
                           false, true, QColor());
    QVERIFY(popup.findChild<QCheckBox *>("hideTitleCheckBox")->isChecked());
    QVERIFY(popup.findChild<QPushButton *>("middlePositionButton")->isChecked());
    QCOMPARE(popup.findChild<FontFamilySelectButton *>()->text(), QString("Nothing Like It"));
    // A size of 50 is shown as 42, the top of the 6..42 range.
    QCOMPARE(popup.findChild<OVSpinBox *>()->value(), 42);
    QVERIFY(popup.findChild<QPushButton *>("boldButton")->isChecked());
    QVERIFY(!popup.findChild<QPushButton *>("italicButton")->isChecked());
    // An invalid colour keeps the white the popup started with.
    QVERIFY(popup.findChild<QPushButton *>("colourButton")->styleSheet().contains("rgb(255, 255, 255)"));
    // Each of the six buttons needs both an icon and a tooltip. QVERIFY2 names the button that
    // fails.
    for (const char *name : {"bottomPositionButton", "middlePositionButton", "topPositionButton",
                             "boldButton", "italicButton", "underlineButton"}) {
        auto *button = popup.findChild<QPushButton *>(name);
        QVERIFY2(!button->icon().isNull() && !button->toolTip().isEmpty(), name);
    }
    QCOMPARE(popup.findChild<QPushButton *>("middlePositionButton")->toolTip(), QString("Center"));
}

// A fill after an earlier one: the hide-title box and the size box report
// what changes in them, and a size outside 6..42 is reported clamped even
// when the box already showed the clamped value.
void TestFontStyleWidget::fillingReportsTheShownChanges_data()
{
    QTest::addColumn<bool>("hiddenBefore");
    QTest::addColumn<int>("sizeBefore");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<int>("size");
    // Each list holds the first argument of every emission, in order. An empty list means the
    // signal must not be emitted at all.
    QTest::addColumn<QList<int>>("hideReports"); // Qt::CheckState values
    QTest::addColumn<QList<int>>("sizeReports");
    QTest::newRow("title now hidden") << false << 16 << true << 16 << QList<int>{Qt::Checked}
                                      << QList<int>{};
    QTest::newRow("title now shown") << true << 16 << false << 16 << QList<int>{Qt::Unchecked}
                                     << QList<int>{};
    QTest::newRow("nothing changes") << true << 20 << true << 20 << QList<int>{} << QList<int>{};
    QTest::newRow("new size") << false << 16 << false << 30 << QList<int>{} << QList<int>{30};
    // Starting from 16, a size of 50 is clamped, shown as 42 and reported as 42 once.
    QTest::newRow("50 clamped") << false << 16 << false << 50 << QList<int>{} << QList<int>{42};
    // The box already shows 42, yet 50 is still reported as 42. The report does not depend on the
    // box's value changing.
    QTest::newRow("50 with 42 shown") << false << 42 << false << 50 << QList<int>{}
                                      << QList<int>{42};
    QTest::newRow("3 clamped") << false << 16 << false << 3 << QList<int>{} << QList<int>{6};
    // Unlike the row above, 42 is inside the range and equals what is shown, so nothing is
    // reported.
    QTest::newRow("42 with 42 shown") << false << 42 << false << 42 << QList<int>{}
                                      << QList<int>{};
}

void TestFontStyleWidget::fillingReportsTheShownChanges()
{
    QFETCH(bool, hiddenBefore);
    QFETCH(int, sizeBefore);
    QFETCH(bool, hidden);
    QFETCH(int, size);
    QFETCH(QList<int>, hideReports);
    QFETCH(QList<int>, sizeReports);
    const auto state = [](bool hide) { return hide ? Qt::Checked : Qt::Unchecked; };
    FontStyleWidget popup(nullptr);
    // The first fill sets the starting state before any spy is attached, so its own reports are
    // not counted.
    popup.initControlState(state(hiddenBefore), FontStyleWidget::kBottom, "DejaVu Sans",
                           sizeBefore, false, false, false, Qt::white);
    QSignalSpy hideSpy(&popup, &FontStyleWidget::sendIsShowTitle);
    QSignalSpy sizeSpy(&popup, &FontStyleWidget::sendFontSize);
    // The second fill moves the position from kBottom to kTop, yet no sendFontPosition is
    // expected. During a fill only the hide box and the size box report.
    QSignalSpy others(&popup, &FontStyleWidget::sendFontPosition);

    popup.initControlState(state(hidden), FontStyleWidget::kTop, "DejaVu Serif", size, true,
                           true, true, Qt::red);
    QList<int> hideSent;
    // std::as_const keeps the range-for from detaching the spy's list.
    for (const QList<QVariant> &call : std::as_const(hideSpy))
        hideSent << int(call.first().value<Qt::CheckState>());
    QList<int> sizeSent;
    for (const QList<QVariant> &call : std::as_const(sizeSpy))
        sizeSent << call.first().toInt();
    QCOMPARE(hideSent, hideReports);
    QCOMPARE(sizeSent, sizeReports);
    QCOMPARE(others.size(), 0);
    // Whatever was reported, the box ends within range: 3 shows as 6, 50 shows as 42, and 30 shows
    // as 30.
    QCOMPARE(popup.findChild<OVSpinBox *>()->value(), qBound(6, size, 42));
}

void TestFontStyleWidget::slotsAreListedInOrder()
{
    const QMetaObject &meta = FontStyleWidget::staticMetaObject;
    QStringList slotNames;
    // methodOffset skips the methods inherited from the base classes. Filtering on Slot drops the
    // signals. moc lists methods in declaration order, so the comparison fixes both the names and
    // their order.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Slot)
            slotNames << QString::fromLatin1(meta.method(i).methodSignature());
    }
    QCOMPARE(slotNames, (QStringList{"clickedNoShowTitle(int)", "clickedFontPositionButton()",
                                     "changedFontFamily(QString)", "changedFontSize(int)",
                                     "clickedBoldButton()", "clickedItalicButton()",
                                     "clickedUnderLineButton()", "changedFontColor()"}));
}

void TestFontStyleWidget::controlsReportThroughTheirSlots_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("uses");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariantList>("reports");
    QTest::addColumn<bool>("selected"); // the control's look afterwards

    // uses is how often the control is operated. reports holds the first argument of each emission
    // the test expects. The numbers are compared exactly as the signal carries them.
    QTest::newRow("hide title") << "hideTitleCheckBox" << 1
                                << QByteArray(SIGNAL(sendIsShowTitle(Qt::CheckState)))
                                << QVariantList{int(Qt::Checked)} << true;
    // Clicking a position button that is already selected reports again and leaves it selected.
    QTest::newRow("centre, twice") << "middlePositionButton" << 2
                                   << QByteArray(SIGNAL(sendFontPosition(int)))
                                   << QVariantList{132, 132} << true;
    QTest::newRow("top") << "topPositionButton" << 1 << QByteArray(SIGNAL(sendFontPosition(int)))
                         << QVariantList{36} << true;
    QTest::newRow("bottom") << "bottomPositionButton" << 1
                            << QByteArray(SIGNAL(sendFontPosition(int))) << QVariantList{68} << true;
    // Each click flips the state: three clicks report true, false, true and leave the button
    // checked. Two italic clicks end unchecked.
    QTest::newRow("bold, three times") << "boldButton" << 3
                                       << QByteArray(SIGNAL(sendFontBoldState(bool)))
                                       << QVariantList{true, false, true} << true;
    QTest::newRow("italic, twice") << "italicButton" << 2
                                   << QByteArray(SIGNAL(sendFontItalicState(bool)))
                                   << QVariantList{true, false} << false;
    QTest::newRow("underline") << "underlineButton" << 1
                               << QByteArray(SIGNAL(sendFontUnderLineState(bool)))
                               << QVariantList{true} << true;
    // "family" and "size" are not object names. The loop below drives those two controls through
    // their own widgets.
    QTest::newRow("family") << "family" << 1 << QByteArray(SIGNAL(sendFontFamily(QString)))
                            << QVariantList{"DejaVu Serif"} << true;
    QTest::newRow("size") << "size" << 1 << QByteArray(SIGNAL(sendFontSize(int)))
                          << QVariantList{20} << true;
    QTest::newRow("colour") << "colourButton" << 1 << QByteArray(SIGNAL(sendFontColor(QColor)))
                            << QVariantList{QColor(12, 200, 34)} << true;
}

// What the user does to each control reaches the popup's slot for it,
// which raises the popup's signal and leaves the control looking so.
void TestFontStyleWidget::controlsReportThroughTheirSlots()
{
    QFETCH(QString, control);
    QFETCH(int, uses);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, reports);
    QFETCH(bool, selected);
    // A fixed answer lets the colour row report without a dialog.
    FontStyleWidget::setColourChooserForTesting(
        [](const QColor &, const QString &) { return QColor(12, 200, 34); });
    FontStyleWidget popup(nullptr);
    // SIGNAL() yields the prefixed signature string that this QSignalSpy constructor expects.
    QSignalSpy spy(&popup, signal.constData());

    for (int use = 0; use < uses; ++use) {
        // Emitting the family button's own signal stands in for a menu pick. Setting the spin box
        // to 20 changes its value, which reports 20.
        if (control == "family")
            emit popup.findChild<FontFamilySelectButton *>()->selectFontFamily("DejaVu Serif");
        else if (control == "size")
            popup.findChild<OVSpinBox *>()->setValue(20);
        else
            popup.findChild<QAbstractButton *>(control)->click();
    }

    QVariantList sent;
    for (const QList<QVariant> &call : std::as_const(spy))
        sent << comparable(call.first());
    QCOMPARE(sent, reports);
    // For "family" and "size" no button has that object name, so button is null and the check is
    // skipped. Buttons that cannot be checked are skipped as well.
    if (auto *button = popup.findChild<QAbstractButton *>(control); button && button->isCheckable())
        QCOMPARE(button->isChecked(), selected);
    if (control.endsWith("PositionButton")) {
        // The position buttons exclude one another: only the clicked one may end checked.
        for (QPushButton *other : popup.findChildren<QPushButton *>(QRegularExpression("PositionButton$")))
            QCOMPARE(other->isChecked(), other->objectName() == control);
    }
}

// Called by anything but a position button, the slot reports the bottom and
// marks nothing.
void TestFontStyleWidget::positionSlotWithoutAButtonReportsTheBottom()
{
    FontStyleWidget popup(nullptr);
    // After this call the top button is checked. The slot call below must leave it that way.
    popup.changedTopCenterStytle();
    QSignalSpy spy(&popup, &FontStyleWidget::sendFontPosition);

    // invokeMethod calls the slot directly rather than through a click, so inside the slot
    // sender() is null. It returns false if no slot has that name.
    QVERIFY(QMetaObject::invokeMethod(&popup, "clickedFontPositionButton"));

    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().first().toInt(), FontStyleWidget::kBottom);
    QVERIFY(popup.findChild<QPushButton *>("topPositionButton")->isChecked());
}

// QTEST_MAIN creates the application and runs the test slots. The .moc include is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestFontStyleWidget)
#include "tst_fontstylewidget.moc"
