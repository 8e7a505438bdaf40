// The mouse-event editor: what its fields let through and report, which
// rows each panel shows, and which index a pick reports in each panel.
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "OVCommon/src/language/languageutilities.h"
#include "actioneditors/customselectbutton.h"
#include "actioneditors/mouseeventpluginwidget.h"
#include "core/ovcoreconfiguration.h"
#include "menuanswer.h"
#include "testsupport.h"

// Each private slot is a Qt Test test, and the helpers in the private section are not run as
// tests. Each _data slot feeds the table for the slot of the same name.
class TestMouseEventPluginWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void coordinateFields_data();
    void coordinateFields();
    void wheelField_data();
    void wheelField();
    void panelsShowTheirRows();
    void pickReportsTheIndexInTheShownList_data();
    void pickReportsTheIndexInTheShownList();
    void settersReportNothing();
    void rightClickOpensNoMenu();
    void currentCoordinateIsTranslated();

private:
    // Types `typed` at the end of the field; "<empty>" deletes all of it.
    static void type(QLineEdit *field, const QString &typed)
    {
        // The cursor goes to the end without selecting, so typed keys append to what is already
        // there.
        field->end(false);
        if (typed == "<empty>") {
            field->selectAll();
            // Backspace on a full selection deletes the whole text in one key event.
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            // keyClicks sends one key event per character, so the field judges each character on
            // its own.
            QTest::keyClicks(field, typed);
        }
    }

    template <typename T>
    static T *child(const MouseEventPluginWidget &editor, const char *name)
    {
        // The child is found by object name and is null if no child of type T has that name.
        return editor.findChild<T *>(QLatin1String(name));
    }
};

void TestMouseEventPluginWidget::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
}

// x starts as `before` with y at 120; `typed` goes to x key by key.
void TestMouseEventPluginWidget::coordinateFields_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed"); // "<empty>" selects all and deletes
    QTest::addColumn<QString>("shown");
    // An emptied x field reports -1, which is why -2 is used to mean "no report".
    QTest::addColumn<int>("reportedX"); // -2: nothing reported
    QTest::newRow("emptied") << "300" << "<empty>" << "" << -1;
    QTest::newRow("a single digit stands") << "" << "5" << "5" << 5;
    QTest::newRow("zero") << "" << "0" << "0" << 0;
    QTest::newRow("five digits") << "" << "99999" << "99999" << 99999;
    QTest::newRow("a sixth digit") << "12345" << "6" << "12345" << -2;
    // Once the field holds "0", a further digit is refused and the text stays "0".
    QTest::newRow("a digit after a leading zero") << "0" << "1" << "0" << -2;
    QTest::newRow("a minus sign") << "" << "-" << "" << -2;
    QTest::newRow("a letter") << "" << "a" << "" << -2;
}

void TestMouseEventPluginWidget::coordinateFields()
{
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, reportedX);
    MouseEventPluginWidget editor;
    auto *x = child<QLineEdit>(editor, "xCoordinateEdit");
    // The starting text is set before the spy exists, so any report it causes is not counted.
    x->setText(before);
    // y is fixed at 120 so the second argument of the report can be checked.
    editor.setYCoordinate(120);
    QSignalSpy changed(&editor, &MouseEventPluginWidget::sigCoordinateChanged);
    type(x, typed);
    QCOMPARE(x->text(), shown);
    if (reportedX == -2) {
        QCOMPARE(changed.size(), 0);
        return;
    }
    QVERIFY(!changed.isEmpty());
    // Each accepted key may report, as when "99999" is typed one digit at a time. Only the last
    // report is checked.
    QCOMPARE(changed.last().at(0).toInt(), reportedX);
    QCOMPARE(changed.last().at(1).toInt(), 120);
}

void TestMouseEventPluginWidget::wheelField_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("reported"); // -2000: nothing reported
    // An empty wheel field and a lone minus both report 0.
    QTest::newRow("emptied") << "5" << "<empty>" << "" << 0;
    QTest::newRow("a lone minus") << "" << "-" << "-" << 0;
    QTest::newRow("negative") << "" << "-120" << "-120" << -120;
    // "-120" takes no fourth digit: the text stays and nothing is reported.
    QTest::newRow("a fourth digit") << "-120" << "0" << "-120" << -2000;
    // Of "05", only the "0" is kept, and the report is 0.
    QTest::newRow("a leading zero") << "" << "05" << "0" << 0;
}

void TestMouseEventPluginWidget::wheelField()
{
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, reported);
    MouseEventPluginWidget editor;
    auto *wheel = child<QLineEdit>(editor, "wheelEdit");
    wheel->setText(before);
    QSignalSpy changed(&editor, &MouseEventPluginWidget::sigAmountOfWheelMovementChanged);
    type(wheel, typed);
    QCOMPARE(wheel->text(), shown);
    if (reported == -2000) {
        QCOMPARE(changed.size(), 0);
        return;
    }
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.last().first().toInt(), reported);
}

void TestMouseEventPluginWidget::panelsShowTheirRows()
{
    MouseEventPluginWidget editor;
    auto *buttons = child<CustomSelectButton>(editor, "mouseButtonSelect");
    auto *x = child<QLineEdit>(editor, "xCoordinateEdit");
    auto *wheel = child<QLineEdit>(editor, "wheelEdit");
    auto *events = child<CustomSelectButton>(editor, "mouseEventSelect");
    QVERIFY(buttons && x && wheel && events);
    // Nothing chosen yet, every row there.
    QCOMPARE(events->getDefaultItem(), QString());
    QCOMPARE(buttons->getDefaultItem(), QString());
    QVERIFY(x->isVisibleTo(&editor) && wheel->isVisibleTo(&editor));

    // Index 1 of the wheel panel's two rows selects "Horizontal Wheel".
    editor.showMouseWheelRollWidget(1);
    QCOMPARE(buttons->getItems(), (QStringList{"Vertical Wheel", "Horizontal Wheel"}));
    QCOMPARE(buttons->getDefaultItem(), QString("Horizontal Wheel"));
    QVERIFY(buttons->isVisibleTo(&editor) && wheel->isVisibleTo(&editor));
    QVERIFY(!x->isVisibleTo(&editor));

    editor.showMouseMoveWidget();
    QVERIFY(!buttons->isVisibleTo(&editor) && !wheel->isVisibleTo(&editor));
    QVERIFY(x->isVisibleTo(&editor));

    // The click panel offers six rows, and index 4 is selected.
    editor.showMouseClickWidget(4);
    QCOMPARE(buttons->getItems().size(), 6);
    QCOMPARE(buttons->getDefaultItemIndex(), 4);
    QVERIFY(buttons->isVisibleTo(&editor) && x->isVisibleTo(&editor));
    QVERIFY(!wheel->isVisibleTo(&editor));
    // An index outside the new list leaves the selection as it was.
    editor.showMouseWheelRollWidget(5);
    QCOMPARE(buttons->getDefaultItemIndex(), 4);
}

void TestMouseEventPluginWidget::pickReportsTheIndexInTheShownList_data()
{
    QTest::addColumn<bool>("wheelPanel");
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("reported");
    // "Horizontal Wheel" is index 1 in the wheel panel but index 3 in the click panel. The report
    // is the index in whichever list is shown.
    QTest::newRow("horizontal wheel, wheel panel") << true << 1 << 1;
    QTest::newRow("horizontal wheel, click panel") << false << 3 << 3;
}

void TestMouseEventPluginWidget::pickReportsTheIndexInTheShownList()
{
    QFETCH(bool, wheelPanel);
    QFETCH(int, pick);
    QFETCH(int, reported);
    MouseEventPluginWidget editor;
    wheelPanel ? editor.showMouseWheelRollWidget(0) : editor.showMouseClickWidget(0);
    auto *buttons = child<CustomSelectButton>(editor, "mouseButtonSelect");
    QSignalSpy changed(&editor, &MouseEventPluginWidget::sigButtonChanged);
    {
        MenuAnswer answer(pick);
        buttons->showMenu();
    }
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toInt(), reported);
    QCOMPARE(buttons->getDefaultItem(), QString("Horizontal Wheel"));

    // Picking the wheel event reports it and leaves the rows to the panel.
    QSignalSpy event(&editor, &MouseEventPluginWidget::sigEventChanged);
    // x's visibility is recorded now so the event pick can be shown to leave it unchanged.
    const bool xShown = child<QLineEdit>(editor, "xCoordinateEdit")->isVisibleTo(&editor);
    {
        MenuAnswer answer(3);
        child<CustomSelectButton>(editor, "mouseEventSelect")->showMenu();
    }
    QCOMPARE(event.size(), 1);
    QCOMPARE(event.first().first().toInt(), 3);
    QCOMPARE(child<QLineEdit>(editor, "xCoordinateEdit")->isVisibleTo(&editor), xShown);
}

void TestMouseEventPluginWidget::settersReportNothing()
{
    MouseEventPluginWidget editor;
    editor.showMouseClickWidget(1);
    QSignalSpy coordinate(&editor, &MouseEventPluginWidget::sigCoordinateChanged);
    QSignalSpy wheel(&editor, &MouseEventPluginWidget::sigAmountOfWheelMovementChanged);
    QSignalSpy button(&editor, &MouseEventPluginWidget::sigButtonChanged);
    QSignalSpy event(&editor, &MouseEventPluginWidget::sigEventChanged);
    editor.setXCoordinate(250);
    editor.setYCoordinate(40);
    editor.setAmountOfWheelMovement(-3);
    // Event index 2 is expected to show "Move".
    editor.setDefaultMouseEvent(2);
    // Indices 6 and -1 fall outside the six click rows (0..5), so the selection stays at 1.
    editor.setDefaultMouseButton(6);
    editor.setDefaultMouseButton(-1);
    QCOMPARE(child<QLineEdit>(editor, "xCoordinateEdit")->text(), QString("250"));
    QCOMPARE(child<CustomSelectButton>(editor, "mouseButtonSelect")->getDefaultItemIndex(), 1);
    QCOMPARE(child<CustomSelectButton>(editor, "mouseEventSelect")->getDefaultItem(),
             QString("Move"));
    // clearLineEdit empties the wheel field, and like the setters it reports nothing.
    editor.clearLineEdit();
    QCOMPARE(child<QLineEdit>(editor, "wheelEdit")->text(), QString());
    QCOMPARE(coordinate.size() + wheel.size() + button.size() + event.size(), 0);
}

void TestMouseEventPluginWidget::rightClickOpensNoMenu()
{
    MouseEventPluginWidget editor;
    editor.resize(300, 200);
    editor.showMouseClickWidget(0);
    // answer exists during both right clicks. Its shown list must stay empty, and the selection
    // must stay at index 0.
    MenuAnswer answer(1);
    for (const char *name : {"mouseEventSelect", "mouseButtonSelect"})
        QTest::mouseClick(child<CustomSelectButton>(editor, name), Qt::RightButton);
    QCOMPARE(answer.shown.size(), 0);
    QCOMPARE(child<CustomSelectButton>(editor, "mouseButtonSelect")->getDefaultItemIndex(), 0);
}

void TestMouseEventPluginWidget::currentCoordinateIsTranslated()
{
    MouseEventPluginWidget editor;
    auto *current = child<QLabel>(editor, "currentCoordinate");
    // The label is empty until the first update.
    QCOMPARE(current->text(), QString());
    editor.updateCurrentCoordinateDisplay(1024, 768);
    QCOMPARE(current->text(), QString("Current Mouse Position: X: 1024 Y: 768"));
    // One column for the row labels, wide enough for every translated one.
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const QList<QLabel *> labels = editor.findChildren<QLabel *>("rowLabel");
    // All six row labels share the object name "rowLabel".
    QCOMPARE(labels.size(), 6);
    for (const QLabel *label : labels) {
        QCOMPARE(label->width(), labels.first()->width());
        // Each label is at least 80 pixels wide and at least as wide as its own size hint.
        QVERIFY2(label->width() >= qMax(80, label->sizeHint().width()), qPrintable(label->text()));
    }
}

// QTEST_MAIN builds the application and runs the slots. The .moc include serves the Q_OBJECT class
// defined in this .cpp.
QTEST_MAIN(TestMouseEventPluginWidget)
#include "tst_mouseeventpluginwidget.moc"
