// How the action library paints its rows: the general layout checked on a
// grab() of the real tree (edition colours, icon squares, the stand-in for
// a missing icon), arrows and hovering painted by the tree's own delegate,
// and the L6202L layout without icons.
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidgetItem>

#include <memory>

#include "actiontreefixture.h"
#include "actionlibrary/ovactiontreewidget.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

using namespace ActionTreeFixture;

namespace {

// Restored in cleanup, since some rows switch the saved device to L6202L.
const QString kDevice = QStringLiteral("TamblinDidaVur");
const QString kWithIcon = QStringLiteral("com.example.paint.icon");
// Declares the icon "missing"; init writes only the files "icon" and "category", so that name has
// no file.
const QString kWithoutIcon = QStringLiteral("com.example.paint.noicon");
const QColor kCategoryFill("#2C0332");
const QColor kActionFill("#702979");
// The colour checks use exact QColor equality, so each fill must match the painted pixel fully.
const QColor kL6202LBackground("#232323");

QByteArray solidPng(const QColor &colour)
{
    // One colour at 64 x 64, larger than any square it is drawn into, so the delegate scales it
    // down. A flat colour looks the same at any size.
    return TestSupport::solidPng({64, 64}, colour);
}

// `picture` drawn scaled into a square of `size` on `background`, as the
// delegate draws it.
QImage expectedSquare(const QString &picture, const QSize &size, const QColor &background)
{
    // The scaled draw is repeated with the same render hints. The background is filled first so
    // that transparent parts of an arrow picture blend as they do on the row.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(QPoint(), size), QPixmap(picture));
    return image;
}

// `square` with a one-pixel edge of `background` around it.
QImage framed(const QImage &square, const QColor &background)
{
    // The image is two pixels larger. A 24 x 24 square becomes 26 x 26 with the square at (1, 1),
    // so the check also catches paint spilling past the square.
    QImage image(square.size() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter(&image).drawImage(1, 1, square);
    return image;
}

bool near(QRgb a, QRgb b)
{
    // Alpha is ignored. Each colour channel may differ by up to 8, which absorbs smoothing
    // differences from scaling.
    return qAbs(qRed(a) - qRed(b)) <= 8 && qAbs(qGreen(a) - qGreen(b)) <= 8
        && qAbs(qBlue(a) - qBlue(b)) <= 8;
}

// Whether `image` shows `expected` with its top left at `at`; the first
// differing pixel goes to the log.
bool shows(const QImage &image, const QPoint &at, const QImage &expected)
{
    // Converted to the expected images' format so pixel() values compare alike. `expected` placed
    // at `at` must lie inside `image`.
    const QImage actual = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (!near(actual.pixel(at + QPoint(x, y)), expected.pixel(x, y))) {
                qWarning() << "differs at" << x << y << QColor(actual.pixel(at + QPoint(x, y)))
                           << QColor(expected.pixel(x, y));
                return false;
            }
        }
    }
    return true;
}

QColor colourAt(const QImage &image, const QPoint &at)
{
    return QColor(image.pixel(at));
}

int middleOf(const QRect &rect)
{
    // For a row from y 0 to 49 this is 24: the M that the arrow offsets use.
    return (rect.top() + rect.bottom()) / 2;
}

} // namespace

class TestActionTreeItemDelegate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void generalLayoutOnTheGrabbedTree();
    void categoryArrowFollowsStateAndHover_data();
    void categoryArrowFollowsStateAndHover();
    void l6202LLayoutHasNoIcons();

private:
    // The test plugin's category and its two actions, as painted alone by
    // the tree's delegate into a row of `size`.
    QImage paintRow(const QTreeWidgetItem *row, bool hovered, const QSize &size) const;
    // Top-level rows come from indexOfTopLevelItem. Children recurse through their parent's index
    // and indexOfChild, always in column 0.
    QModelIndex indexOf(const QTreeWidgetItem *row) const;

    std::unique_ptr<OVActionTreeWidget> m_tree;
    // The folder the test plugin is installed in; init writes its icon files there.
    QString m_pluginFolder;
};

void TestActionTreeItemDelegate::initTestCase()
{
    QVERIFY2(ActionTreeFixture::init(), "run through ctest (private home)");
}

void TestActionTreeItemDelegate::cleanupTestCase()
{
    OVPluginManager::release();
    OVPluginServer::release();
}

void TestActionTreeItemDelegate::init()
{
    resetInstalled();
    // Set before the tree is built and cleared with an empty string in cleanup.
    OVCoreConfiguration::overrideBuildIdForTesting("Cadmira_Zizi");
    Utilities::saveCurrentDevice(kDevice);
    QJsonObject paint = manifest("Paint", "Paint actions",
                                 {action(kWithIcon), action(kWithoutIcon, {{"Icon", "missing"}})});
    paint.insert("CategoryIcon", "category");
    m_pluginFolder = install("example.paint.ovPlugin", paint);
    QVERIFY(!m_pluginFolder.isEmpty());
    // Red for the action icon and green for the category icon, so the icon checks can tell them
    // apart.
    QVERIFY(TestSupport::writeBytes(m_pluginFolder + "/icon", solidPng(Qt::red)));
    QVERIFY(TestSupport::writeBytes(m_pluginFolder + "/category", solidPng(Qt::green)));

    m_tree = newTree();
    m_tree->setCurrentController("Keypad");
    m_tree->expandAll();
    // Tall enough that one grab shows every row.
    m_tree->resize(260, 3000);
    m_tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_tree.get()));
    QVERIFY(rowOf(*m_tree, kWithIcon));
}

void TestActionTreeItemDelegate::cleanup()
{
    m_tree.reset();
    // Undone after every test, because the arrow and L6202L tests change the saved device.
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
    Utilities::saveCurrentDevice(kDevice);
}

QModelIndex TestActionTreeItemDelegate::indexOf(const QTreeWidgetItem *row) const
{
    const QAbstractItemModel *model = m_tree->model();
    if (!row->parent())
        return model->index(m_tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(row)), 0);
    const QModelIndex parent = indexOf(row->parent());
    return model->index(row->parent()->indexOfChild(const_cast<QTreeWidgetItem *>(row)), 0,
                        parent);
}

QImage TestActionTreeItemDelegate::paintRow(const QTreeWidgetItem *row, bool hovered,
                                            const QSize &size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Black is none of the expected colours, so any area the delegate leaves unpainted fails a
    // check.
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(), size);
    // Only hover is set. With no selection or focus state, hover is the one thing that changes
    // between paints.
    option.state = hovered ? QStyle::State_MouseOver : QStyle::State_None;
    // Painting through the delegate directly lets hover be forced without moving the cursor.
    m_tree->itemDelegate()->paint(&painter, option, indexOf(row));
    return image;
}

void TestActionTreeItemDelegate::generalLayoutOnTheGrabbedTree()
{
    const QImage tree = m_tree->grab().toImage();
    QTreeWidgetItem *withIcon = rowOf(*m_tree, kWithIcon);
    QTreeWidgetItem *category = withIcon->parent();
    const QRect categoryRect = m_tree->visualItemRect(category);
    const QRect actionRect = m_tree->visualItemRect(withIcon);
    const QRect missingRect = m_tree->visualItemRect(rowOf(*m_tree, kWithoutIcon));
    QCOMPARE(categoryRect.height(), 50);
    // The icon positions below are measured from these heights.
    QCOMPARE(actionRect.height(), 40);

    // Edition colours: the category band and the action rows.
    QCOMPARE(colourAt(tree, {categoryRect.right() - 5, middleOf(categoryRect)}), kCategoryFill);
    QCOMPARE(colourAt(tree, {actionRect.right() - 5, middleOf(actionRect)}), kActionFill);
    QCOMPARE(colourAt(tree, {actionRect.left() + 5, actionRect.top() + 2}), kActionFill);

    // Icons: 24 x 24 at (L + 31, M - 11) on categories, 20 x 20 at
    // (L + 33, M - 9) on actions; the square one pixel wider shows the edge.
    const auto iconAt = [](const QRect &rect, int side, int offset) {
        // `side` is passed one less than the icon's size so the integer half lands right. On a
        // category with M = 24, 23 / 2 = 11 gives the frame's top at 12 and the icon at 13, which
        // is M - 11; using 24 would be one pixel off.
        return QPoint(rect.left() + offset - 1, middleOf(rect) - side / 2 - 1);
    };
    const QString green = m_pluginFolder + "/category";
    const QString red = m_pluginFolder + "/icon";
    QVERIFY(shows(tree, iconAt(categoryRect, 23, 31),
                  framed(expectedSquare(green, {24, 24}, kCategoryFill), kCategoryFill)));
    QVERIFY(shows(tree, iconAt(actionRect, 19, 33),
                  framed(expectedSquare(red, {20, 20}, kActionFill), kActionFill)));

    // A missing action icon shows the custom plugin picture.
    QVERIFY(shows(tree, {missingRect.left() + 33, middleOf(missingRect) - 9},
                  expectedSquare(":/images/CategoryIcon/customplugin.png", {20, 20},
                                 kActionFill)));
}

void TestActionTreeItemDelegate::categoryArrowFollowsStateAndHover_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<QString>("arrow");
    // The x of the arrow's square in the painted row; the L6202L layout puts it at 203.
    QTest::addColumn<int>("left");
    QTest::addColumn<QColor>("background");
    QTest::newRow("closed") << kDevice << false << false << ":/images/arrow_right_icon_dark.png"
                            << 7 << kCategoryFill;
    QTest::newRow("closed, hovered") << kDevice << false << true
                                     << ":/images/arrow_right_icon.png" << 7 << kCategoryFill;
    QTest::newRow("open") << kDevice << true << false << ":/images/arrow_down_icon_dark.png" << 7
                          << kCategoryFill;
    QTest::newRow("open, hovered") << kDevice << true << true << ":/images/arrow_down_icon.png"
                                   << 7 << kCategoryFill;
    QTest::newRow("L6202L, open, hovered") << "L6202L" << true << true
                                           << ":/images/arrow_down_icon.png" << 203
                                           << QColor("#626262");
}

void TestActionTreeItemDelegate::categoryArrowFollowsStateAndHover()
{
    QFETCH(QString, device);
    QFETCH(bool, expanded);
    QFETCH(bool, hovered);
    QFETCH(QString, arrow);
    QFETCH(int, left);
    QFETCH(QColor, background);
    // The tree is not rebuilt. The test expects the delegate to take its layout from the device
    // saved at paint time.
    Utilities::saveCurrentDevice(device);
    QTreeWidgetItem *category = rowOf(*m_tree, kWithIcon)->parent();
    // Only the role changes, not the view, so the arrow must follow ExpandedRole.
    category->setData(0, OVActionTreeWidget::ExpandedRole, expanded);

    // A row painted alone at 50 high has M = 24, so the arrow square starts at y 17.
    const QImage row = paintRow(category, hovered, {260, 50});
    // M = 24: the arrow's 16 x 16 square starts at M - 7.
    QVERIFY(shows(row, {left, 17}, expectedSquare(arrow, {16, 16}, background)));
}

void TestActionTreeItemDelegate::l6202LLayoutHasNoIcons()
{
    Utilities::saveCurrentDevice("L6202L");
    QTreeWidgetItem *action = rowOf(*m_tree, kWithIcon);
    const QImage category = paintRow(action->parent(), false, {260, 50});
    const QImage plain = paintRow(action, false, {260, 40});
    const QImage hovered = paintRow(action, true, {260, 40});

    // A corner outside the rounded band shows the plain background.
    QCOMPARE(colourAt(category, {5, 5}), kL6202LBackground);
    // The rounded band from (19, 11), where the general layout has its icon.
    QCOMPARE(colourAt(category, {25, 15}), QColor("#626262"));
    QCOMPARE(colourAt(category, {42, 36}), QColor("#626262"));
    // Without hover, the points the highlight would cover show only the background.
    QCOMPARE(colourAt(plain, {42, 29}), kL6202LBackground);
    QCOMPARE(colourAt(plain, {25, 10}), kL6202LBackground);
    // Hovered: the rounded highlight from (20, 5) of 220 x 30.
    QCOMPARE(colourAt(hovered, {42, 29}), QColor("#2F2894"));
    QCOMPARE(colourAt(hovered, {25, 10}), QColor("#2F2894"));
    // x 10 lies left of the highlight, which starts at 20, so it stays background even when
    // hovered.
    QCOMPARE(colourAt(hovered, {10, 20}), kL6202LBackground);
}

QTEST_MAIN(TestActionTreeItemDelegate)
#include "tst_actiontreeitemdelegate.moc"
