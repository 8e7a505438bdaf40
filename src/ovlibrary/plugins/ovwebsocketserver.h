#pragma once

#include <QObject>
#include <QString>

class QWebSocket;

// The second socket server, whose screen-capture and system-volume requests
// the plugin server answers. No port or wire format is defined for it, so
// it never listens and its signals never fire; it exists so that the main
// window's wiring has its real shape.
class OVWebsocketServer : public QObject
{
    Q_OBJECT

public:
    static OVWebsocketServer *instance();
    static void release();

signals:
    void sigGetScreenCapture(QWebSocket *socket, const QString &request);
    void sigGetSystemAudioVolume(QWebSocket *socket, const QString &request);

private:
    OVWebsocketServer() = default;
};
