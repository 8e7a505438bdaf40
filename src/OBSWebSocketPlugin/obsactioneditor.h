#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

// The editor panel of the OBS actions. The OBS integration fills in the
// connection, the editor rows and the key handling; until then it keeps
// what the key settings pane hands it and logs the key events it is asked to carry out.
class OBSPropertyInspector : public QWidget
{
    Q_OBJECT

public:
    explicit OBSPropertyInspector(QWidget *parent);
    ~OBSPropertyInspector() override;

    void updatePropertyInspectorDisplay(const QString &uuid, const QString &context,
                                        const QJsonObject &settings);
    // Whether stored server information is marked usable.
    bool alreadySetServerInfo() const;
    // Shows and raises the connection window.
    void showConnectInformation();
    // Null until the window is first shown.
    QWidget *connectionWindow() const { return m_connectionWindow; }

public slots:
    void keyDown(const QString &uuid, const QJsonObject &settings, bool flag);
    void keyUp(const QString &uuid, const QJsonObject &settings, bool flag);
    void willAppear(const QString &uuid, const QString &context, const QJsonObject &settings);
    void willDisappear(const QString &uuid, const QString &context);

signals:
    void sigSetSettings(const QString &context, const QJsonObject &settings);
    void sigSetState(const QString &context, int state);

private:
    QString m_uuid;
    QString m_context;
    QJsonObject m_settings;
    // "ServerHost", "ServerPort", "ServerPassword", "ConnectionAvailable".
    QJsonObject m_serverInfo;
    QPointer<QWidget> m_connectionWindow;
};
