// The splash program under a real X server: its window appears and stays
// until the program is ended or its starter is gone; the shipped picture is a
// whole animation.
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMovie>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <signal.h>

#include "testsupport.h"

#include "xvfbserver.h"

namespace {

// Generous: a busy machine can take long to start an X client. Every wait
// below keeps to its bound in real time, so that all of them together stay
// within the program's time limit and a failure is told, not cut off.
constexpr int kWait = 20000;
constexpr int kQueryWait = 5000;
constexpr int kQueryPauseMs = 100;

QString shippedSplash()
{
    return QFileInfo(QStringLiteral(OV_LAUNCH_BANNER)).dir().absoluteFilePath("../Resources/CoreConfiguration/splash.gif");
}

} // namespace

class TestLaunchBanner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shippedPictureIsAnAnimation();
    void showsUntilEnded_data();
    void showsUntilEnded();
    void endsWithItsStarter();

private:
    QByteArray windowInfo(int waitMs = kQueryWait) const;
    // Whether the banner's window info comes to contain `text` (or, with
    // `present` false, no longer does) within kWait.
    bool waitForWindowInfo(const QByteArray &text, bool present = true) const;
    QProcessEnvironment onXvfb() const;

    XvfbServer m_xvfb;
};

void TestLaunchBanner::initTestCase()
{
    OV_START_XVFB_OR_SKIP(m_xvfb);
    if (QStandardPaths::findExecutable("xwininfo").isEmpty())
        QSKIP("xwininfo is not installed");
}

void TestLaunchBanner::shippedPictureIsAnAnimation()
{
    QMovie movie(shippedSplash());
    QVERIFY(movie.isValid());
    QVERIFY(movie.frameCount() > 1);
    for (int frame = 0; frame < movie.frameCount(); ++frame) {
        QVERIFY(movie.jumpToFrame(frame));
        QCOMPARE(movie.currentImage().size(), QSize(480, 300));
    }
}

QByteArray TestLaunchBanner::windowInfo(int waitMs) const
{
    QProcess info;
    info.start("xwininfo", {"-display", m_xvfb.display(), "-name", "LaunchBanner"});
    // Bounded on its own, so that the waits around it keep their bounds.
    if (!info.waitForFinished(waitMs)) {
        info.kill();
        info.waitForFinished();
        return {};
    }
    return info.readAllStandardOutput();
}

bool TestLaunchBanner::waitForWindowInfo(const QByteArray &text, bool present) const
{
    // Not QTRY_*: its bound counts only its pauses, not the time each query
    // takes, and a failed one waits three times as long before it says so.
    const QDeadlineTimer deadline(kWait);
    for (;;) {
        const int queryMs = int(qBound(qint64(1), deadline.remainingTime(), qint64(kQueryWait)));
        if (windowInfo(queryMs).contains(text) == present)
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(kQueryPauseMs);
    }
}

QProcessEnvironment TestLaunchBanner::onXvfb() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", m_xvfb.display());
    return environment;
}

void TestLaunchBanner::showsUntilEnded_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("drawText");
    QTest::addColumn<QString>("size");
    QTest::newRow("picture and texts") << shippedSplash() << "1" << "Width: 480\n";
    QTest::newRow("picture only") << shippedSplash() << "0" << "Width: 480\n";
    QTest::newRow("picture missing") << "/nonexistent/splash.gif" << "1" << "Width: 480\n";
}

void TestLaunchBanner::showsUntilEnded()
{
    QFETCH(QString, image);
    QFETCH(QString, drawText);
    QFETCH(QString, size);
    QProcess banner;
    banner.setProcessEnvironment(onXvfb());
    banner.setProcessChannelMode(QProcess::MergedChannels);
    banner.start(QStringLiteral(OV_LAUNCH_BANNER), {image, drawText, "Orvane", "Version: 2.10.179.426", "Loading", ""});
    QVERIFY(banner.waitForStarted(kWait));
    // What the banner said tells why a window never came.
    QVERIFY2(waitForWindowInfo("Map State: IsViewable"),
             qPrintable(QStringLiteral("running: %1, output: %2")
                            .arg(banner.state() == QProcess::Running)
                            .arg(QString::fromLocal8Bit(banner.readAll()))));
    QVERIFY(windowInfo().contains(size.toLatin1()));
    QCOMPARE(banner.state(), QProcess::Running);

    // The program closes it, which kills it; bounded here.
    banner.kill();
    QVERIFY(banner.waitForFinished(kWait));
    QVERIFY(waitForWindowInfo("IsViewable", false));
}

void TestLaunchBanner::endsWithItsStarter()
{
    // A shell stands for a program killed while its window is built.
    QProcess starter;
    starter.setProcessEnvironment(onXvfb());
    starter.setStandardErrorFile(QProcess::nullDevice());
    starter.start("sh", {"-c", "\"$0\" \"$@\" >/dev/null 2>&1 & echo $!; wait", QStringLiteral(OV_LAUNCH_BANNER),
                         shippedSplash(), "1", "Orvane", "Version: 2.10.179.426", "Loading", ""});
    QVERIFY(starter.waitForStarted(kWait));
    QVERIFY(QTest::qWaitFor([&starter] { return starter.canReadLine(); }, kWait));
    const qint64 banner = starter.readLine().trimmed().toLongLong();
    QVERIFY(banner > 0);
    const auto endBanner = qScopeGuard([banner] {
        if (TestSupport::isAlive(banner))
            ::kill(pid_t(banner), SIGKILL);
    });
    QVERIFY(waitForWindowInfo("Map State: IsViewable"));

    ::kill(pid_t(starter.processId()), SIGKILL);
    QVERIFY(starter.waitForFinished(kWait));
    QVERIFY(QTest::qWaitFor([banner] { return !TestSupport::isAlive(banner); }, kWait));
}

QTEST_MAIN(TestLaunchBanner)
#include "tst_launchbanner.moc"
