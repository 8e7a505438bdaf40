// The splash program: LaunchBanner <picture> <draw texts "0"/"1"> <software
// name> <version text> <centre text> <unused>. It shows the splash until it
// is ended, or until the program that started it is gone.
#include <QApplication>
#include <QScreen>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "launchbanner.h"

int main(int argc, char *argv[])
{
    // A starter that dies while its window is built never ends us: go with it.
    const pid_t starter = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != starter)
        return 0;
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    LaunchBanner banner(arguments.value(1), LaunchBanner::textsFromArguments(arguments));
    if (const QScreen *screen = app.primaryScreen())
        banner.move(screen->geometry().center() - banner.rect().center());
    banner.show();
    return app.exec();
}
