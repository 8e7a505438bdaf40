#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;
class OVVirtualKeypad;

// Line-based remote control of a virtual keypad, for tests and scripts: one
// command a line in, one reply line out (docs/device-protocol.md, "Virtual
// keypad control").
class OVKeypadControlServer : public QObject
{
    Q_OBJECT

public:
    OVKeypadControlServer(OVVirtualKeypad *keypad, QObject *parent = nullptr);
    ~OVKeypadControlServer() override;

    bool listen(const QString &path, QString *error);

signals:
    void sigQuitRequested();

private slots:
    void onNewConnection();
    void onClientReadyRead();

private:
    QString reply(const QString &line);
    QString pictureReply(const QString &kind);
    QString keyReply(const QString &command, const QString &argument);
    QString rawKeyReply(const QString &codeText, const QString &stateText);
    QString imageReply(const QString &argument) const;
    QString visibleLocationsReply() const;
    QString lampReply() const;

    OVVirtualKeypad *m_keypad;
    QLocalServer *m_server = nullptr;
    QString m_path;
};
