#pragma once

#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QWidget>

class Downloader;
class UpdateCheck;
class QCloseEvent;
class QLabel;
class QProgressBar;
class QThread;
class QPushButton;
class QVBoxLayout;
class WebEngineView;

// The application's update window. A check (UpdateCheck) reads the update
// manifest and, when it offers a newer version, the window shows its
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
    bool isChecking() const;
    // Whether a manifest's version is newer than the application's.
    static bool needToUpdate(const QString &version);

    void isShowUpdateWidget(bool show, const QString &version, const QString &html);
    bool checkIsNetworkOnline();
    bool isDownloading() const;
    // Where the installer named by `address` is saved, inside the update
    // folder; empty when the address names no usable file.
    static QString getFileName(const QString &address);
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
    void buildButtons();
    void connectCheck();
    Downloader *downloader();
    WebEngineView *releaseNotesView();
    void showUpdate(const QString &version, const QString &notesHtml);
    void showCheckFailure(const QString &reason);
    void showUpToDate();
    void finishCheck();
    void showButtons(bool ok, bool start, bool notNow, bool cancel);
    void showDownloadFailure(const QString &text);
    void openInstallerFolder(const QString &path);
    void onInstallerFolderOpened(bool opened, const QString &folder);

    UpdateCheck *m_check = nullptr;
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
    // Made when there are notes to show: a web engine is costly to start.
    WebEngineView *m_releaseNotesView = nullptr;
    QVBoxLayout *m_upperLayout = nullptr;
    QPointer<QThread> m_folderOpener;
    // While the Cancel question is open the hand-over waits for its answer.
    bool m_confirmingCancel = false;
    bool m_handOverPending = false;
};
