/*
 * Registers the fonts built into the resources with the application font database and offers their
 * families in a drop-down menu. A button copies the static family list as it stands when the
 * button is constructed. So initExternalFont has to run first for the built-in families to appear;
 * with no registered families, the button lists the system's simplified-Chinese families instead.
 * Registration hands uncompressed resources over in place, records the default font's id, and
 * makes each name a file was once known by draw in the family that file now holds. A left-button
 * release rebuilds the menu, runs it and emits selectFontFamily only for a different family.
 */
#include "actioneditors/fontfamilyselectbutton.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QMenu>
#include <QMouseEvent>
#include <QResource>
#include <QStringList>

#include "OVCommon/src/language/languageutilities.h"
#include "widgets/ovselectbutton.h"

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
// This index into the file list, or into an override list, picks the file whose id becomes
// defaultFontID. With an override list of four files or fewer, defaultFontID keeps its previous
// value.
constexpr int kDefaultFontIndex = 3;

// The family names each file was once known by, in the order of the files:
// its own name and, where it has one, the name of its wider family.
const std::initializer_list<const char *> kOriginalFamilies[] = {
    {"Remem-Regular"},
    {"Quicksand"},
    {"Merienda"},
    {"HarmonyOS Sans"},
    {"FZFangSong-Z02S"},
    {"FZHei-B01S"},
    {"FZKai-Z03S"},
    {"FZShuSong-Z01S"},
    {"Erial"},
    {"Comfortaa"},
    {"Chromate"},
    {"Archivo"},
    {"Alibaba PuHuiTi 3.0 105 Heavy", "Alibaba PuHuiTi 3.0"},
    {"Alibaba PuHuiTi 3.0 115 Black", "Alibaba PuHuiTi 3.0"},
    {"Alibaba Sans Black", "Alibaba Sans"},
    {"Alibaba Sans"},
    {"Alibaba Sans Heavy", "Alibaba Sans"},
    {"Alibaba Sans Light", "Alibaba Sans"},
    {"Alibaba Sans Medium", "Alibaba Sans"},
    {"Alibaba Sans"},
    {"Alibaba Sans"},
    {"Alibaba Sans Heavy", "Alibaba Sans"},
    {"Alibaba Sans"},
    {"Alibaba Sans Light", "Alibaba Sans"},
    {"Alibaba Sans Medium", "Alibaba Sans"},
};

// A function-local static, so the override exists before its first use. An empty list means the
// built-in files are used.
QStringList &fontFilesOverride()
{
    static QStringList paths;
    return paths;
}

QStringList fontFiles()
{
    if (!fontFilesOverride().isEmpty())
        return fontFilesOverride();
    QStringList paths;
    for (const char *file : kFontFiles)
        paths.append(QString::fromUtf8(file));
    return paths;
}

// A title naming a family the file was known by draws in what it holds now.
void substituteOriginalNames(int fileIndex, const QString &shippedFamily)
{
    // An override list can be longer than this table; files past the end of the table get no
    // substitutions.
    if (fileIndex >= int(std::size(kOriginalFamilies)))
        return;
    for (const char *original : kOriginalFamilies[fileIndex]) {
        const QString name = QString::fromUtf8(original);
        // Skips a name equal to the shipped family, which needs no substitute, and a substitute
        // already listed, so registering again adds nothing new.
        if (name != shippedFamily && !QFont::substitutes(name).contains(shippedFamily))
            QFont::insertSubstitution(name, shippedFamily);
    }
}

// The fonts lie uncompressed in the program and are handed over in place:
// reading them from the file would keep a second copy, some 16 MB, for as
// long as the program runs.
int addBuiltInFont(const QString &path)
{
    const QResource resource(path);
    // A path that is not a resource, such as a test file on disk, or a compressed resource is read
    // by the font database itself.
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
        return QFontDatabase::addApplicationFont(path);
    // fromRawData wraps the resource bytes without copying them, so the font database reads them
    // where they lie.
    return QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
        reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())));
}

} // namespace

QList<QPair<int, QString>> FontFamilySelectButton::externalFonts;
int FontFamilySelectButton::defaultFontID = -1;

void FontFamilySelectButton::initExternalFont()
{
    // Only the list is cleared. Fonts registered earlier stay in the database under their old ids.
    externalFonts.clear();
    const QStringList files = fontFiles();
    for (int index = 0; index < files.size(); ++index) {
        const int id = addBuiltInFont(files.at(index));
        // This is recorded even when registration failed. The id is then -1, and
        // getDefaultFontFamilyName falls back to the application font.
        if (index == kDefaultFontIndex)
            defaultFontID = id;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            continue;
        // prepend puts the last file first: with the built-in list, file 24 heads the menu and
        // file 0 ends it. Only the first family of each file is listed.
        externalFonts.prepend({id, families.first()});
        substituteOriginalNames(index, families.first());
    }
}

void FontFamilySelectButton::overrideFontFilesForTesting(const QStringList &paths)
{
    fontFilesOverride() = paths;
}

QString FontFamilySelectButton::getDefaultFontFamilyName()
{
    const QStringList families = QFontDatabase::applicationFontFamilies(defaultFontID);
    return families.isEmpty() ? QApplication::font().family() : families.first();
}

FontFamilySelectButton::FontFamilySelectButton(QWidget *parent)
    : QPushButton(parent),
      m_checkIcon(QStringLiteral(":/images/selected.png")),
      m_menu(new QMenu)
{
    m_menu->setStyleSheet(OVSelectButton::menuStyleSheet(false));
    for (const auto &font : std::as_const(externalFonts))
        m_families.append(font.second);
    if (m_families.isEmpty())
        m_families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    m_currentFamily = getDefaultFontFamilyName();
    setStyleSheet(OVSelectButton::buttonStyleSheet(false));
    setToolTip(LanguageUtilities::instance(nullptr)->getTranslation(
        QStringLiteral("FontFamily"), QStringLiteral("字体族"), QString()));
    setText(m_currentFamily);
}

FontFamilySelectButton::~FontFamilySelectButton()
{
    // Clears the default action before clearing the menu, so the menu keeps no pointer to a
    // deleted action. The menu has no parent, so the button deletes it.
    m_menu->setDefaultAction(nullptr);
    m_menu->clear();
    delete m_menu;
}

// The standard press handling stays out: no pressed look, no clicked().
void FontFamilySelectButton::mousePressEvent(QMouseEvent *event)
{
    // Widens the menu to at least the button's width before the release opens it.
    if (event->button() == Qt::LeftButton && m_menu->width() != width())
        m_menu->setMinimumWidth(width());
}

void FontFamilySelectButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The shown text becomes current, so a family set from outside through setText is the one that
    // gets marked.
    m_currentFamily = text();
    refreshMenuBar();
}

void FontFamilySelectButton::refreshMenuBar()
{
    m_menu->setDefaultAction(nullptr);
    m_menu->clear();
    for (const QString &family : std::as_const(m_families))
        m_menu->addAction(family);
    for (QAction *entry : m_menu->actions()) {
        // Marks the first entry that matches the current family. If the text is not a listed
        // family, no entry is marked.
        if (entry->text() == m_currentFamily) {
            entry->setIcon(m_checkIcon);
            m_menu->setDefaultAction(entry);
            break;
        }
    }
    m_menu->adjustSize();
    // exec blocks until the menu closes and returns null when it closes without a pick.
    const QAction *chosen = m_menu->exec(mapToGlobal(QPoint(0, height())));
    if (chosen && chosen->text() != m_currentFamily) {
        m_currentFamily = chosen->text();
        emit selectFontFamily(m_currentFamily);
    }
    // Puts the current family back on the button whether or not a new one was picked.
    setText(m_currentFamily);
}
