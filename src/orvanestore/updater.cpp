#include "orvanestore/updater.h"

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "core/ovcoreconfiguration.h"
#include "orvanebuildconfig.h"
#include "ovlibrary/ovlibrary.h"
#include "ovlibrary/storage/downloader.h"
#include "ovlibrary/ui/webengineview.h"
#include "widgets/windowplacement.h"

#include <QCloseEvent>
#include <QColor>
#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QThread>
#include <QVBoxLayout>
#include <QWebEngineSettings>

#include <tuple>

namespace {

const QString kUpToDateText =
    QStringLiteral("你当前使用的版本已经是最新版本了！\n%1 %2 是最新版本。");
const char kWindowStyle[] =
    "QWidget { background-color: rgb(212, 208, 200); }"
    "QLabel { background-color: rgb(212, 208, 200); }"
    "QPushButton { background-color: rgb(212, 208, 200); border: 1px solid rgb(122, 122, 122); "
    "border-radius: 5px 5px 0px 0px; }"
    "QPushButton:hover { background-color: rgb(225, 225, 225); }";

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

QPushButton *makeButton(QWidget *parent, const QString &text, int width)
{
    auto *button = new QPushButton(text, parent);
    // At least the given width, wider where a translation needs it.
    button->setMinimumWidth(width);
    button->setFixedHeight(24);
    button->hide();
    return button;
}

} // namespace

Updater::Updater(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_ShowModal);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(LanguageUtilities::translated("AppUpdates", QStringLiteral("应用更新")));
    setMinimumSize(480, 320);
    WindowPlacement::placeWhenShown(this);

    m_label = new QLabel(LanguageUtilities::translated("HaveNewVersion_", QStringLiteral("检测到新版本：V")),
                         this);
    m_label->setObjectName(QStringLiteral("updateMessageLabel"));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_upperLayout = new QVBoxLayout;
    m_upperLayout->setContentsMargins(0, 0, 0, 0);
    m_upperLayout->addWidget(m_label);
    m_upperLayout->addSpacing(5);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setAlignment(Qt::AlignCenter);
    m_progressBar->setMinimum(0);
    m_progressBar->hide();
    buildButtons();

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    for (QPushButton *button : {m_okButton, m_startButton, m_notNowButton, m_cancelButton,
                                m_retryButton, m_closeButton})
        buttonRow->addWidget(button);
    buttonRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_upperLayout, 1);
    layout->addSpacing(5);
    layout->addWidget(m_progressBar);
    layout->addSpacing(5);
    layout->addLayout(buttonRow);
    setStyleSheet(QLatin1String(kWindowStyle));
}

void Updater::buildButtons()
{
    m_okButton = makeButton(this, LanguageUtilities::translated("Ok", QStringLiteral("确定")), 40);
    m_startButton
        = makeButton(this, LanguageUtilities::translated("StartUpdate", QStringLiteral("开始更新")), 80);
    m_notNowButton
        = makeButton(this, LanguageUtilities::translated("NotUpdate", QStringLiteral("暂不更新")), 80);
    m_cancelButton = makeButton(this, LanguageUtilities::translated("Cancel", QStringLiteral("取消")), 40);
    m_retryButton = makeButton(this, LanguageUtilities::translated("Retry", QStringLiteral("重试")), 80);
    m_closeButton = makeButton(this, LanguageUtilities::translated("Close", QStringLiteral("关闭")), 80);
    m_okButton->setObjectName(QStringLiteral("updateOkButton"));
    m_retryButton->setObjectName(QStringLiteral("updateRetryButton"));
    m_closeButton->setObjectName(QStringLiteral("updateCloseButton"));
    m_startButton->setObjectName(QStringLiteral("updateStartButton"));
    m_notNowButton->setObjectName(QStringLiteral("updateNotNowButton"));
    m_cancelButton->setObjectName(QStringLiteral("updateCancelButton"));
    connect(m_okButton, &QPushButton::clicked, this, &Updater::doNotUpdate);
    connect(m_startButton, &QPushButton::clicked, this, &Updater::startUpdate);
    connect(m_notNowButton, &QPushButton::clicked, this, &Updater::doNotUpdate);
    connect(m_cancelButton, &QPushButton::clicked, this, &Updater::cancelUpdate);
    connect(m_retryButton, &QPushButton::clicked, this, &Updater::startUpdate);
    connect(m_closeButton, &QPushButton::clicked, this, &Updater::doNotUpdate);
}

Updater::~Updater()
{
    // The folder is being opened: that thread must not outlive the window.
    if (m_folderOpener)
        m_folderOpener->wait();
    // The downloader has no parent and may be inside one of its own signals
    // when the window goes: it is deleted once control is back in the loop.
    if (m_downloader) {
        m_downloader->disconnect(this);
        m_downloader->cancelDownload();
        m_downloader->deleteLater();
    }
}

bool Updater::needToUpdate(const QString &version)
{
    if (version.isEmpty())
        return false;
    const Version offered = parseVersion(version);
    const Version own = parseVersion(QStringLiteral(ORVANE_APPLICATION_VERSION));
    return offered.fields() > own.fields();
}

QString Updater::updateInformationUrl()
{
    const QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    return settings
        .value(QStringLiteral("Updater/UpdateInformationUrl"),
               OVCoreConfiguration::getUpdateInformationUrl_Mac())
        .toString()
        .trimmed();
}

Downloader *Updater::downloader()
{
    if (!m_downloader) {
        m_downloader = new Downloader(nullptr);
        connect(m_downloader, &Downloader::sigAppInformationDownloaded, this, &Updater::onFetched);
        connect(m_downloader, &Downloader::sigAppInformationFailed, this,
                &Updater::onFetchFailed);
        connect(m_downloader, &Downloader::sigDownloadCompleted, this,
                &Updater::downloadCompleted);
        connect(m_downloader, &Downloader::sigGetContentLength, this,
                &Updater::updateTotalLength);
        connect(m_downloader, &Downloader::sigUpdateDownloadProgress, this,
                &Updater::updateDownloadProgress);
        connect(m_downloader, &Downloader::sigDownloadError, this, &Updater::downloadError);
    }
    return m_downloader;
}

bool Updater::checkIsNetworkOnline()
{
    return downloader()->checkIsNetworkOnline();
}

bool Updater::isDownloading() const
{
    return m_downloader && m_downloader->isDownloading();
}

WebEngineView *Updater::releaseNotesView()
{
    if (m_releaseNotesView)
        return m_releaseNotesView;
    const QString iconPath =
        QDir::toNativeSeparators(OVLibrary::resourcePath(OVCoreConfiguration::getSoftwareIcon()));
    m_releaseNotesView = new WebEngineView(OVCoreConfiguration::getSoftwareUUID(),
                                           OVCoreConfiguration::getSoftwareName(), iconPath,
                                           LanguageUtilities::instance(nullptr), this);
    m_releaseNotesView->setObjectName(QStringLiteral("releaseNotesView"));
    m_releaseNotesView->setContextMenuPolicy(Qt::NoContextMenu);
    // The notes come from the network: shown, never run.
    m_releaseNotesView->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    m_releaseNotesView->page()->setBackgroundColor(QColor(212, 208, 200));
    m_upperLayout->addWidget(m_releaseNotesView, 1);
    return m_releaseNotesView;
}

void Updater::checkForUpdates(bool silent)
{
    qInfo() << "checkForUpdates";
    if (m_checking) {
        // The user asking during the quiet start-up check gets its answer.
        m_silent = m_silent && silent;
        return;
    }
    if (isDownloading())
        return;
    m_checking = true;
    m_silent = silent;
    // The request itself tells whether the server answers: the system's
    // idea of "online" says nothing of a server on this machine or network.
    m_updateAddress = updateInformationUrl();
    if (m_updateAddress.isEmpty()) {
        showCheckFailure(QStringLiteral("no update address is set"));
        return;
    }
    fetch(Stage::Manifest, m_updateAddress);
}

void Updater::fetch(Stage stage, const QString &address)
{
    m_stage = stage;
    m_requestedUrl = QUrl(address);
    downloader()->downloadAppInformation(m_requestedUrl);
}

void Updater::onFetched(const QUrl &url, const QByteArray &body)
{
    if (!m_checking || url != m_requestedUrl)
        return;
    if (m_stage == Stage::Manifest)
        onManifest(QJsonDocument::fromJson(body).object());
    else
        showUpdate(QString::fromUtf8(body), QString());
}

void Updater::onFetchFailed(const QUrl &url, const QString &reason)
{
    if (!m_checking || url != m_requestedUrl)
        return;
    if (m_stage == Stage::Manifest)
        showCheckFailure(reason);
    else
        showUpdate(QString(), reason);
}

// An update without readable notes is still an update.
void Updater::showUpdate(const QString &notesHtml, const QString &notesProblem)
{
    if (!notesProblem.isEmpty())
        qWarning() << "Release notes not loaded:" << notesProblem;
    isShowUpdateWidget(true, currentVersion(m_manifest).value(QLatin1String("Version")).toString(),
                       notesHtml);
    finishCheck();
}

void Updater::onManifest(const QJsonObject &manifest)
{
    m_manifest = manifest;
    const QString version = currentVersion(manifest).value(QLatin1String("Version")).toString();
    if (!isReadableVersion(version)) {
        showCheckFailure(QStringLiteral("the update information names no version"));
        return;
    }
    if (!needToUpdate(version)) {
        showUpToDate();
        return;
    }
    const QString notes = releaseNotesAddress();
    if (notes.isEmpty())
        showUpdate(QString(), QStringLiteral("no release notes are named"));
    else
        fetch(Stage::ReleaseNotes, notes);
}

QString Updater::releaseNotesAddress() const
{
    const QJsonObject notes =
        currentVersion(m_manifest).value(QLatin1String("ReleaseNotes")).toObject();
    const QString language = Utilities::getLanguageString(OVCoreConfiguration::getSoftwareUUID());
    const QString address = notes.value(language).toString();
    return address.isEmpty() ? notes.value(QLatin1String("en")).toString() : address;
}

// Saying "up to date" when nothing could be read would be wrong: the user
// learns that the check failed, and why.
void Updater::showCheckFailure(const QString &reason)
{
    const QString what = m_updateAddress.isEmpty() ? QStringLiteral("Update check")
                                                   : QStringLiteral("Update check of ") + m_updateAddress;
    qWarning().noquote() << what << "failed:" << reason;
    if (m_silent) {
        m_checking = false;
        return;
    }
    m_label->setText(QStringLiteral("Unable to check for updates: %1").arg(reason));
    isShowUpdateWidget(false, QString(), QString());
    finishCheck();
}

void Updater::showUpToDate()
{
    if (m_silent) {
        m_checking = false;
        return;
    }
    m_label->setText(
        LanguageUtilities::translated("AlreadyIsLastVersion", kUpToDateText)
            .arg(OVCoreConfiguration::getSoftwareName(), QStringLiteral(ORVANE_APPLICATION_VERSION)));
    isShowUpdateWidget(false, QString(), QString());
    finishCheck();
}

void Updater::finishCheck()
{
    raise();
    show();
    m_checking = false;
}

void Updater::isShowUpdateWidget(bool show, const QString &version, const QString &html)
{
    m_progressBar->hide();
    if (!show) {
        if (m_releaseNotesView)
            m_releaseNotesView->hide();
        showButtons(true, false, false, false);
        return;
    }
    m_label->setText(LanguageUtilities::translated("HaveNewVersion_", QStringLiteral("检测到新版本：V"))
                     + version);
    releaseNotesView()->setHtml(html, QUrl());
    m_releaseNotesView->show();
    m_startButton->setText(LanguageUtilities::translated("StartUpdate", QStringLiteral("开始更新")));
    m_notNowButton->setText(LanguageUtilities::translated("NotUpdate", QStringLiteral("暂不更新")));
    showButtons(false, true, true, false);
}

void Updater::showButtons(bool ok, bool start, bool notNow, bool cancel)
{
    m_okButton->setVisible(ok);
    m_startButton->setVisible(start);
    m_notNowButton->setVisible(notNow);
    m_cancelButton->setVisible(cancel);
    m_retryButton->hide();
    m_closeButton->hide();
}

void Updater::doNotUpdate()
{
    close();
}

void Updater::closeEvent(QCloseEvent *event)
{
    if (m_downloader) {
        m_downloader->cancelSingleDownload();
        m_downloader->cancelDownload();
    }
    // A check whose fetch was just dropped is over.
    m_checking = false;
    // The notes' page goes with the window: the application may end before
    // this window is deleted, and the engine must not outlive it with a page.
    delete m_releaseNotesView;
    m_releaseNotesView = nullptr;
    QWidget::closeEvent(event);
}
