/*
 * Turns picture names from manifests into paths under a page's Images folder or a plugin folder,
 * refusing names that could leave them. kindOf() sorts a name first: page files take only bare
 * file names, while plugin files also take relative paths. Those are checked as text and, once the
 * file exists, again after links resolve.
 */
#include "keyslot/ovstateimagepath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool hasSeparator(const QString &name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'));
}

// True when `path` lies below `folder`; both cleaned.
bool liesWithin(const QString &folder, const QString &path)
{
    // The trailing slash keeps siblings out: "/p/plug2/a.png" is not within "/p/plug", and a
    // folder is not within itself.
    return path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

bool OVStateImagePath::isDataUri(const QString &name)
{
    return name.startsWith(QLatin1String("data:image"), Qt::CaseInsensitive);
}

OVStateImagePath::Kind OVStateImagePath::kindOf(const QString &name)
{
    if (name.isEmpty())
        return Kind::NoFile;
    if (isDataUri(name))
        return Kind::DataUri;
    if (QDir::isAbsolutePath(name))
        return Kind::NoFile;
    if (!hasSeparator(name))
        return name == QLatin1String("..") || name == QLatin1String(".") ? Kind::NoFile
                                                                         : Kind::FileName;
    // Judged after cleaning: "a/../../x.png" becomes "../x.png" and is refused, while "a/../x.png"
    // passes.
    const QString cleaned = QDir::cleanPath(name);
    if (cleaned == QLatin1String(".") || cleaned == QLatin1String("..")
        || cleaned.startsWith(QLatin1String("../")))
        return Kind::NoFile;
    return Kind::RelativePath;
}

QString OVStateImagePath::pageImagesFolder(const QString &pageProfilePath)
{
    return QDir::toNativeSeparators(pageProfilePath + QStringLiteral("/Images"));
}

QString OVStateImagePath::pageImageFile(const QString &pageProfilePath, const QString &name)
{
    if (pageProfilePath.isEmpty() || kindOf(name) != Kind::FileName)
        return QString();
    return QDir::toNativeSeparators(pageImagesFolder(pageProfilePath) + QLatin1Char('/') + name);
}

QString OVStateImagePath::pluginFile(const QString &pluginFolder, const QString &name)
{
    const Kind kind = kindOf(name);
    if (pluginFolder.isEmpty() || (kind != Kind::FileName && kind != Kind::RelativePath))
        return QString();
    const QString folder = QDir::cleanPath(pluginFolder);
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name);
    // A missing file is returned after this textual check alone, having no canonical path to
    // compare.
    if (!liesWithin(folder, path))
        return QString();
    // A link inside the folder may still point out of it.
    const QFileInfo info(path);
    if (info.exists()) {
        const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
        if (canonicalFolder.isEmpty() || !liesWithin(canonicalFolder, info.canonicalFilePath()))
            return QString();
    }
    return QDir::toNativeSeparators(path);
}

bool OVStateImagePath::isRegularFileIn(const QString &pageProfilePath, const QString &subfolder,
                                       const QString &name)
{
    // The page folder may be reached through a link; nothing below it may.
    const QString pageFolder = QFileInfo(pageProfilePath).canonicalFilePath();
    if (pageFolder.isEmpty() || kindOf(name) != Kind::FileName)
        return false;
    const QString relative = QLatin1Char('/') + subfolder + QLatin1Char('/') + name;
    const QFileInfo info(pageProfilePath + relative);
    // The resolved path must equal the page folder plus the spelled path, so a link below the page
    // folder, Images included, fails.
    return !info.isSymLink() && info.isFile() && info.canonicalFilePath() == pageFolder + relative;
}

bool OVStateImagePath::removePageImage(const QString &pageProfilePath, const QString &name)
{
    // The check runs first and short-circuits, and the file removed is the one pageImageFile()
    // builds under "Images".
    return isRegularFileIn(pageProfilePath, QStringLiteral("Images"), name)
        && QFile::remove(pageImageFile(pageProfilePath, name));
}
