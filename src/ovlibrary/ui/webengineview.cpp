#include "ovlibrary/ui/webengineview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QWebEnginePage>
#include <QWebEngineProfile>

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

WebEngineView::~WebEngineView()
{
    releaseOwnPage();
}

// A page must go before its profile: the engine refuses to release a
// profile that still has pages.
void WebEngineView::releaseOwnPage()
{
    delete m_ownPage;
    delete m_ownProfile;
}

void WebEngineView::setCachePath(const QString &path)
{
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (folder.isEmpty() || (m_ownProfile && folder == m_cachePath))
        return;
    QDir().mkpath(folder);
    // Named after its folder so that the engine keeps its storage on disk
    // (a profile without a name is off the record).
    auto *profile = new QWebEngineProfile(QFileInfo(folder).fileName(), nullptr);
    profile->setPersistentStoragePath(folder + QStringLiteral("/Storage"));
    profile->setCachePath(folder + QStringLiteral("/Cache"));
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    auto *page = new QWebEnginePage(profile, nullptr);
    page->setBackgroundColor(this->page()->backgroundColor());
    setPage(page);
    releaseOwnPage();
    m_ownProfile = profile;
    m_ownPage = page;
    m_cachePath = folder;
}

void WebEngineView::setBackgroundColor(const QColor &colour)
{
    page()->setBackgroundColor(colour);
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
