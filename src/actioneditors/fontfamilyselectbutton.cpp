#include "actioneditors/fontfamilyselectbutton.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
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

} // namespace

QList<QPair<int, QString>> FontFamilySelectButton::externalFonts;
int FontFamilySelectButton::defaultFontID = -1;

void FontFamilySelectButton::initExternalFont()
{
    externalFonts.clear();
    int index = 0;
    for (const char *file : kFontFiles) {
        const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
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
