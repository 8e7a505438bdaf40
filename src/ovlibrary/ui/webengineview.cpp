#include "ovlibrary/ui/webengineview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include "ovlibrary/ovlibrary.h"

WebEngineView::WebEngineView(const QString &softwareUUID, const QString &softwareName,
                             const QString &iconPath, LanguageUtilities * /*language: pages translate themselves*/,
                             QWidget *parent)
    : QWebEngineView(parent), m_softwareUUID(softwareUUID)
{
    setWindowTitle(softwareName);
    const QString icon = usableIconPath(iconPath);
    if (!icon.isEmpty())
        setWindowIcon(QIcon(icon));
}

// The icon is named relative to the program's folder; the build tree and
// the installed layout keep it under the Resources folder beside it.
QString WebEngineView::usableIconPath(const QString &iconPath)
{
    if (iconPath.isEmpty())
        return QString();
    if (QFileInfo(iconPath).isFile())
        return iconPath;
    const QDir programFolder(QCoreApplication::applicationDirPath());
    QString relative = programFolder.relativeFilePath(QDir::cleanPath(QDir::fromNativeSeparators(iconPath)));
    if (relative.startsWith(QLatin1String("../")))
        relative = QFileInfo(iconPath).fileName();
    const QString underResources =
        QDir::cleanPath(OVLibrary::resourcePath(relative));
    return QFileInfo(underResources).isFile() ? QDir::toNativeSeparators(underResources) : QString();
}
