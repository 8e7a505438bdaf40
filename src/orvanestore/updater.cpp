#include "orvanestore/updater.h"

#include "OVCommon/src/language/languageutilities.h"
#include "core/ovcoreconfiguration.h"
#include "orvanebuildconfig.h"
#include "ovlibrary/storage/downloader.h"
#include "ovlibrary/ui/custommessagebox.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <tuple>

namespace {

const QString kUpToDateText =
    QStringLiteral("你当前使用的版本已经是最新版本了！\n%1 %2 是最新版本。");

QString translated(const char *key, const QString &defaultText)
{
    return LanguageUtilities::instance(nullptr)->getTranslation(QLatin1String(key), defaultText,
                                                                 QString());
}

QString &addressOverride()
{
    static QString address;
    return address;
}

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

QJsonObject parseManifest(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

} // namespace

Updater::Updater(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_ShowModal);
    setWindowFlags(Qt::WindowCloseButtonHint);
    setWindowTitle(translated("AppUpdates", QStringLiteral("应用更新")));
    setMinimumSize(480, 320);

    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_okButton = new QPushButton(translated("Ok", QStringLiteral("确定")), this);
    connect(m_okButton, &QPushButton::clicked, this, &QWidget::close);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_okButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label, 1);
    layout->addLayout(buttonRow);
}

Updater::~Updater()
{
    // The downloader has no parent and may be inside one of its own signals
    // when the window goes: it is deleted once control is back in the loop.
    if (m_downloader)
        m_downloader->deleteLater();
}

bool Updater::needToUpdate(const QString &version)
{
    if (version.isEmpty())
        return false;
    const Version offered = parseVersion(version);
    const Version own = parseVersion(QStringLiteral(ORVANE_APPLICATION_VERSION));
    return offered.fields() > own.fields();
}

void Updater::overrideUpdateAddressForTesting(const QString &url)
{
    addressOverride() = url;
}

Downloader *Updater::downloader()
{
    if (!m_downloader) {
        m_downloader = new Downloader;
        connect(m_downloader, &Downloader::sigAppInformationDownloaded, this,
                &Updater::onManifestDownloaded);
        connect(m_downloader, &Downloader::sigAppInformationFailed, this,
                &Updater::onManifestFailed);
    }
    return m_downloader;
}

void Updater::checkForUpdates(bool silent)
{
    qInfo() << "checkForUpdates";
    if (m_checking)
        return;
    m_checking = true;
    m_silent = silent;
    if (!downloader()->checkIsNetworkOnline()) {
        m_checking = false;
        if (!silent) {
            const QString text = translated("NoNetwork", QStringLiteral("无法连接到网络！"));
            CustomMessageBox::showError(LanguageUtilities::instance(nullptr), nullptr,
                                        translated("Error", QStringLiteral("错误")), text,
                                        QMessageBox::Ok, QMessageBox::NoButton);
        }
        return;
    }
    const QString address = addressOverride().isEmpty()
        ? OVCoreConfiguration::getUpdateInformationUrl_Mac()
        : addressOverride();
    m_requestedUrl = QUrl(address);
    downloader()->downloadAppInformation(m_requestedUrl);
}

void Updater::onManifestDownloaded(const QUrl &url, const QByteArray &body)
{
    if (m_checking && url == m_requestedUrl)
        finishCheck(parseManifest(body));
}

void Updater::onManifestFailed(const QUrl &url, const QString &reason)
{
    if (!m_checking || url != m_requestedUrl)
        return;
    qWarning() << "Update check failed:" << reason;
    finishCheck(QJsonObject());
}

// The boxes are modal and come last: nothing of this window is touched after
// one returns.
void Updater::finishCheck(const QJsonObject &manifest)
{
    m_manifest = manifest;
    m_checking = false;
    const QJsonObject current = manifest.value(QLatin1String("CurrentVersion")).toObject();
    const QString version = current.value(QLatin1String("Version")).toString();
    const QString title = translated("Tips", QStringLiteral("提示"));
    if (needToUpdate(version)) {
        CustomMessageBox::showInformation(
            LanguageUtilities::instance(nullptr), nullptr, title,
            translated("HaveNewVersion_", QStringLiteral("检测到新版本：V")) + version,
            QMessageBox::Ok);
        return;
    }
    if (m_silent)
        return;
    const QString upToDate = translated("AlreadyIsLastVersion", kUpToDateText)
                                 .arg(OVCoreConfiguration::getSoftwareName(),
                                      QStringLiteral(ORVANE_APPLICATION_VERSION));
    CustomMessageBox::showInformation(LanguageUtilities::instance(nullptr), nullptr, title,
                                      upToDate, QMessageBox::Ok);
}
