// The start of the Orvane program, measured from outside.
//
// Each run starts the real Orvane program on a private Xvfb server (platform
// "xcb") with a headless VirtualKeypad of the edition's keypad attached, and
// takes two times from the moment the process is started:
//   - mapped: the X server reports the map of the window whose _NET_WM_PID is
//     the Orvane process (the main window);
//   - first page: the keypad's command log holds the first page in full
//     (CLEAR_ALL, its KEY_IMAGEs and the FINISH that shows them).
// The window opens the keypads 1000 ms after its first show, a fixed wait
// that the first-page time includes; it is also given without that wait.
//
// "First start" runs begin with an empty data folder each (data folders and
// database made, default profiles imported, the default plugin installed);
// "warm start" runs reuse one data folder prepared by an untimed start.
// The program is ended with SIGTERM after each run, and waited for. The
// machine's load averages (as uptime prints them) are given before and after
// the runs: other work on the machine slows every step of a start.
//
//   bench_start [--runs N]
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <vector>

#include "benchkeypad.h"
#include "benchorvane.h"
#include "xvfbserver.h"

namespace {

constexpr int kVid = 0x0100;
constexpr int kPid = 0x1000;
const QString kModel = QStringLiteral("TamblinDidaVur");
constexpr qint64 kFirstConnectWaitMs = 1000;
constexpr int kRunLimitMs = 60000;
constexpr int kPollMs = 2;

struct RunTimes
{
    qint64 mappedNs = -1;
    qint64 pageNs = -1;
};

// Watches the X server for the map of a top-level window of one process.
class MapWatch
{
public:
    explicit MapWatch(const QString &display)
        : m_display(XOpenDisplay(display.toLatin1().constData()))
    {
        if (!m_display)
            return;
        m_pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        XFlush(m_display);
    }
    ~MapWatch()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool isOpen() const { return m_display != nullptr; }

    // True once a window of `pid` was mapped; reads what is pending only.
    bool mappedWindowOf(qint64 pid)
    {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == MapNotify && windowPid(event.xmap.window) == pid)
                return true;
        }
        return false;
    }

private:
    qint64 windowPid(Window window) const
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        qint64 pid = -1;
        if (XGetWindowProperty(m_display, window, m_pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) == Success
            && data && count == 1 && format == 32)
            pid = qint64(*reinterpret_cast<unsigned long *>(data));
        if (data)
            XFree(data);
        return pid;
    }

    Display *m_display = nullptr;
    Atom m_pidAtom = None;
};

bool runOnce(const QString &display, const QString &runtime, const QString &home,
             RawSocket &control, RunTimes *times)
{
    const int logStart = int(keypadLog(control).size());
    MapWatch watch(display);
    if (!watch.isOpen())
        return false;
    BenchOrvane orvane;
    QElapsedTimer clock;
    clock.start();
    if (!orvane.start(display, runtime, home))
        return false;
    const QDeadlineTimer deadline(kRunLimitMs);
    while ((times->mappedNs < 0 || times->pageNs < 0) && !deadline.hasExpired()
           && orvane.isRunning()) {
        if (times->mappedNs < 0 && watch.mappedWindowOf(orvane.processId()))
            times->mappedNs = clock.nsecsElapsed();
        if (times->pageNs < 0 && holdsPage(keypadLog(control), logStart))
            times->pageNs = clock.nsecsElapsed();
        QThread::msleep(kPollMs);
    }
    orvane.stop();
    return times->mappedNs >= 0 && times->pageNs >= 0;
}

double medianMs(std::vector<qint64> nanoseconds)
{
    return summarise(std::move(nanoseconds)).median / 1000.0;
}

void report(QTextStream &out, const QString &name, const std::vector<RunTimes> &runs)
{
    std::vector<qint64> mapped, page, pageWithoutWait;
    for (const RunTimes &run : runs) {
        mapped.push_back(run.mappedNs);
        page.push_back(run.pageNs);
        pageWithoutWait.push_back(run.pageNs - kFirstConnectWaitMs * 1000000);
    }
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(name, -12)
               .arg(medianMs(mapped), 12, 'f', 1)
               .arg(medianMs(page), 14, 'f', 1)
               .arg(double(kFirstConnectWaitMs), 10, 'f', 0)
               .arg(medianMs(pageWithoutWait), 20, 'f', 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = optionValue(app.arguments(), "--runs", 10);
    QTextStream out(stdout);
    const QString loadBefore = loadAverages();

    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8()); // the keypad's socket folder
    XvfbServer xvfb;
    QString error;
    if (!xvfb.start(&error)) {
        out << "Xvfb: " << error << '\n';
        return 1;
    }
    BenchKeypad keypad;
    if (!keypad.start(runtime.path(), kModel, kVid, kPid, "VKSTART1")) {
        out << "The virtual keypad did not start\n";
        return 1;
    }

    std::vector<RunTimes> first, warm;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        RunTimes times;
        if (!runOnce(xvfb.display(), runtime.path(), home.path(), keypad.control(), &times)) {
            out << "A first start did not show its window and page in time\n";
            return 1;
        }
        first.push_back(times);
    }
    QTemporaryDir warmHome;
    RunTimes preparing;
    if (!runOnce(xvfb.display(), runtime.path(), warmHome.path(), keypad.control(), &preparing)) {
        out << "The preparing start failed\n";
        return 1;
    }
    for (int i = 0; i < runs; ++i) {
        RunTimes times;
        if (!runOnce(xvfb.display(), runtime.path(), warmHome.path(), keypad.control(), &times)) {
            out << "A warm start did not show its window and page in time\n";
            return 1;
        }
        warm.push_back(times);
    }
    keypad.stop();

    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg("start (ms)", -12)
               .arg("mapped", 12)
               .arg("first page", 14)
               .arg("of it wait", 10)
               .arg("first page w/o wait", 20);
    report(out, "first start", first);
    report(out, "warm start", warm);
    out << "medians of " << runs << " runs each; " << loadBefore << " before, " << loadAverages()
        << " after\n";
    return 0;
}
