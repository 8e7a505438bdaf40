/*
 * Sets a web view's title and window icon. The icon is iconPath when that is a file; otherwise it
 * is the file of the same name in the Resources folder beside the program, and there is no icon
 * when neither exists.
 */
#include "webengineview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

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

QString WebEngineView::usableIconPath(const QString &iconPath)
{
    if (iconPath.isEmpty())
        return QString();
    if (QFileInfo(iconPath).isFile())
        return iconPath;
    // Only the file name is kept here, so any folders named in iconPath are dropped.
    const QString underResources = QDir::toNativeSeparators(
        QCoreApplication::applicationDirPath() + "/Resources/" + QFileInfo(iconPath).fileName());
    return QFileInfo(underResources).isFile() ? underResources : QString();
}
