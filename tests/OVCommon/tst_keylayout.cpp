/*
 * Checks the key-layout and key-image helpers of Utilities against tables of expected values,
 * grouped by the model families declared at the top. Each data function pairs models with expected
 * results, and the matching slot calls one Utilities function per row, so adding a model to a
 * family list adds rows to every test that uses that list. Settings live in an INI file under a
 * temporary home, and init() deletes that file before every test, so each test starts from
 * defaults and changes them through writeSetting(). The encoding tests rebuild the expected bytes
 * with the local jpeg() helper and compare them byte for byte, and redCorner() reads back which
 * way an image was turned.
 */
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPoint>
#include <QRandomGenerator>
#include <QSettings>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QVector>

#include "ovlibrary/storage/dataformatconversion.h"
#include "OVCommon/src/utilities.h"

namespace {

// ---- Model families, as the device documentation groups them ----

const QStringList kFlipped5x3 = {"Orvane[Q51V2]", "ZenloPro", "LF-730", "KivoDeviceVision02",
                                 "TamblinDidaVur", "UQ6", "JRMQ51-ARA", "JRMQ51_D"};
const QStringList kColumnWise5x3 = {"Orvane[Q51S]", "ZenloProV2", "UW-371", "WZR-ONE",
                                    "NT280", "KivoDeviceVision01", "PQN-L6203L", "VDR620",
                                    "VDR620E", "VDR620R", "GW270", "RV06", "OMRU_UQ27",
                                    "Pindel_UQ27", "JRMQ51S-ARA"};
// kYv4's device table in deviceLocation_data has 14 entries, and its locations by coordinates
// follow that table rather than a row-by-row count (see
// gridOrderedLocationsFollowDeviceLocationOrder).
const QStringList kYv4 = {"Hesk-YV4", "EJ_T400"};
// The union of its own five names with kFlipped5x3 and kColumnWise5x3, so every row added for
// kGrid5x3 also runs for each model in those two lists.
const QStringList kGrid5x3 = QStringList{"Orvane[Q51]", "PQN-L6201", "HB47", "L6202L",
                                         "Orvane[Q54]"}
                             + kFlipped5x3 + kColumnWise5x3;
const QStringList kYv2 = {"Hesk-YV2", "ZenloProKB", "VDR07", "VDR07E", "VDR07R", "HB82",
                          "Hesk-YV2E", "WZR-TWO", "GW21YV2"};
const QStringList kGrid3x5 = {"Orvane[Q64]", "orvaneQ64", "VDR470", "ZP-3", "GW340",
                              "JRMQ64_QZT"};
const QStringList kKeba = {"KEBA", "ZP6IN2"};
const QStringList kGrid4x3 = {"Orvane[Q09K]", "UW-482", "Orvane[Q57K]", "Q29", "GW14R2"};
// Known to the application but in none of the layout tables.
const QStringList kUnlisted = {"Orvane[Q58]", "Orvane-Q73", "WP3307", "UnknownDevice",
                               "tamblindidavur", "TamblinDidaVur "};

// Returns the values from `from` down to 1, e.g. descending(3) is {3, 2, 1}; a `from` below 1
// gives an empty vector, which deviceLocation reads as a model without a table.
QVector<int> descending(int from)
{
    QVector<int> values;
    for (int v = from; v >= 1; --v)
        values.append(v);
    return values;
}

// ---- Images ----

enum Corner { TopLeft, TopRight, BottomLeft, BottomRight };

// A white 100x100 image with only its 50x50 top-left quadrant red, so after any quarter turn
// exactly one quadrant centre is red and redCorner() can tell the four turns apart.
QImage redTopLeftQuadrant()
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            image.setPixelColor(x, y, Qt::red);
    return image;
}

// Every pixel gets an opaque random colour from a fixed seed, so the image is identical on every
// run and compresses badly enough that quality 100 exceeds the 9000-byte budget, which
// encodingTakesFirstQualityThatFits checks.
QImage noisyImage()
{
    QRandomGenerator random(42);
    QImage image(100, 100, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, 0xff000000 | random.bounded(0x1000000));
    return image;
}

// Loose thresholds so a red that went through lossy JPEG encoding still counts as red, while white
// never passes the green and blue limits.
bool isRed(const QColor &c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }

// The one quadrant of a decoded key image that is red, or -1.
int redCorner(const QByteArray &jpeg)
{
    // A failed decode gives a null image, whose size is not 100x100, so it also returns -1.
    const QImage image = QImage::fromData(jpeg, "JPG");
    if (image.size() != QSize(100, 100))
        return -1;
    // Centres of the four 50x50 quadrants, in Corner order, so the loop index is both the array
    // index and the value returned.
    const QPoint centres[] = {{25, 25}, {75, 25}, {25, 75}, {75, 75}};
    int found = -1;
    for (int corner = TopLeft; corner <= BottomRight; ++corner) {
        if (isRed(image.pixelColor(centres[corner]))) {
            // A second red quadrant means the result is not one turned quadrant, so -1; when no
            // quadrant is red, found stays -1 as well.
            if (found != -1)
                return -1;
            found = corner;
        }
    }
    return found;
}

// Expected bytes for the encoding tests, which require Utilities output to equal this encode;
// every argument but the quality is fixed, so two calls differ only by quality.
QByteArray jpeg(const QImage &image, int quality)
{
    return DataFormatConversion::QImageToQByteArray(image, "JPG", quality, false, 0, true, true);
}

} // namespace

// Run by QTEST_GUILESS_MAIN: each private slot is a test, and a slot ending in _data supplies the
// rows of the slot with the same name without that suffix.
class TestKeyLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void deviceLocation_data();
    void deviceLocation();
    void softwareLocation_data();
    void softwareLocation();
    void locationByCoordinates_data();
    void locationByCoordinates();
    void locationByPositionText_data();
    void locationByPositionText();
    void coordinatesByLocation_data();
    void coordinatesByLocation();
    void gridOrderedLocationsFollowDeviceLocationOrder();
    void positionTextRoundTrip();
    void deviceSize_data();
    void deviceSize();
    void largeIconSetting();
    void rotationAngleSetting();

    void encodingTakesFirstQualityThatFits();
    void budgetEqualToSizeFits();
    void encodingWithAHint_data();
    void encodingWithAHint();
    void encodingAtMostAQuality();
    void unreachableBudgetGivesDefaultQuality_data();
    void unreachableBudgetGivesDefaultQuality();
    void imageIsTurnedPerModel_data();
    void imageIsTurnedPerModel();
    void encodingLeavesImageUnchanged();

private:
    void writeSetting(const QString &key, const QVariant &value);

    // Created with the test object and removed with it, so the settings file written during the
    // run goes away with the folder.
    QTemporaryDir m_home;
};

void TestKeyLayout::initTestCase()
{
    // Test mode under a throw-away home: the real settings file is never
    // touched, and tests running side by side do not share one.
    QVERIFY(m_home.isValid());
    // HOME and the application names must be set before the config path is first read; the check
    // below fails if the path does not lie under the temporary home.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Nevric");
    QCoreApplication::setApplicationName("Orvane");
    const QString home = QDir::toNativeSeparators(m_home.path());
    // Both sides use native separators, since QTemporaryDir::path() uses '/' and the Utilities
    // path may not.
    QVERIFY(Utilities::getOrvaneConfigFilePath().startsWith(home));
}

void TestKeyLayout::init()
{
    // Removing the file restores defaults before each test: largeIconSetting expects large icons
    // off, rotationAngleSetting expects angle 0, and the encoding tests rely on angle 0 for the
    // model they encode with.
    QFile::remove(Utilities::getOrvaneConfigFilePath());
}

// The settings folder may not exist yet, so it is created before QSettings writes the INI file.
void TestKeyLayout::writeSetting(const QString &key, const QVariant &value)
{
    QDir().mkpath(QFileInfo(Utilities::getOrvaneConfigFilePath()).absolutePath());
    QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    settings.setValue(key, value);
    // sync() writes the value now, so the Utilities call that follows can read it; the status
    // check turns a failed write into a test failure.
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
}

// ---- Locations ----

void TestKeyLayout::deviceLocation_data()
{
    // A row holds one model and its device table: slot i is the device location of the key at grid
    // index i, and an empty table means every index maps to gridIndex + 1.
    QTest::addColumn<QString>("model");
    QTest::addColumn<QVector<int>>("locations");

    // Models that share a table are listed together; for kFlipped5x3, grid index 0 expects 11 and
    // grid index 14 expects 5.
    const QVector<QPair<QStringList, QVector<int>>> families = {
        {kFlipped5x3, {11, 12, 13, 14, 15, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5}},
        {{"HB47"}, {5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7, 12, 1, 6, 11}},
        {kColumnWise5x3, {13, 10, 7, 4, 1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3}},
        {{"L6202L"}, {13, 10, 7, 4, 14, 11, 8, 5, 15, 12, 9, 6}},
        {kYv4, {11, 12, 13, 14, 15, 6, 7, 8, 9, 10, 1, 2, 3, 4}},
        {{"Z-618"}, {4, 1, 5, 2, 6, 3}},
        {{"Hesk-YV7"}, {18, 3, 6, 9, 12, 15, 17, 2, 5, 8, 11, 14, 16, 1, 4, 7, 10, 13}},
        {{"VDR470", "GW340"}, descending(15)},
        {kKeba, {3, 6, 9, 12, 15, 2, 5, 8, 11, 14, 1, 4, 7, 10, 13}},
        {{"HB82"}, descending(6)},
        {QStringList{"Orvane[Q51]", "Orvane[Q64]", "SAMBREX"} + kUnlisted, {}},
    };
    for (const auto &family : families) {
        for (const QString &model : family.first)
            QTest::newRow(qPrintable(model)) << model << family.second;
    }
}

// Listed grid indexes map through the table; every other index, negative
// ones included, continues as gridIndex + 1.
void TestKeyLayout::deviceLocation()
{
    QFETCH(QString, model);
    QFETCH(QVector<int>, locations);
    // Runs from -2 to 19 so each table is checked before its start and past its end: for
    // kFlipped5x3, index 15 expects 16 and index -1 expects 0.
    for (int gridIndex = -2; gridIndex < 20; ++gridIndex) {
        const int expected = gridIndex >= 0 && gridIndex < locations.size()
                                 ? locations.at(gridIndex)
                                 : gridIndex + 1;
        QCOMPARE(Utilities::mapToDeviceLocation(model, gridIndex), expected);
    }
}

void TestKeyLayout::softwareLocation_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("location");

    // Shared rows: key code 1 maps to 11 and code 15 to 5 for kFlipped5x3 and for kYv4.
    for (const QString &model : kFlipped5x3 + kYv4) {
        QTest::addRow("%s 1", qPrintable(model)) << model << 1 << 11;
        QTest::addRow("%s 15", qPrintable(model)) << model << 15 << 5;
    }
    // Codes outside 1 to 15, here 16 and 0, pass through unchanged for a mapped model, and a model
    // without a mapping keeps 11 as 11.
    QTest::newRow("Q51V2 11") << "Orvane[Q51V2]" << 11 << 1;
    QTest::newRow("Q51V2 16 unchanged") << "Orvane[Q51V2]" << 16 << 16;
    QTest::newRow("Q51V2 0 unchanged") << "Orvane[Q51V2]" << 0 << 0;
    QTest::newRow("Q51 11 unchanged") << "Orvane[Q51]" << 11 << 11;
    // These two rows name models that have a device table in deviceLocation_data yet pass key
    // codes through here, so the two directions are not inverse tables for every model.
    QTest::newRow("HB47 not mapped") << "HB47" << 5 << 5;
    QTest::newRow("Q51S not mapped") << "Orvane[Q51S]" << 1 << 1;
    // This 12-key model remaps codes 1 to 12, e.g. 1 to 13 and 12 to 6, while 13 lies outside the
    // mapping and passes through.
    QTest::newRow("L6202L 1") << "L6202L" << 1 << 13;
    QTest::newRow("L6202L 4") << "L6202L" << 4 << 10;
    QTest::newRow("L6202L 12") << "L6202L" << 12 << 6;
    QTest::newRow("L6202L 13 unchanged") << "L6202L" << 13 << 13;
    // The rows sample two remapped ranges of this model, low codes up to 12 and codes from 32 to
    // 49, with 13 and 36 passing through.
    QTest::newRow("YV7 1") << "Hesk-YV7" << 1 << 3;
    QTest::newRow("YV7 9") << "Hesk-YV7" << 9 << 1;
    QTest::newRow("YV7 12") << "Hesk-YV7" << 12 << 10;
    QTest::newRow("YV7 13 unchanged") << "Hesk-YV7" << 13 << 13;
    QTest::newRow("YV7 32") << "Hesk-YV7" << 32 << 20;
    QTest::newRow("YV7 35") << "Hesk-YV7" << 35 << 23;
    QTest::newRow("YV7 36 unchanged") << "Hesk-YV7" << 36 << 36;
    QTest::newRow("YV7 37") << "Hesk-YV7" << 37 << 26;
    QTest::newRow("YV7 48") << "Hesk-YV7" << 48 << 25;
    QTest::newRow("YV7 49") << "Hesk-YV7" << 49 << 24;
    // Model names are matched exactly and case-sensitively: an unknown name and a lowercased known
    // name both pass the code through.
    QTest::newRow("unknown") << "UnknownDevice" << 3 << 3;
    QTest::newRow("case-sensitive") << "tamblindidavur" << 1 << 1;
}

void TestKeyLayout::softwareLocation()
{
    QFETCH(QString, model);
    QFETCH(int, keyCode);
    QFETCH(int, location);
    QCOMPARE(Utilities::mapToSoftwareLocation(model, keyCode), location);
}

void TestKeyLayout::locationByCoordinates_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("location");

    // Arguments are column then row. The first five columns count row by row, location = row * 5 +
    // column + 1, so (4,2) gives 2*5+4+1 = 15; column 5 adds 16 to 18 for rows 0 to 2, so (5,2)
    // gives 18.
    for (const QString &model : kGrid5x3) {
        QTest::addRow("%s (4,2)", qPrintable(model)) << model << 4 << 2 << 15;
        QTest::addRow("%s (5,2)", qPrintable(model)) << model << 5 << 2 << 18;
    }
    // A row-3 point, column 6 and column -1 all give -1, even though coordinatesByLocation maps
    // locations 20 to 23 onto row 3.
    QTest::newRow("Q51S (0,3)") << "Orvane[Q51S]" << 0 << 3 << -1;
    QTest::newRow("Q51 (6,0)") << "Orvane[Q51]" << 6 << 0 << -1;
    QTest::newRow("Q51 (-1,0)") << "Orvane[Q51]" << -1 << 0 << -1;
    QTest::newRow("Q51 (2,1)") << "Orvane[Q51]" << 2 << 1 << 8;
    // Nine locations in two rows, with no key at (4,0).
    for (const QString &model : kYv2) {
        QTest::addRow("%s (3,0)", qPrintable(model)) << model << 3 << 0 << 7;
        QTest::addRow("%s (4,1)", qPrintable(model)) << model << 4 << 1 << 9;
        QTest::addRow("%s (4,0)", qPrintable(model)) << model << 4 << 0 << -1;
    }
    QTest::newRow("YV2 (2,1)") << "Hesk-YV2" << 2 << 1 << 6;
    // kYv4 counts through its device table: (0,0) is grid index 0, which the table maps to 11, and
    // (4,2) is grid index 14, past the table's 14 entries, yet gives 5 here.
    for (const QString &model : kYv4) {
        QTest::addRow("%s (0,0)", qPrintable(model)) << model << 0 << 0 << 11;
        QTest::addRow("%s (4,2)", qPrintable(model)) << model << 4 << 2 << 5;
        QTest::addRow("%s (5,0)", qPrintable(model)) << model << 5 << 0 << -1;
    }
    // For this six-key model (0,0) gives -1, although coordinatesByLocation maps location 4 onto
    // (0,0).
    QTest::newRow("Z-618 (1,2)") << "Z-618" << 1 << 2 << 3;
    QTest::newRow("Z-618 (0,0)") << "Z-618" << 0 << 0 << -1;
    // This model counts through its 18-entry device table at width 6: (1,0) is grid index 1 and
    // gives 3, (0,2) is index 12 and gives 16.
    QTest::newRow("YV7 (0,0)") << "Hesk-YV7" << 0 << 0 << 18;
    QTest::newRow("YV7 (0,2)") << "Hesk-YV7" << 0 << 2 << 16;
    QTest::newRow("YV7 (1,0)") << "Hesk-YV7" << 1 << 0 << 3;
    QTest::newRow("YV7 (5,2)") << "Hesk-YV7" << 5 << 2 << 13;
    QTest::newRow("YV7 (0,3)") << "Hesk-YV7" << 0 << 3 << -1;
    QTest::newRow("YV7 (6,0)") << "Hesk-YV7" << 6 << 0 << -1;
    // Three columns by five rows, location = row * 3 + column + 1, so (2,4) gives 4*3+2+1 = 15;
    // column 3 lies outside.
    for (const QString &model : kGrid3x5) {
        QTest::addRow("%s (0,1)", qPrintable(model)) << model << 0 << 1 << 4;
        QTest::addRow("%s (2,4)", qPrintable(model)) << model << 2 << 4 << 15;
        QTest::addRow("%s (3,0)", qPrintable(model)) << model << 3 << 0 << -1;
    }
    // kKeba counts column by column from the bottom row up, location = column * 3 + (2 - row) + 1,
    // so (0,0) gives 3 and (4,2) gives 4*3+0+1 = 13.
    for (const QString &model : kKeba) {
        QTest::addRow("%s (0,0)", qPrintable(model)) << model << 0 << 0 << 3;
        QTest::addRow("%s (4,2)", qPrintable(model)) << model << 4 << 2 << 13;
        QTest::addRow("%s (5,0)", qPrintable(model)) << model << 5 << 0 << -1;
    }
    // Four columns wide, counted row by row: (3,2) gives 2*4+3+1 = 12.
    for (const QString &model : kGrid4x3) {
        QTest::addRow("%s (3,2)", qPrintable(model)) << model << 3 << 2 << 12;
        QTest::addRow("%s (4,0)", qPrintable(model)) << model << 4 << 0 << -1;
    }
    // This model ignores the column and returns the row as the location; column 99 is not
    // rejected.
    QTest::newRow("SAMBREX takes the row") << "SAMBREX" << 99 << 7 << 7;
    // kUnlisted holds a lowercased name and one with a trailing space, so -1 here also shows that
    // names must match exactly.
    for (const QString &model : kUnlisted)
        QTest::addRow("%s (0,0)", qPrintable(model)) << model << 0 << 0 << -1;
}

void TestKeyLayout::locationByCoordinates()
{
    QFETCH(QString, model);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(int, location);
    // The two overloads, separate ints and a QPoint, must give the same location on every row.
    QCOMPARE(Utilities::getLocationByCoordinates(model, column, row), location);
    QCOMPARE(Utilities::getLocationByCoordinates(model, QPoint(column, row)), location);
}

void TestKeyLayout::locationByPositionText_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("position");
    QTest::addColumn<int>("location");

    // Position text is "column,row": this kFlipped5x3 model reads "5,1" as column 5, row 1, which
    // the sixth-column rule of kGrid5x3 turns into 17.
    QTest::newRow("TamblinDidaVur 5,1") << "TamblinDidaVur" << "5,1" << 17;
    QTest::newRow("column, row") << "Orvane[Q51]" << "2,1" << 8;
    // The text must split into exactly two parts at commas; three parts or a single part give -1.
    QTest::newRow("three parts") << "Orvane[Q51]" << "2,1,0" << -1;
    QTest::newRow("no comma") << "Orvane[Q51]" << "21" << -1;
    QTest::newRow("empty") << "Orvane[Q51]" << "" << -1;
    // Each part that does not parse as a number counts as 0, so "," and "a,b" both mean (0,0),
    // location 1.
    QTest::newRow("lone comma is 0,0") << "Orvane[Q51]" << "," << 1;
    QTest::newRow("letters are 0") << "Orvane[Q51]" << "a,b" << 1;
    // A column too large for an int also reads as 0: "99999999999,1" becomes (0,1), which is
    // 1*5+0+1 = 6.
    QTest::newRow("overflow is 0") << "Orvane[Q51]" << "99999999999,1" << 6;
    QTest::newRow("SAMBREX") << "SAMBREX" << "7,7" << 7;
    QTest::newRow("unknown") << "UnknownDevice" << "0,0" << -1;
}

void TestKeyLayout::locationByPositionText()
{
    QFETCH(QString, model);
    QFETCH(QString, position);
    QFETCH(int, location);
    QCOMPARE(Utilities::getLocationByCoordinates(model, position), location);
}

void TestKeyLayout::coordinatesByLocation_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("location");
    QTest::addColumn<QPoint>("coordinates");

    // Returned for a location the model does not have.
    const QPoint none(-1, -1);
    // The reverse of the row-by-row rule: 7 is (7 - 1) = 6, column 1 of row 1; 17 lies in the
    // sixth column on row 1; 23 lies on row 3 at column 3.
    for (const QString &model : kGrid5x3) {
        QTest::addRow("%s 7", qPrintable(model)) << model << 7 << QPoint(1, 1);
        QTest::addRow("%s 17", qPrintable(model)) << model << 17 << QPoint(5, 1);
        QTest::addRow("%s 23", qPrintable(model)) << model << 23 << QPoint(3, 3);
    }
    QTest::newRow("TamblinDidaVur 11") << "TamblinDidaVur" << 11 << QPoint(0, 2);
    // Locations 1 to 18 cover the grid and 20 to 23 lie on row 3, so 0, 19 and 24 are gaps.
    QTest::newRow("Q51 0") << "Orvane[Q51]" << 0 << none;
    QTest::newRow("Q51 16") << "Orvane[Q51]" << 16 << QPoint(5, 0);
    QTest::newRow("Q51 19") << "Orvane[Q51]" << 19 << none;
    QTest::newRow("Q51 20") << "Orvane[Q51]" << 20 << QPoint(0, 3);
    QTest::newRow("Q51 24") << "Orvane[Q51]" << 24 << none;
    for (const QString &model : kYv2) {
        QTest::addRow("%s 7", qPrintable(model)) << model << 7 << QPoint(3, 0);
        QTest::addRow("%s 9", qPrintable(model)) << model << 9 << QPoint(4, 1);
        QTest::addRow("%s 10", qPrintable(model)) << model << 10 << none;
    }
    QTest::newRow("YV2 4") << "Hesk-YV2" << 4 << QPoint(0, 1);
    // kYv4 maps locations row by row here, 1 to (0,0) and 15 to (4,2), which is not the reverse of
    // locationByCoordinates, where (0,0) gives 11.
    for (const QString &model : kYv4) {
        QTest::addRow("%s 1", qPrintable(model)) << model << 1 << QPoint(0, 0);
        QTest::addRow("%s 15", qPrintable(model)) << model << 15 << QPoint(4, 2);
        QTest::addRow("%s 16", qPrintable(model)) << model << 16 << none;
        QTest::addRow("%s 20", qPrintable(model)) << model << 20 << none;
    }
    // Column 1 holds 1 to 3 from top to bottom and column 0 holds 4 to 6; only 1 to 3 read back
    // through locationByCoordinates, which is why positionTextRoundTrip stops at 3 for this model.
    QTest::newRow("Z-618 1") << "Z-618" << 1 << QPoint(1, 0);
    QTest::newRow("Z-618 3") << "Z-618" << 3 << QPoint(1, 2);
    QTest::newRow("Z-618 4") << "Z-618" << 4 << QPoint(0, 0);
    QTest::newRow("Z-618 6") << "Z-618" << 6 << QPoint(0, 2);
    QTest::newRow("Z-618 7") << "Z-618" << 7 << none;
    // Locations run to 18 at (5,2), skip 19, and continue on row 3 from 20 at (0,3) to 26 at
    // (6,3); 27 is past the end.
    QTest::newRow("YV7 18") << "Hesk-YV7" << 18 << QPoint(5, 2);
    QTest::newRow("YV7 19") << "Hesk-YV7" << 19 << none;
    QTest::newRow("YV7 20") << "Hesk-YV7" << 20 << QPoint(0, 3);
    QTest::newRow("YV7 26") << "Hesk-YV7" << 26 << QPoint(6, 3);
    QTest::newRow("YV7 27") << "Hesk-YV7" << 27 << none;
    for (const QString &model : kGrid3x5) {
        QTest::addRow("%s 4", qPrintable(model)) << model << 4 << QPoint(0, 1);
        QTest::addRow("%s 15", qPrintable(model)) << model << 15 << QPoint(2, 4);
        QTest::addRow("%s 16", qPrintable(model)) << model << 16 << none;
    }
    // The reverse of the column-wise kKeba rule: 1 is the bottom of column 0 at (0,2), 3 is its
    // top, and 15 is the top of column 4.
    for (const QString &model : kKeba) {
        QTest::addRow("%s 1", qPrintable(model)) << model << 1 << QPoint(0, 2);
        QTest::addRow("%s 3", qPrintable(model)) << model << 3 << QPoint(0, 0);
        QTest::addRow("%s 15", qPrintable(model)) << model << 15 << QPoint(4, 0);
        QTest::addRow("%s 16", qPrintable(model)) << model << 16 << none;
    }
    for (const QString &model : kGrid4x3) {
        QTest::addRow("%s 12", qPrintable(model)) << model << 12 << QPoint(3, 2);
        QTest::addRow("%s 13", qPrintable(model)) << model << 13 << none;
    }
    // This model returns the location as both coordinates, so even -3 comes back as (-3,-3) rather
    // than none.
    QTest::newRow("SAMBREX 7") << "SAMBREX" << 7 << QPoint(7, 7);
    QTest::newRow("SAMBREX -3") << "SAMBREX" << -3 << QPoint(-3, -3);
    for (const QString &model : kUnlisted)
        QTest::addRow("%s 1", qPrintable(model)) << model << 1 << none;
}

void TestKeyLayout::coordinatesByLocation()
{
    QFETCH(QString, model);
    QFETCH(int, location);
    QFETCH(QPoint, coordinates);
    QCOMPARE(Utilities::getCoordinatesByLocation(model, location), coordinates);
}

// For these models the device view lays out a plain grid of the given width,
// and finding a key by its place must agree with the view's numbering.
void TestKeyLayout::gridOrderedLocationsFollowDeviceLocationOrder()
{
    // Each width turns (column, row) into the grid index row * width + column, e.g. (1,2) at width
    // 6 is index 13.
    const QVector<QPair<QString, int>> widths = {{"Hesk-YV4", 5}, {"EJ_T400", 5}, {"Hesk-YV7", 6}};
    for (const auto &[model, width] : widths) {
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < width; ++column) {
                if (model != "Hesk-YV7" && row == 2 && column == 4)
                    continue; // grid index 14 lies past the 14-entry table
                // At (0,0), grid index 0, both sides give 11 for the kYv4 models and 18 for the
                // six-wide one.
                QCOMPARE(Utilities::getLocationByCoordinates(model, column, row),
                         Utilities::mapToDeviceLocation(model, row * width + column));
            }
        }
    }
}

// An action's position text written from a location finds the location again.
void TestKeyLayout::positionTextRoundTrip()
{
    // Each family with the highest location that survives the trip. kYv4 and the six-wide 18-entry
    // model are left out because their two lookups use different orders, e.g. 1 gives (0,0) while
    // (0,0) gives 11.
    const QVector<QPair<QStringList, int>> families = {
        {kGrid5x3, 18}, {kYv2, 9}, {kGrid3x5, 15}, {kKeba, 15}, {kGrid4x3, 12}, {{"Z-618"}, 3}};
    for (const auto &[models, last] : families) {
        for (const QString &model : models) {
            for (int location = 1; location <= last; ++location) {
                const QPoint p = Utilities::getCoordinatesByLocation(model, location);
                // Builds the same "column,row" text an action stores, so the text parser is part
                // of the round trip.
                const QString position = QString("%1,%2").arg(p.x()).arg(p.y());
                QCOMPARE(Utilities::getLocationByCoordinates(model, position), location);
            }
        }
    }
    // This model turns location n into "n,n" and reads it back as n, so one value stands for it.
    QCOMPARE(Utilities::getLocationByCoordinates("SAMBREX", "12,12"), 12);
}

// ---- Key image sizes and settings ----

void TestKeyLayout::deviceSize_data()
{
    // The kind is the second argument; in these rows only "Information" and "Knob" change a size,
    // each for a few models only.
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("slotKind");
    QTest::addColumn<QSize>("size");

    // "btn" is handled like the four named kinds in every row below.
    const QStringList kinds = {"Keypad", "Knob", "Information", "SecondaryScreen", "btn"};
    const QStringList size100 = QStringList{"Orvane[Q51]", "Orvane[Q54]", "PQN-L6201", "KEBA",
                                            "ZP6IN2", "VDR470", "ZP-3", "GW340", "EJ_T400"}
                                + kFlipped5x3;
    // kColumnWise5x3.mid(1) drops that list's first model, which has its own 80x80 row below for
    // every kind.
    const QStringList size85 = QStringList{"L6202L", "Hesk-YV7", "Orvane[Q64]", "orvaneQ64",
                                           "JRMQ64_QZT"}
                               + kColumnWise5x3.mid(1);
    const QStringList size60 = QStringList{"HB47", "Z-618", "Orvane[Q09K]", "UW-482",
                                           "Orvane[Q57K]", "GW14R2"}
                               + kYv2;
    // Unlisted and unknown names get 96x96, and a lowercased known name counts as unknown.
    const QStringList size96 = {"Orvane[Q58]", "Orvane-Q73", "SAMBREX", "WP3307",
                                "UnknownDevice", "tamblindidavur"};
    for (const QString &kind : kinds) {
        const auto add = [&](const QString &model, QSize size) {
            QTest::addRow("%s %s", qPrintable(model), qPrintable(kind)) << model << kind << size;
        };
        for (const QString &model : size100)
            add(model, QSize(100, 100));
        // These models show 80x80 for "Information" and 85x85 for every other kind.
        for (const QString &model : size85)
            add(model, kind == "Information" ? QSize(80, 80) : QSize(85, 85));
        for (const QString &model : size60)
            add(model, QSize(60, 60));
        for (const QString &model : size96)
            add(model, QSize(96, 96));
        // 176x112 for "Knob" only; kYv4's other model has 100x100 for every kind.
        add("Hesk-YV4", kind == "Knob" ? QSize(176, 112) : QSize(112, 112));
        add("Orvane[Q51S]", QSize(80, 80));
        add("Q29", QSize(74, 74));
    }
}

void TestKeyLayout::deviceSize()
{
    QFETCH(QString, model);
    QFETCH(QString, slotKind);
    QFETCH(QSize, size);
    // No row expects the 77x78 passed as the third argument, not even for unknown models, which
    // get 96x96.
    QCOMPARE(Utilities::getDeviceSize(model, slotKind, QSize(77, 78)), size);
}

void TestKeyLayout::largeIconSetting()
{
    // init() removed the settings file, so large icons start switched off.
    QVERIFY(!Utilities::useLargeIcon());
    writeSetting("OrvaneIconMode/LargeIcon", true);
    QVERIFY(Utilities::useLargeIcon());
    // With large icons on, these two 100x100 models grow to 126x126 for the kinds shown, while a
    // kFlipped5x3 model stays at 100x100.
    QCOMPARE(Utilities::getDeviceSize("Orvane[Q51]", "Keypad", QSize()), QSize(126, 126));
    QCOMPARE(Utilities::getDeviceSize("Orvane[Q54]", "btn", QSize()), QSize(126, 126));
    QCOMPARE(Utilities::getDeviceSize("TamblinDidaVur", "Keypad", QSize()), QSize(100, 100));
    // Writing false rather than removing the key checks that the stored value is read, not merely
    // its presence.
    writeSetting("OrvaneIconMode/LargeIcon", false);
    QCOMPARE(Utilities::getDeviceSize("Orvane[Q51]", "Keypad", QSize()), QSize(100, 100));
}

void TestKeyLayout::rotationAngleSetting()
{
    QCOMPARE(Utilities::getRotationAngle(), 0);
    writeSetting("RotationAngle/angle", 270);
    QCOMPARE(Utilities::getRotationAngle(), 270);
    // Stored as a 64-bit integer this time; it must read back as the same int as the plain int
    // above.
    writeSetting("RotationAngle/angle", qlonglong(90));
    QCOMPARE(Utilities::getRotationAngle(), 90);
}

// ---- Encoding ----

void TestKeyLayout::encodingTakesFirstQualityThatFits()
{
    QImage image = noisyImage();
    // Precondition: if quality 100 already fitted, the scan below would stop at its first step and
    // prove nothing.
    QVERIFY(jpeg(image, 100).size() > 9000);

    // The model follows the rotation setting, which init() reset to 0, so the image is encoded
    // unturned and can match jpeg() of the same image.
    const QByteArray bytes = Utilities::getImageByteArrayData("TamblinDidaVur", image, 9000);
    QVERIFY(bytes.size() <= 9000);
    QCOMPARE(QImage::fromData(bytes, "JPG").size(), QSize(100, 100));

    int quality = 100;
    while (jpeg(image, quality).size() > 9000)
        quality -= 4;
    // The loop stops at the first quality that fits, e.g. 100, 96, 92 when only 92 fits; dropping
    // below 0 would mean no quality fitted.
    QVERIFY(quality >= 0);
    QCOMPARE(bytes, jpeg(image, quality));
    // The next step up would not have fitted.
    QVERIFY(jpeg(image, quality + 4).size() > 9000);
}

void TestKeyLayout::budgetEqualToSizeFits()
{
    QImage image = redTopLeftQuadrant();
    const QByteArray best = jpeg(image, 100);
    // A budget exactly equal to the size at quality 100 is accepted, so a size equal to the budget
    // fits.
    QCOMPARE(Utilities::getImageByteArrayData("TamblinDidaVur", image, best.size()), best);

    // One byte less rejects quality 100, and the result must be the encode at the next step down,
    // 96.
    const QByteArray lower = Utilities::getImageByteArrayData("TamblinDidaVur", image,
                                                              best.size() - 1);
    QVERIFY(lower.size() < best.size());
    QCOMPARE(lower, jpeg(image, 96));
}

// The hint in, the quality used out: the bytes are the plain encode at the
// reported quality, which is the top-down scan's or (stopping early on the
// way up) one step below it.
void TestKeyLayout::encodingWithAHint_data()
{
    // A hintOffset of 1000 marks a row whose hint is absoluteHint itself; otherwise the hint is
    // the best quality plus the offset, e.g. best 88 with offset 4 gives 92.
    QTest::addColumn<int>("hintOffset");
    QTest::addColumn<int>("absoluteHint"); // when hintOffset is 1000
    // -1 stands for no hint; 1234 lies far above any JPEG quality.
    QTest::newRow("no hint") << 1000 << -1;
    QTest::newRow("right") << 0 << 0;
    QTest::newRow("one step high") << 4 << 0;
    QTest::newRow("one step low") << -4 << 0;
    QTest::newRow("absurd") << 1000 << 1234;
}

void TestKeyLayout::encodingWithAHint()
{
    QFETCH(int, hintOffset);
    QFETCH(int, absoluteHint);
    QImage image = noisyImage();
    int best = 100;
    while (jpeg(image, best).size() > 9000)
        best -= 4;
    // quality goes in as the hint and comes back as the quality actually used.
    int quality = hintOffset == 1000 ? absoluteHint : best + hintOffset;

    const QByteArray bytes = Utilities::getImageByteArrayData("TamblinDidaVur", image, 9000,
                                                              &quality);

    // The reported quality must be the scan's best or one step of 4 below it, never higher, e.g.
    // best 88 allows 84 or 88.
    QVERIFY2(quality <= best && quality >= best - 4, qPrintable(QString::number(quality)));
    QVERIFY(bytes.size() <= 9000);
    // Whatever quality is reported, the bytes must equal jpeg() at exactly that quality.
    QCOMPARE(bytes, jpeg(image, quality));
}

// An animation's later frame: one that fits at the given quality keeps it.
void TestKeyLayout::encodingAtMostAQuality()
{
    QImage image = redTopLeftQuadrant();
    // The frame fits at the cap of 60, so it is encoded at 60 and not at a higher quality that
    // might also fit.
    QCOMPARE(Utilities::getImageByteArrayDataAtMost("TamblinDidaVur", image, 9000, 60),
             jpeg(image, 60));
    // One that does not goes lower for itself.
    QImage noisy = noisyImage();
    int best = 100;
    while (jpeg(noisy, best).size() > 9000)
        best -= 4;
    // best at most 92 keeps the cap best + 8 within 100; a cap two steps above best shows the
    // search comes down from the cap to the same quality as the full scan.
    QVERIFY(best >= 0 && best <= 92);
    QCOMPARE(Utilities::getImageByteArrayDataAtMost("TamblinDidaVur", noisy, 9000, best + 8),
             jpeg(noisy, best));
}

void TestKeyLayout::unreachableBudgetGivesDefaultQuality_data()
{
    // Budgets that not even quality 0 can meet for the noisy image, one below zero, one zero and
    // one small positive.
    QTest::addColumn<int>("budget");
    QTest::newRow("negative") << -1;
    QTest::newRow("zero") << 0;
    QTest::newRow("below quality 0") << 100;
}

void TestKeyLayout::unreachableBudgetGivesDefaultQuality()
{
    QFETCH(int, budget);
    QImage image = noisyImage();
    // The hint starts at 40 to show that the call overwrites it.
    int quality = 40;
    const QByteArray bytes = Utilities::getImageByteArrayData("TamblinDidaVur", image, budget,
                                                              &quality);
    // With no quality fitting, the result is an encode larger than the budget rather than an empty
    // array, and quality reports -1.
    QVERIFY(bytes.size() > budget);
    QCOMPARE(bytes, jpeg(image, -1));
    QCOMPARE(quality, -1);
}

void TestKeyLayout::imageIsTurnedPerModel_data()
{
    // settingAngle is written to the settings before encoding; corner is the quadrant where the
    // red square must end up.
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("settingAngle");
    QTest::addColumn<int>("corner");

    // Models that turn by the stored angle; every other list below turns by a fixed angle and
    // ignores the setting.
    const QStringList userAngle = kFlipped5x3 + kYv4 + QStringList{"HB47"};
    // A fixed clockwise turn of 270 degrees carries the red top-left quadrant to the bottom left.
    const QStringList turned270 = kColumnWise5x3 + QStringList{"L6202L", "Z-618"};
    const QStringList turned90 = {"Hesk-YV7", "KEBA", "ZP6IN2"};
    const QStringList turned180 = {"VDR470", "GW340", "HB82"};
    const QStringList notTurned = QStringList{"Orvane[Q51]", "Orvane[Q64]", "Hesk-YV2"}
                                  + kUnlisted;
    // Turning is clockwise: 90 takes the top-left corner to the top right.
    const QVector<QPair<int, int>> userCases = {{0, TopLeft}, {90, TopRight}, {180, BottomRight},
                                                {270, BottomLeft}};
    // Each userAngle model runs at all four stored angles.
    for (const auto &[angle, corner] : userCases) {
        for (const QString &model : userAngle)
            QTest::addRow("%s at %d", qPrintable(model), angle) << model << angle << corner;
    }
    // Fixed-angle models run with the setting at 0 and at 180; the same corner under both shows
    // the setting is ignored, e.g. a turned90 model shows top right both times.
    for (const int angle : {0, 180}) {
        const auto add = [&](const QStringList &models, int corner) {
            for (const QString &model : models)
                QTest::addRow("%s at %d", qPrintable(model), angle) << model << angle << corner;
        };
        add(turned270, BottomLeft);
        add(turned90, TopRight);
        add(turned180, BottomRight);
        add(notTurned, TopLeft);
    }
}

void TestKeyLayout::imageIsTurnedPerModel()
{
    QFETCH(QString, model);
    QFETCH(int, settingAngle);
    QFETCH(int, corner);
    // The setting is written before encoding, since the turn is chosen inside
    // getImageByteArrayData.
    writeSetting("RotationAngle/angle", settingAngle);
    QImage image = redTopLeftQuadrant();
    // redCorner() returns -1 when decoding fails, when the size is not 100x100 or when not exactly
    // one quadrant is red, so any of these fails the row.
    QCOMPARE(redCorner(Utilities::getImageByteArrayData(model, image, 9000)), corner);
}

void TestKeyLayout::encodingLeavesImageUnchanged()
{
    // At angle 90 the first model below turns the image, and the second turns by its fixed angle,
    // so both calls take a turning path.
    writeSetting("RotationAngle/angle", 90);
    QImage image = redTopLeftQuadrant();
    const QImage copy = image.copy();
    // The returned bytes are dropped; only the effect on the caller's image is checked.
    Utilities::getImageByteArrayData("TamblinDidaVur", image, 100);
    Utilities::getImageByteArrayData("Orvane[Q51S]", image, 9000);
    // A turn done in place on the caller's image would change its pixels and fail this comparison.
    QCOMPARE(image, copy);
    QCOMPARE(image.format(), QImage::Format_RGB32);
}

// QTEST_GUILESS_MAIN builds a QCoreApplication, so these tests need no display; the moc include is
// needed because a Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestKeyLayout)
#include "tst_keylayout.moc"
