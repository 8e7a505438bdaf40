#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "testsupport.h"
#include "xscreen.h"
#include "xvfbserver.h"

// The Orvane program started as a user starts it (build/bin/Orvane, no
// arguments) on a private X server of 1280 x 1024 with Debian's openbox as
// window manager, a headless virtual keypad of the edition's model plugged
// in and a fresh home, whose data folder may hold an installed plugin. The
// test drives it only from outside: the X server and the keypad's control
// socket. Everything is stopped with the object.
class OrvaneSession
{
public:
    static constexpr int kWait = 30000;
    // For a window of Orvane to appear or go: it takes as long as Orvane does.
    static constexpr int kWindowWait = kWait * TestSupport::kSanitizerSlowdown;
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 1024;

    OrvaneSession();
    ~OrvaneSession();
    OrvaneSession(const OrvaneSession &) = delete;
    OrvaneSession &operator=(const OrvaneSession &) = delete;

    // Copies `program` as the plugin's code "testplugin" with `manifest`
    // and `pictures` (file name to picture) into the data folder's plugin
    // folder `folderName`; call before start().
    bool installPlugin(const QString &folderName, const QString &program,
                       const QJsonObject &manifest, const QHash<QString, QImage> &pictures);

    enum class Outcome { Started, Missing, Failed };
    // Starts the X server, the window manager, the keypad and Orvane; Started
    // once Orvane's window is on the screen. `why` tells what is missing or
    // what failed.
    Outcome start(QString *why);
    // Ends Orvane (SIGTERM, as the desktop does) and then everything else.
    void stop();

    // The application-data folder of Orvane's home.
    QString dataFolder() const;
    // The environment Orvane runs with, for another start of it.
    QProcessEnvironment environment() const;
    QString program() const;
    qint64 pid() const { return m_orvane.processId(); }
    unsigned long window() const { return m_window; }
    XScreen &screen() { return *m_screen; }
    QString display() const { return m_xvfb.display(); }
    // Orvane's log files and output so far, for a failure message.
    QString log();

    // One control command to the keypad and its reply line.
    QString keypad(const QString &command);
    // The JPEG every key of the keypad shows, by location; keys showing
    // nothing are left out.
    QMap<int, QByteArray> keyImages();

private:
    bool startWindowManager(QString *why);
    bool startKeypad(QString *why);
    bool startOrvane(QString *why);
    static void end(QProcess &process);

    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    XvfbServer m_xvfb;
    std::unique_ptr<XScreen> m_screen;
    QProcess m_windowManager;
    QProcess m_keypad;
    QLocalSocket m_control;
    QProcess m_orvane;
    unsigned long m_window = 0;
};

// In a test function: starts `session`, skips the test when Xvfb or openbox
// is not installed and fails it when something does not come up.
#define OV_START_ORVANE_OR_SKIP(session)                                                                               \
    do {                                                                                                               \
        QString orvaneWhy;                                                                                             \
        const OrvaneSession::Outcome orvaneOutcome = (session).start(&orvaneWhy);                                      \
        if (orvaneOutcome == OrvaneSession::Outcome::Missing)                                                          \
            QSKIP(qPrintable(orvaneWhy));                                                                              \
        QVERIFY2(orvaneOutcome == OrvaneSession::Outcome::Started, qPrintable(orvaneWhy));                             \
    } while (false)
