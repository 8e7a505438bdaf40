#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSize>
#include <QString>

// A private X server (Xvfb) for tests that need a real display. It picks a
// free display number, listens on no TCP port, and is stopped with the
// object.
class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // False, with the reason in `error`, when Xvfb is missing (`missing` is
    // then set) or did not come up. The screen is `size`, 24-bit.
    bool start(QString *error, bool *missing = nullptr, const QSize &size = QSize(640, 480));
    // ":N" once started.
    QString display() const { return m_display; }

    // Set in the environment of the copy of a test program that runs on the
    // server; its main() then runs its X11 test class (see testmain.h).
    static constexpr char kRerunVariable[] = "OV_TEST_X11_RERUN";

    // Runs this test program again on the server with platform "xcb" and
    // kRerunVariable set; true when it passed. Its whole output lands in
    // `output`.
    bool runThisProgram(QByteArray *output, int timeoutMs = 60000) const;

    enum class Outcome { Passed, Failed, Missing };
    // Starts a server and runs this program on it as above; `output` holds
    // its output or why the server did not start.
    static Outcome runThisProgramOnNewServer(QByteArray *output);

private:
    QProcess m_process;
    QString m_display;
};

// In a test function: starts `server`, skips the test when Xvfb is not
// installed and fails it when the server does not come up.
#define OV_START_XVFB_OR_SKIP(server)                                                                                  \
    do {                                                                                                               \
        QString xvfbError;                                                                                             \
        bool xvfbMissing = false;                                                                                      \
        if (!(server).start(&xvfbError, &xvfbMissing)) {                                                               \
            if (xvfbMissing)                                                                                           \
                QSKIP("Xvfb is not installed");                                                                        \
            QFAIL(qPrintable(xvfbError));                                                                              \
        }                                                                                                              \
    } while (false)

// In a test function: runs this program's X11 test class on a new server,
// skips the test when Xvfb is not installed and fails it, with the copy's
// output, when the copy fails.
#define OV_RERUN_ON_XVFB_OR_SKIP()                                                                                     \
    do {                                                                                                               \
        QByteArray rerunOutput;                                                                                        \
        const XvfbServer::Outcome rerunOutcome = XvfbServer::runThisProgramOnNewServer(&rerunOutput);                  \
        if (rerunOutcome == XvfbServer::Outcome::Missing)                                                              \
            QSKIP("Xvfb is not installed");                                                                            \
        QVERIFY2(rerunOutcome == XvfbServer::Outcome::Passed, rerunOutput.constData());                                \
    } while (false)
