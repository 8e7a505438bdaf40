#pragma once

#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class Downloader;
class QCloseEvent;
class QLabel;
class QProgressBar;
class QThread;
class QPushButton;
class QVBoxLayout;
class WebEngineView;

// The application's update window. A check reads the update manifest (see
// docs/update-manifest.md) and, when it offers a newer version, shows its
// release notes; Start downloads the installer into the update folder and
// opens that folder, after which the application quits for the user to run
// it. Nothing downloaded is ever run by us. The window stays hidden until a
// check has something to show.
class Updater : public QWidget
{
    Q_OBJECT

public:
    explicit Updater(QWidget *parent = nullptr);
    ~Updater() override;

    // Fetches the manifest, then the release notes, without blocking.
    // `silent`: only a newer version is shown; "up to date" stays quiet
    // and a failure is one log line. The request is always tried, whatever
    // the system says of the network. Ignored while a check or a download
    // runs.
    void checkForUpdates(bool silent);
    bool isChecking() const { return m_checking; }

    // Whether `version` ("major.minor.patch.build") is newer than this
    // build's own version; an empty one never is.
    static bool needToUpdate(const QString &version);
    void isShowUpdateWidget(bool show, const QString &version, const QString &html);
    bool checkIsNetworkOnline();
    bool isDownloading() const;
    // Where the installer named by `address` is saved, inside the update
    // folder; empty when the address names no usable file.
    static QString getFileName(const QString &address);
    // The manifest's address: setting Updater/UpdateInformationUrl, by
    // default the edition's.
    static QString updateInformationUrl();
    // The installer's folder opened while the Cancel question was open.
    bool isHandOverPending() const { return m_handOverPending; }

signals:
    // The installer is downloaded and its folder opened: time to quit.
    void sigStartInstallNewVersion();

public slots:
    void startUpdate();
    void cancelUpdate();
    void doNotUpdate();
    void downloadCompleted(const QString &path);
    void updateTotalLength(long long total);
    void updateDownloadProgress(int value);
    void downloadError(QNetworkReply::NetworkError code, const QString &message);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    enum class Stage { Manifest, ReleaseNotes };

    void buildButtons();
    Downloader *downloader();
    WebEngineView *releaseNotesView();
    void fetch(Stage stage, const QString &address);
    void onFetched(const QUrl &url, const QByteArray &body);
    void onFetchFailed(const QUrl &url, const QString &reason);
    void onManifest(const QJsonObject &manifest);
    QString releaseNotesAddress() const;
    void showUpdate(const QString &notesHtml, const QString &notesProblem);
    void showCheckFailure(const QString &reason);
    void showUpToDate();
    void finishCheck();
    void showButtons(bool ok, bool start, bool notNow, bool cancel);
    void showDownloadFailure(const QString &text);
    void openInstallerFolder(const QString &path);
    void onInstallerFolderOpened(bool opened, const QString &folder);

    bool m_checking = false;
    bool m_silent = false;
    QLabel *m_label = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_notNowButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_okButton = nullptr;
    // Offered after a failed download.
    QPushButton *m_retryButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    Downloader *m_downloader = nullptr;
    QString m_updateAddress;
    // The manifest of the last check; the installer's address comes from it.
    QJsonObject m_manifest;
    // Made when there are notes to show: a web engine is costly to start.
    WebEngineView *m_releaseNotesView = nullptr;
    QVBoxLayout *m_upperLayout = nullptr;
    Stage m_stage = Stage::Manifest;
    QPointer<QThread> m_folderOpener;
    // While the Cancel question is open the hand-over waits for its answer.
    bool m_confirmingCancel = false;
    bool m_handOverPending = false;
    QUrl m_requestedUrl;
};
