#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

// A small login manager for the private bus (which doubles as the system
// bus): it hands out sleep inhibitors as pipes and keeps their read ends,
// so a test sees whether the latest one is still held.
class FakeLoginManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    static QString path() { return QStringLiteral("/org/freedesktop/login1"); }
    static QString sessionPath() { return QStringLiteral("/org/freedesktop/login1/session/_31"); }

    ~FakeLoginManager() override;

    QStringList inhibits;
    QList<int> readEnds;

    // True while the writer of the latest inhibitor has not closed it.
    bool latestHeld() const;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                    const QString &mode);
    QDBusObjectPath GetSession(const QString &id);
};

class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    static QString path() { return QStringLiteral("/org/freedesktop/ScreenSaver"); }
};

namespace FakeLogin {
void sendSignal(QDBusConnection bus, const QString &path, const QString &interface,
                const QString &name, const QVariantList &arguments = {});
}
