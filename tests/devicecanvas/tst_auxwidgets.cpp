// Small device-view widgets: the knob frame's inner disc, the function
// button's stretched picture, and when the screensaver label offers its menu.
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "devicecanvas/ovfunctionbutton.h"
#include "devicecanvas/ovknobbackground.h"
#include "devicecanvas/ovscreensaverlabel.h"

class TestAuxWidgets : public QObject
{
    Q_OBJECT

private slots:
    void knobInnerDisc_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QRect>("disc");
        // A side of 140 gives a disc from 15 to 126 on both axes; a side of 76 gives a disc from 9
        // to 68.
        QTest::newRow("140") << 140 << QRect(15, 15, 112, 112);
        QTest::newRow("76") << 76 << QRect(9, 9, 60, 60);
    }

    void knobInnerDisc()
    {
        QFETCH(int, side);
        QFETCH(QRect, disc);
        const QColor colour(200, 30, 40);
        QWidget parent;
        auto *knob = new OVKnobBackground(colour, &parent);
        knob->resize(side, side);
        // The disc rect depends only on the size passed in, so the static helper and the painted
        // widget must agree for the pixel checks below.
        QCOMPARE(OVKnobBackground::innerDiscRect(knob->size()), disc);
        // The colour 200, 30, 40 is written in hex as c8, 1e, 28.
        QVERIFY(knob->styleSheet().contains(QStringLiteral("background-color: #c81e28;")));

        const QImage painted = knob->grab().toImage();
        const int middle = disc.center().y();
        // Pixels two inside each edge of the disc, on its middle row, must carry the colour, and
        // pixels three outside must not.
        QCOMPARE(painted.pixelColor(disc.left() + 2, middle), colour);
        QCOMPARE(painted.pixelColor(disc.right() - 2, middle), colour);
        QVERIFY(painted.pixelColor(disc.left() - 3, middle) != colour);
        QVERIFY(painted.pixelColor(disc.right() + 3, middle) != colour);
    }

    void functionButtonStretchesPicture()
    {
        QTemporaryDir dir;
        // A one-row picture, red on the left and blue on the right.
        QImage picture(2, 1, QImage::Format_RGB32);
        picture.setPixelColor(0, 0, Qt::red);
        picture.setPixelColor(1, 0, Qt::blue);
        const QString path = dir.filePath("scene.png");
        QVERIFY(picture.save(path));
        OVFunctionButton button(path);
        button.resize(76, 40);
        const QImage painted = button.grab().toImage();
        // Only if the picture is stretched over the whole 76 by 40 button do the bottom-left pixel
        // come out red and the top-right pixel blue.
        QCOMPARE(painted.pixelColor(5, 35), QColor(Qt::red));
        QCOMPARE(painted.pixelColor(70, 5), QColor(Qt::blue));
    }

    void screensaverMenuOnlyOnRightReleaseWhenAllowed_data()
    {
        QTest::addColumn<bool>("canUpdate");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("menu");
        QTest::newRow("not allowed, right") << false << Qt::RightButton << false;
        QTest::newRow("allowed, left") << true << Qt::LeftButton << false;
        QTest::newRow("allowed, right") << true << Qt::RightButton << true;
    }

    void screensaverMenuOnlyOnRightReleaseWhenAllowed()
    {
        QFETCH(bool, canUpdate);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, menu);
        OVScreensaverLabel label(nullptr, canUpdate);
        label.resize(100, 100);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QString shownAction;
        // A shown menu runs modally; close it from inside its own loop.
        QTimer closer;
        // The timer polls every 10 ms, records the popup's first action text and closes the popup,
        // so mouseClick returns.
        connect(&closer, &QTimer::timeout, this, [&shownAction] {
            if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                shownAction = popup->actions().value(0)->text();
                popup->close();
            }
        });
        closer.start(10);
        QTest::mouseClick(&label, button, Qt::NoModifier, QPoint(50, 50));
        // A menu is waited for up to 5000 ms; without one, the click has already returned, so the
        // check is immediate.
        if (menu)
            QTRY_VERIFY_WITH_TIMEOUT(!shownAction.isEmpty(), 5000);
        else
            QVERIFY(shownAction.isEmpty());
    }
};

// Runs each private slot as a test, and each _data slot supplies rows to the slot of the same
// name.
QTEST_MAIN(TestAuxWidgets)
#include "tst_auxwidgets.moc"
