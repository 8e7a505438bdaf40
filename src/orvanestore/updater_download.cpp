// The installer's download and the hand-over to the user.
#include "orvanestore/updater.h"

#include "OVCommon/src/fileopener.h"
#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "orvanestore/updatecheck.h"
#include "ovlibrary/storage/downloader.h"
#include "ovlibrary/ui/custommessagebox.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMetaEnum>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <memory>
#include <utility>

namespace {

// Redirects followed for the installer; none may leave the allowed addresses.
constexpr int kMaxInstallerRedirects = 8;

QString manifestText(const QJsonObject &manifest, const char *key)
{
    return manifest.value(QLatin1String("CurrentVersion"))
        .toObject()
        .value(QLatin1String(key))
        .toString();
}

struct Text
{
    const char *key;
    const char *defaultText;
};

// What the user is told of a failed download; the technical message goes to
// the log. The downloader words its own file problems "cannot ...".
Text downloadFailure(QNetworkReply::NetworkError code, const QString &message)
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return {"DownloadServerUnreachable", "无法连接到下载服务器。"};
    case QNetworkReply::ProtocolUnknownError:
        return {"InvalidDownloadAddress", "无效的下载地址"};
    case QNetworkReply::UnknownContentError:
        return {"DownloadDamaged", "下载的文件已损坏，已被删除。"};
    case QNetworkReply::ContentAccessDenied:
        if (message.startsWith(QLatin1String("cannot ")))
            return {"DownloadNotSaved", "无法保存新版本。请检查磁盘空间。"};
        [[fallthrough]];
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return {"DownloadNotOffered", "服务器没有提供新版本。"};
    default:
        return {"DownloadInterrupted", "下载被中断。请检查网络连接后重试。"};
    }
}

} // namespace

QString Updater::getFileName(const QString &address)
{
    const QString name = QUrl(address).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QString();
    const QDir folder(Utilities::getOrvaneUpdatePath());
    if (!folder.mkpath(QStringLiteral(".")))
        return QString();
    const QString path = QDir::cleanPath(folder.absoluteFilePath(name));
    // The name alone decides, and it must stay a file of the update folder.
    if (QFileInfo(path).absolutePath() != QDir::cleanPath(folder.absolutePath()))
        return QString();
    return QDir::toNativeSeparators(path);
}

void Updater::startUpdate()
{
    m_label->setText(
        LanguageUtilities::translated("TryToConnectToServer", QStringLiteral("尝试连接到服务器...")));
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->show();
    showButtons(false, false, false, true);
    const QJsonObject manifest = m_check->manifest();
    const QString path = getFileName(manifestText(manifest, "fileURL"));
    if (path.isEmpty()) {
        downloadError(QNetworkReply::ProtocolUnknownError,
                      QStringLiteral("the update information names no installer file"));
        return;
    }
    downloader()->setExpectedSha256(manifestText(manifest, "SHA256"));
    m_downloader->readyToDownload(manifestText(manifest, "downloadURL"), path,
                                  kMaxInstallerRedirects, true);
}

void Updater::cancelUpdate()
{
    m_confirmingCancel = true;
    const auto answer = CustomMessageBox::showCritical(
        LanguageUtilities::instance(nullptr), nullptr,
        LanguageUtilities::translated("CancelDownload", QStringLiteral("取消下载")),
        LanguageUtilities::translated("SureCancelDownload", QStringLiteral("确定要取消下载？")),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
    m_confirmingCancel = false;
    const bool handOver = std::exchange(m_handOverPending, false);
    if (!isVisible() || answer != QMessageBox::Ok) {
        if (handOver && isVisible())
            emit sigStartInstallNewVersion();
        return;
    }
    if (m_downloader) {
        m_downloader->cancelSingleDownload();
        m_downloader->cancelDownload();
    }
    close();
}

void Updater::updateTotalLength(long long total)
{
    m_label->setText(
        LanguageUtilities::translated("DwonloadingNewVersion", QStringLiteral("正在下载新版本，请稍候...")));
    // An unknown size shows a busy bar; a huge one is counted in larger units.
    m_progressBar->setRange(0, total < 0 ? 0 : Downloader::progressUnits(total, total));
    m_progressBar->setValue(0);
}

void Updater::updateDownloadProgress(int value)
{
    if (m_progressBar->maximum() > 0)
        m_progressBar->setValue(value);
}

void Updater::downloadError(QNetworkReply::NetworkError code, const QString &message)
{
    qCritical().noquote() << "downloadError"
                          << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code)
                          << message;
    const Text text = downloadFailure(code, message);
    showDownloadFailure(LanguageUtilities::translated(QLatin1String(text.key),
                                                      QString::fromUtf8(text.defaultText)));
}

// Nothing runs any more: the bar starts over and the user may try again.
void Updater::showDownloadFailure(const QString &text)
{
    m_label->setText(text);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    showButtons(false, false, false, false);
    m_retryButton->show();
    m_closeButton->show();
}

// The installer is handed to the user, never started by us: its folder is
// opened in the file browser and the application then quits so that the
// installer can replace it.
void Updater::downloadCompleted(const QString &path)
{
    m_label->setText(LanguageUtilities::translated("DownloadFinishedAndStartInstall",
                                                   QStringLiteral("新版本下载完成，开始安装..."))
                     + QLatin1Char('\n') + QDir::toNativeSeparators(path));
    showButtons(false, false, false, true);
    openInstallerFolder(path);
}

void Updater::openInstallerFolder(const QString &path)
{
    const QString folder = QFileInfo(path.trimmed()).absolutePath();
    auto opened = std::make_shared<std::atomic_bool>(false);
    // Opening may start a program of the desktop: kept off the GUI thread.
    // The desktop's opener decides, not its start: without a file browser the
    // user would be left with no installer in sight.
    QThread *thread = QThread::create(
        [folder, opened] { *opened = FileOpener::openNow(FileOpener::localAddress(folder)); });
    m_folderOpener = thread;
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this,
            [this, opened, folder] { onInstallerFolderOpened(*opened, folder); });
    thread->start(QThread::InheritPriority);
}

void Updater::onInstallerFolderOpened(bool opened, const QString &folder)
{
    // Closed or cancelled meanwhile: the user chose to stay.
    if (!isVisible())
        return;
    if (opened && m_confirmingCancel) {
        m_handOverPending = true;
        return;
    }
    if (opened) {
        emit sigStartInstallNewVersion();
        return;
    }
    // Quitting now would leave the user with no idea where the installer is.
    m_label->setText(m_label->text() + QLatin1Char('\n')
                     + QStringLiteral("The folder %1 could not be opened: run the installer "
                                      "from there.")
                           .arg(QDir::toNativeSeparators(folder)));
    showButtons(true, false, false, false);
}
