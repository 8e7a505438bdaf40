#pragma once

#include <QJsonObject>
#include <QWidget>

// The editor panel of the OBS actions. The OBS integration fills in the
// connection, the editor rows and the key handling; until then it keeps
// only what the inspector hands it.
class OBSPropertyInspector : public QWidget
{
    Q_OBJECT

public:
    explicit OBSPropertyInspector(QWidget *parent);

    void updatePropertyInspectorDisplay(const QString &uuid, const QString &context,
                                        const QJsonObject &settings);
    // Whether usable server information is stored.
    bool alreadySetServerInfo() const;
    void showConnectInformation();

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
};
