#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

class Downloader;

// Asks the update server whether a newer version is out: reads the update
// manifest (docs/update-manifest.md) and, when it offers a newer version,
// its release notes. Exactly one of the signals ends each check; a failure
// is also one log line.
class UpdateCheck : public QObject
{
    Q_OBJECT

public:
    explicit UpdateCheck(QObject *parent = nullptr);
    ~UpdateCheck() override;

    // Starts a check without blocking; ignored while one runs. The request
    // is always tried, whatever the system says of the network.
    void start();
    bool isRunning() const { return m_running; }
    // Drops the running check; no signal follows.
    void cancel();
    // The manifest of the last check; the installer's address comes from it.
    QJsonObject manifest() const { return m_manifest; }

    // Whether `version` ("major.minor.patch.build") is newer than this
    // build's own version; an empty one never is.
    static bool needToUpdate(const QString &version);
    // The manifest's address: setting Updater/UpdateInformationUrl, by
    // default the edition's.
    static QString updateInformationUrl();

signals:
    // A newer version; `notesHtml` is empty when its notes could not be read.
    void sigUpdateAvailable(const QString &version, const QString &notesHtml);
    void sigUpToDate();
    // Nothing could be read that says which version is out, and why.
    void sigFailed(const QString &reason);

private:
    enum class Stage { Manifest, ReleaseNotes };

    Downloader *downloader();
    void fetch(Stage stage, const QString &address);
    void onFetched(const QUrl &url, const QByteArray &body);
    void onFetchFailed(const QUrl &url, const QString &reason);
    void onManifest(const QJsonObject &manifest);
    QString offeredVersion() const;
    QString releaseNotesAddress() const;
    void finishWithUpdate(const QString &notesHtml, const QString &notesProblem);
    void finishWithUpToDate();
    void finishWithFailure(const QString &reason);

    bool m_running = false;
    Stage m_stage = Stage::Manifest;
    QString m_address;
    QUrl m_requestedUrl;
    QJsonObject m_manifest;
    Downloader *m_downloader = nullptr;
};
