// The splash program: LaunchBanner <picture> <draw texts "0"/"1"> <software
// name> <version text> <centre text> <unused>. It shows the splash until it
// is ended.
#include <QApplication>
#include <QScreen>

#include "launchbanner.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    LaunchBanner banner(arguments.value(1), LaunchBanner::textsFromArguments(arguments));
    if (const QScreen *screen = app.primaryScreen())
        banner.move(screen->geometry().center() - banner.rect().center());
    banner.show();
    return app.exec();
}
