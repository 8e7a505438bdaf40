// Looks of a key slot: the style sheet of each slot kind, selected or not,
// the selection flag, and the hover look of the one model that has it.
#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QPointF>
#include <QTest>

#include <memory>

#include "keyslot/ovactioncanvaslabel.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

namespace {

// Builds the keypad sheet exactly as the slot writes it, spacing included, since sheets are
// compared as plain strings.
QString keypadSheet(const QString &rgb, int radius)
{
    return QStringLiteral("QLabel {    border-width: 3px;   border-style: solid;   "
                          "border-color: rgb(%1);   border-radius: %2px;   "
                          "background-color: rgb(35, 35, 35);}")
        .arg(rgb)
        .arg(radius);
}

// The background uses one value for all three channels; the radius is given in pixels.
QString knobSheet(int background, int radius)
{
    return QStringLiteral("QLabel { border: none; background-color: rgb(%1, %1, %1); "
                          "border-radius: %2px; }")
        .arg(background)
        .arg(radius);
}

// A marker sheet: if it is still in place after a call, that call set no sheet.
const QString kUntouched = QStringLiteral("QLabel { color: red; }");

void enter(OVActionCanvasLabel &slot)
{
    // sendEvent delivers the event at once, so the slot's enter handling runs without a shown
    // window.
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&slot, &event);
}

void leave(OVActionCanvasLabel &slot)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&slot, &event);
}

} // namespace

class TestKeySlotStyles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void styleOfEachKind_data();
    void styleOfEachKind();
    void unknownKindKeepsItsStyle();
    void selectionFlag();
    void hoverOnTheHoverModel_data();
    void hoverOnTheHoverModel();
    void noHoverOnOtherModels();

private:
    // A detached slot of `kind`, `width` pixels square, with a marker style.
    static std::unique_ptr<OVActionCanvasLabel> slotOf(const QString &kind, int width);
};

void TestKeySlotStyles::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
}

// Clears the saved device, so the device chosen by a hover test does not carry over to the next
// test.
void TestKeySlotStyles::cleanup() { Utilities::saveCurrentDevice(QString()); }

std::unique_ptr<OVActionCanvasLabel> TestKeySlotStyles::slotOf(const QString &kind, int width)
{
    auto slot = std::make_unique<OVActionCanvasLabel>(nullptr, nullptr);
    // The size is set before the kind because the radius in each sheet is derived from the width.
    slot->resize(width, width);
    slot->setController(kind);
    return slot;
}

void TestKeySlotStyles::styleOfEachKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("unselected");
    QTest::addColumn<QString>("selected");

    // The keypad radius is a quarter of the width: 76/4 = 19, and 79/4 = 19.75 is cut to 19. The
    // border is grey when unselected and blue when selected.
    QTest::newRow("keypad 76: radius a quarter")
        << "Keypad" << 76 << keypadSheet("71, 71, 71", 19) << keypadSheet("0, 120, 255", 19);
    QTest::newRow("keypad 79: remainder dropped")
        << "Keypad" << 79 << keypadSheet("71, 71, 71", 19) << keypadSheet("0, 120, 255", 19);
    // An information slot has no radius; only the background changes, 20 when unselected and 0
    // when selected.
    QTest::newRow("information")
        << "Information" << 100
        << "QLabel { border: none; background-color: rgb(20, 20, 20); }"
        << "QLabel { border: none; background-color: rgb(0, 0, 0); }";
    // Knob and button take half the width as radius: 112 gives 56, and odd 75 gives 37.
    QTest::newRow("knob: round") << "Knob" << 112 << knobSheet(20, 56) << knobSheet(0, 56);
    QTest::newRow("button: round, odd width")
        << "btn" << 75 << knobSheet(20, 37) << knobSheet(0, 37);
    const QString transparent("QLabel { border: none; background-color: transparent; }");
    // A secondary screen looks the same, transparent, whether selected or not.
    QTest::newRow("secondary screen") << "SecondaryScreen" << 200 << transparent << transparent;
}

void TestKeySlotStyles::styleOfEachKind()
{
    QFETCH(QString, kind);
    QFETCH(int, width);
    QFETCH(QString, unselected);
    QFETCH(QString, selected);
    auto slot = slotOf(kind, width);

    slot->changeStyles(true);
    QCOMPARE(slot->styleSheet(), selected);
    slot->changeStyles(false);
    QCOMPARE(slot->styleSheet(), unselected);
}

void TestKeySlotStyles::unknownKindKeepsItsStyle()
{
    // An unknown kind leaves the sheet alone, yet changeToClickStyles() still sets the selection
    // flag.
    auto slot = slotOf("Slider", 76);
    slot->setStyleSheet(kUntouched);
    slot->changeToClickStyles();
    QCOMPARE(slot->styleSheet(), kUntouched);
    QVERIFY(slot->isOnClickStyles());
}

void TestKeySlotStyles::selectionFlag()
{
    auto slot = slotOf("Keypad", 76);
    QVERIFY(!slot->isOnClickStyles());

    slot->changeStyles(true);
    QVERIFY2(!slot->isOnClickStyles(), "changeStyles leaves the flag alone");
    // Only changeToClickStyles() and changeToReleaseStyles() move the flag, and each also sets the
    // matching sheet.
    slot->changeToClickStyles();
    QVERIFY(slot->isOnClickStyles());
    QCOMPARE(slot->styleSheet(), keypadSheet("0, 120, 255", 19));
    slot->changeStyles(false);
    QVERIFY(slot->isOnClickStyles());
    slot->changeToReleaseStyles();
    QVERIFY(!slot->isOnClickStyles());
    QCOMPARE(slot->styleSheet(), keypadSheet("71, 71, 71", 19));
}

void TestKeySlotStyles::hoverOnTheHoverModel_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("left");

    // Hover sheets write colours without spaces after the commas, so they differ as strings from
    // the sheets above; at width 80 the knob radius is 40 and the key radius is 15.
    const QString knobHover("QLabel { border: 3px solid rgb(0,120,255); "
                            "background-color: rgb(0, 0, 0); border-radius: 40px; }");
    const QString keyHover = keypadSheet("0,120,255", 15);
    QTest::newRow("key") << "Keypad" << false << keyHover << keypadSheet("71,71,71", 15);
    // A selected key keeps its hover border on leave, while a selected knob falls back to the
    // unselected knob sheet; in both cases the flag is kept.
    QTest::newRow("selected key keeps its border") << "Keypad" << true << keyHover << keyHover;
    QTest::newRow("knob") << "Knob" << false << knobHover << knobSheet(20, 40);
    QTest::newRow("selected knob looks unselected")
        << "Knob" << true << knobHover << knobSheet(20, 40);
    QTest::newRow("button") << "btn" << false << keyHover << keypadSheet("71,71,71", 15);
    // An information slot gets no hover look, so the marker survives both enter and leave.
    QTest::newRow("information untouched") << "Information" << false << kUntouched << kUntouched;
}

void TestKeySlotStyles::hoverOnTheHoverModel()
{
    QFETCH(QString, kind);
    QFETCH(bool, selected);
    QFETCH(QString, entered);
    QFETCH(QString, left);
    // Chooses the device model whose slots react to hover; cleanup() clears it again.
    Utilities::saveCurrentDevice("L6202L");
    auto slot = slotOf(kind, 80);
    if (selected)
        slot->changeToClickStyles();
    // The marker is set after selection, so enter has to replace it with the hover sheet.
    slot->setStyleSheet(kUntouched);

    enter(*slot);
    QCOMPARE(slot->styleSheet(), entered);
    leave(*slot);
    QCOMPARE(slot->styleSheet(), left);
    QCOMPARE(slot->isOnClickStyles(), selected);
}

void TestKeySlotStyles::noHoverOnOtherModels()
{
    // With this device model, neither a key nor a knob changes its sheet on enter or leave.
    Utilities::saveCurrentDevice("Orvane[Q51V2]");
    for (const QString kind : {"Keypad", "Knob"}) {
        auto slot = slotOf(kind, 80);
        slot->setStyleSheet(kUntouched);
        enter(*slot);
        QCOMPARE(slot->styleSheet(), kUntouched);
        leave(*slot);
        QCOMPARE(slot->styleSheet(), kUntouched);
    }
}

QTEST_MAIN(TestKeySlotStyles)
#include "tst_keyslotstyles.moc"
