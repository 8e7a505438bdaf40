/*
 * Stands in for a USB keypad: it serves an OVVirtualKeypad on a local socket, plus a control
 * socket for driving it, and can show a window. main picks the kind of application from the raw
 * arguments, then readOptions builds the USB identity and paths from the command line. The keypad
 * socket's name is derived from the vendor id, product id and serial. The keypad listens before
 * the control server, and SIGINT, SIGTERM or a "quit" command end the event loop. Ending the loop
 * lets the objects be destroyed, which closes their sockets.
 */
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QString>
#include <QTextStream>

#include <memory>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "core/ovcoreconfiguration.h"
#include "ovlibrary/device/ovdeviceprotocol.h"
#include "ovkeypadcontrolserver.h"
#include "ovvirtualkeypad.h"
#include "ovvirtualkeypadwindow.h"

namespace {

// The model used when neither --model nor --vid/--pid is given, with the USB id below.
const char kDefaultModel[] = "TamblinDidaVur";
constexpr int kDefaultVid = 0x0100;
constexpr int kDefaultPid = 0x1000;
// The lamp-control accessory has no model and no keys.
constexpr int kLampVid = 0x6603;
constexpr int kLampPid = 0x0001;

// The handler writes to end 0 and Qt's notifier reads end 1; both stay -1 if socketpair fails.
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    // Only write() runs in the handler; the byte's value does not matter, only that end 1 becomes
    // readable.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

// SIGINT and SIGTERM end the event loop, so the sockets are removed on the
// way out. The handler only writes to a socket pair; the rest runs in Qt.
void quitOnTerminationSignals(QCoreApplication *app)
{
    // On failure no handler is installed, so the two signals keep their default action and end the
    // process without leaving the event loop.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [app] {
        char byte = 0;
        // Draining the byte stops the notifier from firing again for the same signal.
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[1], &byte, 1);
        app->quit();
    });
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal restart instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Scans the raw argv because the kind of application must be chosen before any exists; only whole
// arguments match, so "--headless=1" is not found.
bool hasArgument(int argc, char **argv, const char *name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}

// Decimal, or hexadecimal with 0x.
bool parseUsbId(const QString &text, int *value)
{
    // A "0x" or "0X" prefix reads hexadecimal after it, e.g. "0x6603" gives 26115; else decimal.
    // *value is written even when the text is rejected, in which case readOptions returns an
    // error.
    bool ok = false;
    *value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                 ? text.mid(2).toInt(&ok, 16)
                 : text.toInt(&ok, 10);
    return ok && *value >= 0 && *value <= 0xffff;
}

QString randomSerial()
{
    // bounded(100000000) gives 0 to 99999999, padded to eight digits, e.g. 42 gives "VK00000042".
    return QStringLiteral("VK%1").arg(QRandomGenerator::global()->bounded(100000000), 8, 10,
                                      QLatin1Char('0'));
}

// Returns 1 so callers can return it straight as the exit code.
int fail(const QString &message)
{
    QTextStream(stderr) << "VirtualKeypad: " << message << '\n';
    return 1;
}

struct Options
{
    OVVirtualKeypad::Identity identity;
    QString controlPath;
    bool headless = false;
};

bool readCommonOptions(const QCommandLineParser &parser, const QCommandLineOption &serial,
                       const QCommandLineOption &headless, const QCommandLineOption &control,
                       Options *options, QString *error)
{
    OVVirtualKeypad::Identity &identity = options->identity;
    // Without --serial each run gets a new serial and so a new socket name.
    identity.serial = parser.isSet(serial) ? parser.value(serial) : randomSerial();
    if (!OVVirtualKeypad::isValidSerial(identity.serial)) {
        *error = QStringLiteral("a serial has 1 to 64 letters, digits, '-' or '_'");
        return false;
    }
    // Empty when --control is not given; main then uses the keypad socket path with ".ctl"
    // appended.
    options->controlPath = parser.value(control);
    options->headless = parser.isSet(headless);
    return true;
}

// Without --model the USB id picks the model, which must be a known one;
// without --vid/--pid the default model's id is used, and other models
// need them given.
bool readOptions(const QCoreApplication &app, Options *options, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stands in for a USB keypad on a local socket."));
    parser.addHelpOption();
    const QCommandLineOption model(QStringLiteral("model"),
                                   QStringLiteral("Keypad model id (default %1).").arg(kDefaultModel),
                                   QStringLiteral("id"));
    const QCommandLineOption vid(QStringLiteral("vid"),
                                 QStringLiteral("USB vendor id, decimal or 0x-hex; without --model, a known model's."),
                                 QStringLiteral("id"));
    const QCommandLineOption pid(QStringLiteral("pid"),
                                 QStringLiteral("USB product id, decimal or 0x-hex; without --model, a known model's."),
                                 QStringLiteral("id"));
    const QCommandLineOption serial(QStringLiteral("serial"),
                                    QStringLiteral("Serial number (default VK and 8 random digits)."),
                                    QStringLiteral("text"));
    const QCommandLineOption headless(QStringLiteral("headless"),
                                      QStringLiteral("Run without a window."));
    const QCommandLineOption control(QStringLiteral("control"),
                                     QStringLiteral("Control socket path (default <socket>.ctl)."),
                                     QStringLiteral("path"));
    const QCommandLineOption lamp(QStringLiteral("lamp"),
                                  QStringLiteral("Play the lamp-control accessory (USB id 6603:0001)."));
    parser.addOptions({model, vid, pid, serial, headless, control, lamp});
    // process() handles --help and unknown options itself by printing and ending the program.
    parser.process(app);

    OVVirtualKeypad::Identity &identity = options->identity;
    // The lamp accessory takes its fixed USB id and does not set a model; main names it by the
    // empty model.
    if (parser.isSet(lamp)) {
        if (parser.isSet(model) || parser.isSet(vid) || parser.isSet(pid)) {
            *error = QStringLiteral("--lamp takes no --model, --vid or --pid");
            return false;
        }
        identity.vid = kLampVid;
        identity.pid = kLampPid;
        return readCommonOptions(parser, serial, headless, control, options, error);
    }
    identity.vid = kDefaultVid;
    identity.pid = kDefaultPid;
    // Giving only one of the two ids is rejected.
    if (parser.isSet(vid) != parser.isSet(pid)) {
        *error = QStringLiteral("give --vid and --pid together");
        return false;
    }
    if (parser.isSet(vid)
        && (!parseUsbId(parser.value(vid), &identity.vid)
            || !parseUsbId(parser.value(pid), &identity.pid))) {
        *error = QStringLiteral("--vid and --pid take numbers from 0 to 65535");
        return false;
    }
    // --model wins; otherwise the registry looks up the given id pair; with neither, the default
    // model is used.
    if (parser.isSet(model))
        identity.model = parser.value(model);
    else if (parser.isSet(vid))
        identity.model = OVCoreConfiguration::getDeviceByVidPid(identity.vid, identity.pid);
    else
        identity.model = QString::fromLatin1(kDefaultModel);
    // A lookup that found no model answers "UnknownDevice"; a --model of that name is rejected
    // too.
    if (identity.model == QLatin1String("UnknownDevice")) {
        *error = QStringLiteral("no model has this USB id; give --model");
        return false;
    }
    // Every model must be known to the registry, whether given or looked up.
    if (OVCoreConfiguration::getDeviceInfoName(identity.model).isEmpty()) {
        *error = QStringLiteral("no model %1").arg(identity.model);
        return false;
    }
    // A model other than the default needs its own USB id: --model alone passes only for the
    // default model, which gets 0x0100:0x1000.
    if (parser.isSet(model) && !parser.isSet(vid) && identity.model != QLatin1String(kDefaultModel)) {
        *error = QStringLiteral("give --vid and --pid for the model %1").arg(identity.model);
        return false;
    }
    return readCommonOptions(parser, serial, headless, control, options, error);
}

} // namespace

int main(int argc, char *argv[])
{
    // The window needs a GUI application; headless runs and the help text
    // need no display.
    std::unique_ptr<QCoreApplication> app;
    // A QApplication needs a display, so headless and help runs make only a QCoreApplication.
    if (hasArgument(argc, argv, "--headless") || hasArgument(argc, argv, "--help")
        || hasArgument(argc, argv, "-h"))
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VirtualKeypad"));

    Options options;
    QString error;
    if (!readOptions(*app, &options, &error))
        return fail(error);

    // The folder must exist before a socket can be created in it.
    if (!OVDeviceProtocol::ensureVirtualKeypadFolder(&error))
        return fail(error);
    const OVVirtualKeypad::Identity &identity = options.identity;
    const QString socketPath =
        QDir(OVDeviceProtocol::virtualKeypadFolder())
            .filePath(OVDeviceProtocol::virtualKeypadSocketName(identity.vid, identity.pid,
                                                                identity.serial));
    // E.g. a keypad socket at <folder>/<name> gets its control socket at <folder>/<name>.ctl.
    const QString controlPath =
        options.controlPath.isEmpty() ? socketPath + QStringLiteral(".ctl") : options.controlPath;

    // Installed before listening, so a signal after the sockets exist ends exec and the keypad and
    // control objects are destroyed normally.
    quitOnTerminationSignals(app.get());
    OVVirtualKeypad keypad(identity);
    // control keeps a pointer to keypad; being declared later, it is destroyed first.
    OVKeypadControlServer control(&keypad);
    // The control socket comes last: once it exists, the keypad is ready.
    if (!keypad.listen(socketPath, &error) || !control.listen(controlPath, &error))
        return fail(error);
    // Queued, so the quit runs only after the slot that emitted it has written and flushed the
    // "ok" reply.
    QObject::connect(&control, &OVKeypadControlServer::sigQuitRequested, app.get(),
                     &QCoreApplication::quit, Qt::QueuedConnection);

    // Declared after the keypad, so the window is destroyed before the keypad it shows.
    std::unique_ptr<OVVirtualKeypadWindow> window;
    if (!options.headless) {
        window = std::make_unique<OVVirtualKeypadWindow>(&keypad);
        window->show();
    }
    const QString played =
        identity.model.isEmpty() ? QStringLiteral("lamp-control accessory") : identity.model;
    QTextStream(stdout) << "VirtualKeypad: " << played << " on " << socketPath
                        << ", control " << controlPath << Qt::endl;
    return app->exec();
}
