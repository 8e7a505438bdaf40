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

    // Runs this test program again on the server with platform "xcb" and
    // `marker` set in its environment; true when it passed. Its whole
    // output lands in `output`.
    bool runThisProgram(const char *marker, QByteArray *output, int timeoutMs = 60000) const;

    enum class Outcome { Passed, Failed, Missing };
    // Starts a server and runs this program on it as above; `output` holds
    // its output or why the server did not start.
    static Outcome runThisProgramOnNewServer(const char *marker, QByteArray *output);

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
