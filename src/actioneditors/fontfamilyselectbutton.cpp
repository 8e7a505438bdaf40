#include "actioneditors/fontfamilyselectbutton.h"

#include <QApplication>
#include <QFont>
#include <QByteArray>
#include <QFontDatabase>
#include <QResource>
#include <QStringList>

namespace {

const char *const kFontFiles[] = {
    ":/fonts/Remem/Remem-Regular.ttf",
    ":/fonts/Quicksand/Quicksand-Regular.ttf",
    ":/fonts/Merienda/Merienda-Regular.ttf",
    ":/fonts/HarmonyOS Sans/HarmonyOS_Sans/HarmonyOS_Sans_Regular.ttf",
    ":/fonts/FZFreeFont/FZFangSong-Z02S.ttf",
    ":/fonts/FZFreeFont/FZHei-B01S.ttf",
    ":/fonts/FZFreeFont/FZKai-Z03S.ttf",
    ":/fonts/FZFreeFont/FZShuSong-Z01S.ttf",
    ":/fonts/Erial.ttf",
    ":/fonts/Comfortaa/Comfortaa-Regular.ttf",
    ":/fonts/Chromate.ttf",
    ":/fonts/Archivo/Archivo-Regular.ttf",
    ":/fonts/AlibabaPuHuiTi-3/AlibabaPuHuiTi-3-105-Heavy.ttf",
    ":/fonts/AlibabaPuHuiTi-3/AlibabaPuHuiTi-3-115-Black.ttf",
    ":/fonts/AlibabaSans/AlibabaSans-Black.ttf",
    ":/fonts/AlibabaSans/AlibabaSans-Bold.ttf",
    ":/fonts/AlibabaSans/AlibabaSans-Heavy.ttf",
    ":/fonts/AlibabaSans/AlibabaSans-Light.ttf",
    ":/fonts/AlibabaSans/AlibabaSans-Medium.ttf",
    ":/fonts/AlibabaSans/AlibabaSans-Regular.ttf",
    ":/fonts/AlibabaSansItalics/AlibabaSans-BoldItalic.ttf",
    ":/fonts/AlibabaSansItalics/AlibabaSans-HeavyItalic.ttf",
    ":/fonts/AlibabaSansItalics/AlibabaSans-Italic.ttf",
    ":/fonts/AlibabaSansItalics/AlibabaSans-LightItalic.ttf",
    ":/fonts/AlibabaSansItalics/AlibabaSans-MediumItalic.ttf",
};
constexpr int kDefaultFontIndex = 3;

// The fonts lie uncompressed in the program and are handed over in place:
// reading them from the file would keep a second copy, some 16 MB, for as
// long as the program runs.
int addBuiltInFont(const QString &path)
{
    const QResource resource(path);
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
        return QFontDatabase::addApplicationFont(path);
    return QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
        reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())));
}

} // namespace

QList<QPair<int, QString>> FontFamilySelectButton::externalFonts;
int FontFamilySelectButton::defaultFontID = -1;

void FontFamilySelectButton::initExternalFont()
{
    externalFonts.clear();
    int index = 0;
    for (const char *file : kFontFiles) {
        const int id = addBuiltInFont(QString::fromUtf8(file));
        if (index++ == kDefaultFontIndex)
            defaultFontID = id;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            externalFonts.prepend({id, families.first()});
    }
}

QString FontFamilySelectButton::getDefaultFontFamilyName()
{
    const QStringList families = QFontDatabase::applicationFontFamilies(defaultFontID);
    return families.isEmpty() ? QApplication::font().family() : families.first();
}
