#include "orvanestore/updatecheck.h"

#include "OVCommon/src/utilities.h"
#include "core/ovcoreconfiguration.h"
#include "orvanebuildconfig.h"
#include "ovlibrary/storage/downloader.h"

#include <QDebug>
#include <QJsonDocument>
#include <QSettings>
#include <QStringList>

#include <tuple>

namespace {

struct Version
{
    int major = 0;
    int minor = 0;
    int patch = 0;
    qint64 build = 0;

    auto fields() const { return std::tie(major, minor, patch, build); }
};

// A field that is missing or no number in range counts as 0, so that a
// malformed manifest never announces an update by accident.
Version parseVersion(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char('.'));
    const auto field = [&fields](int index) {
        return index < fields.size() ? fields.at(index) : QString();
    };
    Version version;
    version.major = field(0).toInt(nullptr, 10);
    version.minor = field(1).toInt(nullptr, 10);
    version.patch = field(2).toInt(nullptr, 10);
    version.build = field(3).toLongLong(nullptr, 10);
    return version;
}

// A version whose leading number is unreadable says nothing at all.
bool isReadableVersion(const QString &text)
{
    bool ok = false;
    text.section(QLatin1Char('.'), 0, 0).toInt(&ok, 10);
    return ok;
}

QJsonObject currentVersion(const QJsonObject &manifest)
{
    return manifest.value(QLatin1String("CurrentVersion")).toObject();
}

} // namespace

UpdateCheck::UpdateCheck(QObject *parent) : QObject(parent) {}

UpdateCheck::~UpdateCheck()
{
    // The downloader has no parent and may be inside one of its own signals
    // when the check goes: it is deleted once control is back in the loop.
    if (m_downloader) {
        m_downloader->disconnect(this);
        m_downloader->cancelDownload();
        m_downloader->deleteLater();
    }
}

bool UpdateCheck::needToUpdate(const QString &version)
{
    if (version.isEmpty())
        return false;
    const Version offered = parseVersion(version);
    const Version own = parseVersion(QStringLiteral(ORVANE_APPLICATION_VERSION));
    return offered.fields() > own.fields();
}

QString UpdateCheck::updateInformationUrl()
{
    const QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    return settings
        .value(QStringLiteral("Updater/UpdateInformationUrl"),
               OVCoreConfiguration::getUpdateInformationUrl_Mac())
        .toString()
        .trimmed();
}

Downloader *UpdateCheck::downloader()
{
    if (!m_downloader) {
        m_downloader = new Downloader(nullptr);
        connect(m_downloader, &Downloader::sigAppInformationDownloaded, this,
                &UpdateCheck::onFetched);
        connect(m_downloader, &Downloader::sigAppInformationFailed, this,
                &UpdateCheck::onFetchFailed);
    }
    return m_downloader;
}

void UpdateCheck::start()
{
    if (m_running)
        return;
    m_running = true;
    // The request itself tells whether the server answers: the system's
    // idea of "online" says nothing of a server on this machine or network.
    m_address = updateInformationUrl();
    if (m_address.isEmpty()) {
        finishWithFailure(QStringLiteral("no update address is set"));
        return;
    }
    fetch(Stage::Manifest, m_address);
}

void UpdateCheck::cancel()
{
    if (m_downloader)
        m_downloader->cancelDownload();
    m_running = false;
}

void UpdateCheck::fetch(Stage stage, const QString &address)
{
    m_stage = stage;
    m_requestedUrl = QUrl(address);
    downloader()->downloadAppInformation(m_requestedUrl);
}

void UpdateCheck::onFetched(const QUrl &url, const QByteArray &body)
{
    if (!m_running || url != m_requestedUrl)
        return;
    if (m_stage == Stage::Manifest)
        onManifest(QJsonDocument::fromJson(body).object());
    else
        finishWithUpdate(QString::fromUtf8(body), QString());
}

void UpdateCheck::onFetchFailed(const QUrl &url, const QString &reason)
{
    if (!m_running || url != m_requestedUrl)
        return;
    if (m_stage == Stage::Manifest)
        finishWithFailure(reason);
    else
        finishWithUpdate(QString(), reason);
}

void UpdateCheck::onManifest(const QJsonObject &manifest)
{
    m_manifest = manifest;
    const QString version = offeredVersion();
    if (!isReadableVersion(version)) {
        finishWithFailure(QStringLiteral("the update information names no version"));
        return;
    }
    if (!needToUpdate(version)) {
        finishWithUpToDate();
        return;
    }
    const QString notes = releaseNotesAddress();
    if (notes.isEmpty())
        finishWithUpdate(QString(), QStringLiteral("no release notes are named"));
    else
        fetch(Stage::ReleaseNotes, notes);
}

QString UpdateCheck::offeredVersion() const
{
    return currentVersion(m_manifest).value(QLatin1String("Version")).toString();
}

QString UpdateCheck::releaseNotesAddress() const
{
    const QJsonObject notes =
        currentVersion(m_manifest).value(QLatin1String("ReleaseNotes")).toObject();
    const QString language = Utilities::getLanguageString(OVCoreConfiguration::getSoftwareUUID());
    const QString address = notes.value(language).toString();
    return address.isEmpty() ? notes.value(QLatin1String("en")).toString() : address;
}

// An update without readable notes is still an update.
void UpdateCheck::finishWithUpdate(const QString &notesHtml, const QString &notesProblem)
{
    if (!notesProblem.isEmpty())
        qWarning() << "Release notes not loaded:" << notesProblem;
    m_running = false;
    emit sigUpdateAvailable(offeredVersion(), notesHtml);
}

void UpdateCheck::finishWithUpToDate()
{
    m_running = false;
    emit sigUpToDate();
}

// Saying "up to date" when nothing could be read would be wrong: the
// failure and its reason are told.
void UpdateCheck::finishWithFailure(const QString &reason)
{
    const QString what = m_address.isEmpty() ? QStringLiteral("Update check")
                                             : QStringLiteral("Update check of ") + m_address;
    qWarning().noquote() << what << "failed:" << reason;
    m_running = false;
    emit sigFailed(reason);
}
