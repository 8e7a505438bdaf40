#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QWidget>

class Downloader;
class QLabel;
class QPushButton;

// The application's update window and its version check. The check reads
// the edition's version manifest from the download server without blocking
// and tells the user whether a newer version exists. The window itself
// stays hidden until there is something to show.
class Updater : public QWidget
{
    Q_OBJECT

public:
    explicit Updater(QWidget *parent = nullptr);
    ~Updater() override;

    // Whether `version` ("major.minor.patch.build") is newer than this
    // build's own version; an empty one never is.
    static bool needToUpdate(const QString &version);

    // Fetches the version manifest and says what it found. `silent`: only a
    // newer version is announced, failures and "up to date" stay quiet.
    // Ignored while a check is still running.
    void checkForUpdates(bool silent);
    bool isChecking() const { return m_checking; }

    // Test seam: checks read the manifest from `url` instead of the
    // configured address; empty restores it. Not for use by the application.
    static void overrideUpdateAddressForTesting(const QString &url);

signals:
    // The downloaded installer has been started.
    void sigStartInstallNewVersion();

private:
    Downloader *downloader();
    void onManifestDownloaded(const QUrl &url, const QByteArray &body);
    void onManifestFailed(const QUrl &url, const QString &reason);
    void finishCheck(const QJsonObject &manifest);

    QLabel *m_label = nullptr;
    QPushButton *m_okButton = nullptr;
    Downloader *m_downloader = nullptr;
    bool m_checking = false;
    bool m_silent = false;
    QUrl m_requestedUrl;
    // The manifest of the last check; the installer's address comes from it.
    QJsonObject m_manifest;
};
