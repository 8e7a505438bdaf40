#pragma once

#include <QString>
#include <QWebEngineView>

class LanguageUtilities;

// A web view for plugin pages: Qt's default page settings (web security
// on, no relaxed origin rules), the window icon of the edition.
class WebEngineView : public QWebEngineView
{
    Q_OBJECT

public:
    WebEngineView(const QString &softwareUUID, const QString &softwareName,
                  const QString &iconPath, LanguageUtilities *language, QWidget *parent);

    QString softwareUUID() const { return m_softwareUUID; }
    // The icon file the view uses: `iconPath` when it exists, else the same
    // file under the application's Resources folder; empty when neither is.
    static QString usableIconPath(const QString &iconPath);

private:
    QString m_softwareUUID;
};
