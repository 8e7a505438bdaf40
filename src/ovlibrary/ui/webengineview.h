#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWebEngineView>

class LanguageUtilities;
class QWebEnginePage;
class QWebEngineProfile;

// A web view for plugin pages: Qt's default page settings (web security
// on, no relaxed origin rules), the window icon of the edition.
class WebEngineView : public QWebEngineView
{
    Q_OBJECT

public:
    WebEngineView(const QString &softwareUUID, const QString &softwareName,
                  const QString &iconPath, LanguageUtilities *language, QWidget *parent);
    ~WebEngineView() override;

    QString softwareUUID() const { return m_softwareUUID; }
    // The icon file the view uses: `iconPath` when it exists, else the same
    // file under the application's Resources folder; empty when neither is.
    static QString usableIconPath(const QString &iconPath);

    // Gives the view a profile of its own whose cookies, local storage and
    // HTTP cache live under `path`, and a new page on it; connect to the
    // profile's signals (downloads) after this call. A later call with
    // another path starts afresh there.
    void setCachePath(const QString &path);
    QString cachePath() const { return m_cachePath; }
    // What the page shows before and behind its content.
    void setBackgroundColor(const QColor &colour);

private:
    void releaseOwnPage();

    QString m_softwareUUID;
    QString m_cachePath;
    QPointer<QWebEnginePage> m_ownPage;
    QPointer<QWebEngineProfile> m_ownProfile;
};
