/*
 * Translates between the ways a key position is numbered for each device model: the software's
 * grid index, the location numbers the device uses, key codes the device reports, and column and
 * row coordinates. Model names are sorted into families by exact string match, and each public
 * mapping checks families in turn and applies that family's table or formula; an unknown model
 * falls back to identity or -1 depending on the mapping. The same families set each model's key
 * image size and the rotation applied before JPEG encoding. Encoding searches for a quality that
 * fits a byte budget, and the user's rotation angle is read from a settings file through a cache
 * guarded by a mutex.
 */
#include "OVCommon/src/utilities.h"

#include "OVCommon/src/jpegqualitysearch.h"
#include "OVCommon/src/jpegsizemodel.h"
#include "OVCommon/src/ovfilestamps.h"

#include "ovlibrary/storage/dataformatconversion.h"

#include <QByteArray>
#include <QImage>
#include <QLatin1String>
#include <QMutex>
#include <QMutexLocker>
#include <QPoint>
#include <QFileInfo>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <initializer_list>

namespace {

// An exact, case-sensitive comparison against each name in turn.
bool isOneOf(const QString &model, std::initializer_list<QLatin1String> models)
{
    for (const QLatin1String &candidate : models) {
        if (model == candidate)
            return true;
    }
    return false;
}

// Both ends are inclusive.
bool inRange(int value, int first, int last) { return value >= first && value <= last; }

// ---- Model families shared by several tables ----

// Models whose 5 x 3 grid is mounted upside down in the housing.
bool isFlipped5x3Model(const QString &model)
{
    return isOneOf(model, {QLatin1String("Orvane[Q51V2]"), QLatin1String("ZenloPro"),
                           QLatin1String("LF-730"), QLatin1String("KivoDeviceVision02"),
                           QLatin1String("TamblinDidaVur"), QLatin1String("UQ6"),
                           QLatin1String("JRMQ51-ARA"), QLatin1String("JRMQ51_D")});
}

// Models whose 5 x 3 grid is numbered column by column from the bottom.
bool isColumnWise5x3Model(const QString &model)
{
    return isOneOf(model, {QLatin1String("Orvane[Q51S]"), QLatin1String("ZenloProV2"),
                           QLatin1String("UW-371"), QLatin1String("WZR-ONE"),
                           QLatin1String("NT280"), QLatin1String("KivoDeviceVision01"),
                           QLatin1String("PQN-L6203L"), QLatin1String("VDR620"),
                           QLatin1String("VDR620E"), QLatin1String("VDR620R"),
                           QLatin1String("GW270"), QLatin1String("RV06"),
                           QLatin1String("OMRU_UQ27"), QLatin1String("Pindel_UQ27"),
                           QLatin1String("JRMQ51S-ARA")});
}

// Every model with a 5 x 3 grid plus a sixth column of three keys.
bool isGrid5x3Model(const QString &model)
{
    // Both numbering sub-families, plus five models that use the plain 5 x 3 coordinate layout
    // with no location table of their own except HB47 and L6202L.
    return isFlipped5x3Model(model) || isColumnWise5x3Model(model)
           || isOneOf(model, {QLatin1String("Orvane[Q51]"), QLatin1String("PQN-L6201"),
                              QLatin1String("HB47"), QLatin1String("L6202L"),
                              QLatin1String("Orvane[Q54]")});
}

// Z-618 and Hesk-YV7 are not in this family even though the capability list groups them with it;
// each has its own layout branches.
bool isYv2FamilyModel(const QString &model)
{
    return isOneOf(model, {QLatin1String("Hesk-YV2"), QLatin1String("ZenloProKB"),
                           QLatin1String("VDR07"), QLatin1String("VDR07E"),
                           QLatin1String("VDR07R"), QLatin1String("HB82"),
                           QLatin1String("Hesk-YV2E"), QLatin1String("WZR-TWO"),
                           QLatin1String("GW21YV2")});
}

bool isYv4Model(const QString &model)
{
    return isOneOf(model, {QLatin1String("Hesk-YV4"), QLatin1String("EJ_T400")});
}

// KEBA and ZP6IN2 are kept apart from this family because their coordinates run column-wise.
bool isGrid3x5Model(const QString &model)
{
    return isOneOf(model, {QLatin1String("Orvane[Q64]"), QLatin1String("orvaneQ64"),
                           QLatin1String("VDR470"), QLatin1String("ZP-3"),
                           QLatin1String("GW340"), QLatin1String("JRMQ64_QZT")});
}

bool isKebaModel(const QString &model)
{
    return isOneOf(model, {QLatin1String("KEBA"), QLatin1String("ZP6IN2")});
}

bool isGrid4x3Model(const QString &model)
{
    return isOneOf(model, {QLatin1String("Orvane[Q09K]"), QLatin1String("UW-482"),
                           QLatin1String("Orvane[Q57K]"), QLatin1String("Q29"),
                           QLatin1String("GW14R2")});
}

// ---- Grid index to location ----

QVector<int> descending(int from)
{
    // For example, descending(6) gives 6, 5, 4, 3, 2, 1. A start below 1 gives an empty list.
    QVector<int> locations;
    for (int location = from; location >= 1; --location)
        locations.append(location);
    return locations;
}

// The locations of grid index 0, 1, 2, ...; empty for models numbered in grid order.
QVector<int> deviceLocationsOf(const QString &model)
{
    // The families are disjoint, so the order of the checks only decides speed. For a flipped
    // model, grid index 0 maps to location 11 and index 10 maps to 1.
    if (isFlipped5x3Model(model))
        return {11, 12, 13, 14, 15, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5};
    // Grid index 0 maps to location 5, index 1 to 10 and index 3 to 4.
    if (model == QLatin1String("HB47"))
        return {5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7, 12, 1, 6, 11};
    if (isColumnWise5x3Model(model))
        return {13, 10, 7, 4, 1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3};
    // Only 12 entries, so grid index 12 and up fall back to index + 1 in mapToDeviceLocation.
    if (model == QLatin1String("L6202L"))
        return {13, 10, 7, 4, 14, 11, 8, 5, 15, 12, 9, 6};
    if (isYv4Model(model))
        return {11, 12, 13, 14, 15, 6, 7, 8, 9, 10, 1, 2, 3, 4};
    if (model == QLatin1String("Z-618"))
        return {4, 1, 5, 2, 6, 3};
    if (model == QLatin1String("Hesk-YV7"))
        return {18, 3, 6, 9, 12, 15, 17, 2, 5, 8, 11, 14, 16, 1, 4, 7, 10, 13};
    if (isOneOf(model, {QLatin1String("VDR470"), QLatin1String("GW340")}))
        return descending(15);
    if (isKebaModel(model))
        return {3, 6, 9, 12, 15, 2, 5, 8, 11, 14, 1, 4, 7, 10, 13};
    if (model == QLatin1String("HB82"))
        return descending(6);
    return {};
}

// ---- Key code to location ----

int yv7SoftwareLocation(int keyCode)
{
    // Codes 1 to 12 go through the table, so code 1 gives location 3 and code 4 gives 12. The
    // listed codes from 32 up map to the bottom-row locations 20 to 26, and any other code, 36 for
    // instance, is returned unchanged.
    static const int kKeys[] = {3, 6, 9, 12, 2, 5, 8, 11, 1, 4, 7, 10};
    if (inRange(keyCode, 1, 12))
        return kKeys[keyCode - 1];
    switch (keyCode) {
    case 32: return 20;
    case 33: return 21;
    case 34: return 22;
    case 35: return 23;
    case 37: return 26;
    case 48: return 25;
    case 49: return 24;
    default: return keyCode;
    }
}

// ---- Coordinates to location ----

int grid5x3Location(int column, int row)
{
    // Column 2, row 1 gives 1*5 + 2 + 1 = 8. Column 5, row 1 gives 17 in the extra column.
    if (inRange(column, 0, 4) && inRange(row, 0, 2))
        return row * 5 + column + 1;
    if (column == 5 && inRange(row, 0, 2))
        return 16 + row;
    return -1;
}

// The nine keys of the YV2 family: a 3 x 2 block and three more on the right.
struct Yv2Key
{
    // The number the key has on the device.
    int location;
    int column;
    int row;
};

// Locations 1 to 6 fill columns 0 to 2 in two rows, 7 and 8 fill column 3, and 9 sits alone at
// column 4, row 1. Column 4, row 0 has no key, so it maps to -1.
constexpr Yv2Key kYv2Keys[] = {{1, 0, 0}, {2, 1, 0}, {3, 2, 0}, {4, 0, 1}, {5, 1, 1},
                               {6, 2, 1}, {7, 3, 0}, {8, 3, 1}, {9, 4, 1}};

// A linear scan of the table; yv2Coordinates is its inverse over the same entries.
int yv2Location(int column, int row)
{
    for (const Yv2Key &key : kYv2Keys) {
        if (key.column == column && key.row == row)
            return key.location;
    }
    return -1;
}

QPoint yv2Coordinates(int location)
{
    for (const Yv2Key &key : kYv2Keys) {
        if (key.location == location)
            return QPoint(key.column, key.row);
    }
    return QPoint(-1, -1);
}

int yv7Location(int column, int row)
{
    // Column 0, row 0 gives 18 and row 2 gives 16. Column 3, row 2 gives (2)*3 + 1 = 7.
    if (!inRange(row, 0, 2))
        return -1;
    if (column == 0)
        return 18 - row;
    if (inRange(column, 1, 5))
        return (column - 1) * 3 + (3 - row);
    return -1;
}

int rowMajorLocation(int column, int row, int columns, int rows)
{
    // With 3 columns and 5 rows, column 2, row 4 gives 4*3 + 2 + 1 = 15.
    if (inRange(column, 0, columns - 1) && inRange(row, 0, rows - 1))
        return row * columns + column + 1;
    return -1;
}

// ---- Location to coordinates ----

QPoint rowMajorCoordinates(int location, int columns, int count)
{
    // count bounds the valid locations. For example, location 7 with 5 columns gives column 1, row
    // 1.
    if (inRange(location, 1, count))
        return QPoint((location - 1) % columns, (location - 1) / columns);
    return QPoint(-1, -1);
}

// Locations 20 and up sit on a fourth row below the grid.
QPoint bottomRowCoordinates(int location, int last)
{
    // Location 22 gives column 2, row 3. last is the highest valid bottom-row location.
    if (inRange(location, 20, last))
        return QPoint(location - 20, 3);
    return QPoint(-1, -1);
}

QPoint grid5x3Coordinates(int location)
{
    // Locations 1 to 15 are the grid, 16 to 18 the extra column, and 20 to 23 the bottom row. 19
    // matches none of these and gives (-1, -1).
    if (inRange(location, 1, 15))
        return rowMajorCoordinates(location, 5, 15);
    if (inRange(location, 16, 18))
        return QPoint(5, location - 16);
    return bottomRowCoordinates(location, 23);
}

QPoint z618Coordinates(int location)
{
    // Locations 1 to 3 run down column 1 and 4 to 6 run down column 0.
    if (inRange(location, 1, 3))
        return QPoint(1, location - 1);
    if (inRange(location, 4, 6))
        return QPoint(0, location - 4);
    return QPoint(-1, -1);
}

QPoint yv7Coordinates(int location)
{
    if (inRange(location, 1, 18))
        return rowMajorCoordinates(location, 6, 18);
    return bottomRowCoordinates(location, 26);
}

QPoint kebaCoordinates(int location)
{
    // The inverse of the KEBA formula in getLocationByCoordinates. Location 1 gives (0, 2), 3
    // gives (0, 0) and 14 gives (4, 1).
    if (inRange(location, 1, 15))
        return QPoint((location - 1) / 3, 2 - (location - 1) % 3);
    return QPoint(-1, -1);
}

// ---- Rotation of key images ----

struct Rotation
{
    // When false, angle is not applied.
    bool rotate = false;
    // In degrees, passed on to the encoder as given.
    double angle = 0;
    bool flags = false; // passed as both encoder flags
};

bool isUserAngleModel(const QString &model)
{
    return isFlipped5x3Model(model) || isYv4Model(model) || model == QLatin1String("HB47");
}

Rotation rotationOf(const QString &model, int userAngle)
{
    if (isUserAngleModel(model)) {
        const int angle = userAngle == Utilities::kReadRotationSetting
            ? Utilities::getRotationAngle()
            : userAngle;
        // An angle of 0 or below turns rotation off, but the encoder flags stay set for these
        // models.
        return {angle > 0, double(angle), true};
    }
    // The remaining families get a fixed angle and ignore userAngle. Any model not listed gets no
    // rotation and both flags cleared.
    if (isColumnWise5x3Model(model)
        || isOneOf(model, {QLatin1String("L6202L"), QLatin1String("Z-618")}))
        return {true, 270, false};
    if (isKebaModel(model) || model == QLatin1String("Hesk-YV7"))
        return {true, 90, false};
    if (isOneOf(model, {QLatin1String("VDR470"), QLatin1String("GW340"), QLatin1String("HB82")}))
        return {true, 180, false};
    return {};
}

QByteArray budgetedJpeg(const QString &model, const QImage &image, int byteBudget, int hint,
                        int ceiling, int *quality, int userAngle)
{
    // The rotation is worked out once, and every trial encode in the search reuses it.
    const Rotation rotation = rotationOf(model, userAngle);
    const auto encode = [&](int jpegQuality) {
        return DataFormatConversion::QImageToQByteArray(image, "JPG", jpegQuality,
                                                        rotation.rotate, rotation.angle,
                                                        rotation.flags, rotation.flags);
    };
    // hint is the starting quality and ceiling the highest quality the search may pick. The
    // result's quality is kNoQuality when no encoding fits byteBudget.
    const JpegQualitySearch::Result result =
        JpegSizeModel::shared().search(image, encode, byteBudget, hint, ceiling);
    // Written before the fallback, so on failure the caller sees kNoQuality.
    if (quality)
        *quality = result.quality;
    if (result.quality != JpegQualitySearch::kNoQuality)
        return result.bytes;
    // Nothing fits: an oversized image is still better than a blank key.
    return encode(-1);
}

} // namespace

int Utilities::mapToDeviceLocation(const QString &model, int gridIndex)
{
    // An empty table or an index outside it gives gridIndex + 1. For example, HB82 index 2 maps to
    // location 4, while an unknown model's index 2 maps to 3.
    const QVector<int> locations = deviceLocationsOf(model);
    if (gridIndex >= 0 && gridIndex < locations.size())
        return locations.at(gridIndex);
    return gridIndex + 1;
}

int Utilities::mapToSoftwareLocation(const QString &model, int keyCode)
{
    // This table equals the flipped table in deviceLocationsOf, and it is its own inverse: code 1
    // gives 11 and code 11 gives 1.
    if (isFlipped5x3Model(model) || isYv4Model(model)) {
        static const int kKeys[] = {11, 12, 13, 14, 15, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5};
        return inRange(keyCode, 1, 15) ? kKeys[keyCode - 1] : keyCode;
    }
    if (model == QLatin1String("L6202L")) {
        // Code 1 gives location 13 and code 4 gives 10. Codes above 12 pass through.
        static const int kKeys[] = {13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6};
        return inRange(keyCode, 1, 12) ? kKeys[keyCode - 1] : keyCode;
    }
    if (model == QLatin1String("Hesk-YV7"))
        return yv7SoftwareLocation(keyCode);
    return keyCode;
}

int Utilities::getLocationByCoordinates(const QString &model, int column, int row)
{
    // Returns -1 for an unknown model or a position off the layout.
    if (isGrid5x3Model(model))
        return grid5x3Location(column, row);
    if (isYv2FamilyModel(model))
        return yv2Location(column, row);
    if (isYv4Model(model))
        return inRange(column, 0, 4) && inRange(row, 0, 2) ? (2 - row) * 5 + column + 1 : -1;
    if (model == QLatin1String("Z-618"))
        return column == 1 && inRange(row, 0, 2) ? row + 1 : -1;
    if (model == QLatin1String("Hesk-YV7"))
        return yv7Location(column, row);
    if (isGrid3x5Model(model))
        return rowMajorLocation(column, row, 3, 5);
    if (isKebaModel(model))
        return inRange(column, 0, 4) && inRange(row, 0, 2) ? column * 3 + (3 - row) : -1;
    if (isGrid4x3Model(model))
        return rowMajorLocation(column, row, 4, 3);
    if (model == QLatin1String("SAMBREX"))
        return row;
    return -1;
}

int Utilities::getLocationByCoordinates(const QString &model, const QPoint &point)
{
    return getLocationByCoordinates(model, point.x(), point.y());
}

int Utilities::getLocationByCoordinates(const QString &model, const QString &position)
{
    // Accepts "column,row". "3,1" gives parts 3 and 1. "3" or "1,2,3" has the wrong part count and
    // gives -1.
    const QStringList parts = position.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return -1;
    // toInt gives 0 for a part that is not a number or does not fit.
    return getLocationByCoordinates(model, parts.at(0).toInt(nullptr, 10),
                                    parts.at(1).toInt(nullptr, 10));
}

QPoint Utilities::getCoordinatesByLocation(const QString &model, int location)
{
    // Inverse of getLocationByCoordinates family by family. Unknown models give (-1, -1).
    if (isGrid5x3Model(model))
        return grid5x3Coordinates(location);
    if (isYv2FamilyModel(model))
        return yv2Coordinates(location);
    if (isYv4Model(model))
        return rowMajorCoordinates(location, 5, 15);
    if (model == QLatin1String("Z-618"))
        return z618Coordinates(location);
    if (model == QLatin1String("Hesk-YV7"))
        return yv7Coordinates(location);
    if (isGrid3x5Model(model))
        return rowMajorCoordinates(location, 3, 15);
    if (isKebaModel(model))
        return kebaCoordinates(location);
    if (isGrid4x3Model(model))
        return rowMajorCoordinates(location, 4, 12);
    if (model == QLatin1String("SAMBREX"))
        return QPoint(location, location);
    return QPoint(-1, -1);
}

QSize Utilities::getDeviceSize(const QString &model, const QString &slotKind, QSize size)
{
    Q_UNUSED(size); // every model has a fixed key size
    // Reads the settings file on every call through useLargeIcon.
    if (isOneOf(model, {QLatin1String("Orvane[Q51]"), QLatin1String("Orvane[Q54]")}))
        return useLargeIcon() ? QSize(126, 126) : QSize(100, 100);
    if (isFlipped5x3Model(model) || isKebaModel(model)
        || isOneOf(model, {QLatin1String("PQN-L6201"), QLatin1String("VDR470"),
                           QLatin1String("ZP-3"), QLatin1String("GW340"),
                           QLatin1String("EJ_T400")}))
        return QSize(100, 100);
    if (model == QLatin1String("Hesk-YV4"))
        return slotKind == QLatin1String("Knob") ? QSize(176, 112) : QSize(112, 112);
    if (model == QLatin1String("Orvane[Q51S]"))
        return QSize(80, 80);
    if (isColumnWise5x3Model(model)
        || isOneOf(model, {QLatin1String("L6202L"), QLatin1String("Hesk-YV7"),
                           QLatin1String("Orvane[Q64]"), QLatin1String("orvaneQ64"),
                           QLatin1String("JRMQ64_QZT")}))
        return slotKind == QLatin1String("Information") ? QSize(80, 80) : QSize(85, 85);
    if (isYv2FamilyModel(model)
        || isOneOf(model, {QLatin1String("HB47"), QLatin1String("Z-618"),
                           QLatin1String("Orvane[Q09K]"), QLatin1String("UW-482"),
                           QLatin1String("Orvane[Q57K]"), QLatin1String("GW14R2")}))
        return QSize(60, 60);
    if (model == QLatin1String("Q29"))
        return QSize(74, 74);
    // The fallback for any model not listed, including an unknown one.
    return QSize(96, 96);
}

bool Utilities::useLargeIcon()
{
    // Opened anew on each call with no caching; a missing key reads as false.
    QSettings settings(getOrvaneConfigFilePath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("OrvaneIconMode/LargeIcon"), false).toBool();
}

bool Utilities::followsRotationSetting(const QString &model)
{
    return isUserAngleModel(model);
}

int Utilities::getRotationAngle()
{
    // Asked for every key image: one look at the settings file, which is
    // read again only when it changed, and never when it is not a regular
    // file (reading a pipe would stop the program).
    static QMutex mutex;
    // The path, stamp and angle from the last read, shared by every thread and guarded by mutex.
    static QString readFile;
    static QByteArray readStamp;
    static int angle = 0;
    const QString file = getOrvaneConfigPath() + QStringLiteral("/OrvaneConfig.plist");
    // Taken before the lock, so a slow stat does not hold other callers. Only the comparison and
    // the reread run under the lock.
    const QByteArray stamp = OVFileStamps::shared().fileStamp(file);
    QMutexLocker locker(&mutex);
    // readFile starts empty and this path never is, so the first call always reads the file.
    if (file != readFile || stamp != readStamp) {
        QSettings settings(QFileInfo(file).isFile() ? file : QString(), QSettings::IniFormat);
        // Read as a 64-bit number and then narrowed to int; a missing key gives 0.
        angle = int(settings.value(QStringLiteral("RotationAngle/angle"), 0).toLongLong());
        readFile = file;
        readStamp = stamp;
    }
    return angle;
}

QByteArray Utilities::getImageByteArrayData(const QString &model, QImage &image, int byteBudget,
                                            int *quality, int rotationAngle)
{
    // *quality is both the starting hint and, on return, the chosen quality. A null pointer starts
    // the search with -1, and the ceiling is 100.
    return budgetedJpeg(model, image, byteBudget, quality ? *quality : -1, 100, quality,
                        rotationAngle);
}

QByteArray Utilities::getImageByteArrayDataAtMost(const QString &model, QImage &image,
                                                  int byteBudget, int maxQuality, int rotationAngle)
{
    // maxQuality is both the start and the ceiling, and the chosen quality is not reported.
    return budgetedJpeg(model, image, byteBudget, maxQuality, maxQuality, nullptr, rotationAngle);
}
