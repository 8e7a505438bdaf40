#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

// A media player for the session bus that records each call it receives as
// "Method" or "Method(argument)".
class FakeMediaPlayer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")

public:
    static QString serviceName() { return QStringLiteral("org.mpris.MediaPlayer2.ovtest"); }
    static QString objectPath() { return QStringLiteral("/org/mpris/MediaPlayer2"); }

    QStringList calls;

public slots:
    void PlayPause() { calls << QStringLiteral("PlayPause"); }
    void Next() { calls << QStringLiteral("Next"); }
    void Previous() { calls << QStringLiteral("Previous"); }
    void Stop() { calls << QStringLiteral("Stop"); }
    void Seek(qlonglong offset) { calls << QStringLiteral("Seek(%1)").arg(offset); }
};

// A peer on its own bus connection, so it has a bus name of its own; it
// leaves the bus with the object.
struct BusPeer
{
    BusPeer(const QString &connection, const QString &service, const QString &path,
            QObject *object, QDBusConnection::BusType type = QDBusConnection::SessionBus);
    ~BusPeer();
    BusPeer(const BusPeer &) = delete;
    BusPeer &operator=(const BusPeer &) = delete;

    QDBusConnection bus;
    QString name;
    QString service;
    bool registered = false;
};
