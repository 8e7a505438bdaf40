// The screen-capture program: RegionGrabber -language <code> -softwareUUID
// <edition>. On success the clipboard holds the text "orvane_screenshot"
// and the chosen region as an image, and the program ends. On X11 the
// clipboard's contents live only as long as their owner, so a detached
// copy of this program (-serveClipboard, the PNG on its standard input)
// keeps serving them until another owner takes the clipboard.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>

#include "regiongrabber.h"

namespace {

const char kMarker[] = "orvane_screenshot";
constexpr int kHandOverMs = 5000;
constexpr qint64 kMaxImageBytes = 256 * 1024 * 1024;

QString argumentAfter(const QStringList &arguments, const QString &name)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 ? arguments.value(at + 1) : QString();
}

// The detached server: owns the clipboard until someone else takes it.
int serveClipboard(QApplication &app)
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    QImage image;
    if (!image.loadFromData(input.read(kMaxImageBytes), "PNG"))
        return 1;
    auto *data = new QMimeData;
    data->setText(QString::fromLatin1(kMarker));
    data->setImageData(image);
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setMimeData(data);
    QObject::connect(clipboard, &QClipboard::dataChanged, &app, [clipboard] {
        if (!clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    return app.exec();
}

// Starts the server with the region and ends once it owns the clipboard.
void handOver(const QPixmap &region)
{
    QTemporaryFile file;
    if (!file.open() || !region.save(&file, "PNG") || !file.flush()) {
        qWarning("RegionGrabber: could not keep the region for the clipboard");
        QCoreApplication::exit(1);
        return;
    }
    QProcess server;
    server.setProgram(QCoreApplication::applicationFilePath());
    server.setArguments({"-serveClipboard"});
    server.setStandardInputFile(file.fileName());
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    if (!server.startDetached()) {
        qWarning("RegionGrabber: could not start the clipboard server");
        QCoreApplication::exit(1);
        return;
    }
    QClipboard *clipboard = QApplication::clipboard();
    const auto taken = [clipboard] {
        const QMimeData *data = clipboard->mimeData();
        if (data && data->text() == QLatin1String(kMarker))
            QCoreApplication::exit(0);
    };
    QObject::connect(clipboard, &QClipboard::dataChanged, qApp, taken);
    QTimer::singleShot(kHandOverMs, qApp, [] {
        qWarning("RegionGrabber: the clipboard server did not take the clipboard");
        QCoreApplication::exit(1);
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        qWarning("RegionGrabber: screen capture is unsupported on the \"%s\" platform",
                 qPrintable(QGuiApplication::platformName()));
        return 1;
    }
    if (arguments.contains(QStringLiteral("-serveClipboard")))
        return serveClipboard(app);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    RegionGrabber grabber(screen->grabWindow(0),
                          regionGrabberHint(argumentAfter(arguments, "-language")));
    QObject::connect(&grabber, &RegionGrabber::cancelled, &app, [] { QCoreApplication::exit(1); });
    QObject::connect(&grabber, &RegionGrabber::regionChosen, &app,
                     [&grabber](const QPixmap &region) {
                         grabber.hide();
                         handOver(region);
                     });
    // Tells a waiting starter that the window takes input now.
    QObject::connect(&grabber, &RegionGrabber::firstPainted, &app, [] {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    });
    grabber.setGeometry(screen->geometry());
    grabber.show();
    grabber.activateWindow();
    return app.exec();
}
