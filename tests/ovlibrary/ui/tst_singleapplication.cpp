// The single-instance application object in this process: the click signal
// at most once a second, and what it does with connections to its socket.
#include <QFileInfo>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <pwd.h>
#include <unistd.h>

#include "ovlibrary/ui/singleapplication.h"
#include "ovlibrary/system/timertool.h"

namespace {

// Counts the presses that reach it, so the test can show that the application's press reporting
// lets every event through to the widget.
class PressCounter : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// Builds a left-button press at the widget's local point (1, 1), with the global position mapped
// from it. QApplication::sendEvent delivers it synchronously through the application object, so
// the widget need not be shown and no event loop has to run.
void press(QWidget *widget)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestSingleApplication : public QObject
{
    Q_OBJECT

private slots:
    void isThePrimaryReachableByItsUserOnly();
    void guardStaysOutOfSharedFolders();
    void pressedWindowAtMostOnceASecond();
    void greetingRaisesInstanceStarted();
    void otherConnectionsAreDropped_data();
    void otherConnectionsAreDropped();
};

// main constructs a SingleApplication before any test runs, so this cast yields that object for
// every test.
SingleApplication *app()
{
    return qobject_cast<SingleApplication *>(qApp);
}

// The primary instance must hold its lock file, and its server socket must exist as a file owned
// by the current user with no group or other permission bits set.
void TestSingleApplication::isThePrimaryReachableByItsUserOnly()
{
    QVERIFY(app()->isPrimary());
    QVERIFY(QFile::exists(app()->lockFilePath()));
    const QFileInfo socket(app()->serverName());
    QVERIFY(socket.exists());
    QCOMPARE(socket.ownerId(), uint(::getuid()));
    // Every group and other bit is gathered in one mask, so the AND below is empty only if none of
    // them is set.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(socket.permissions() & others, QFile::Permissions());
}

void TestSingleApplication::guardStaysOutOfSharedFolders()
{
    // A runtime folder that cannot be used (a file here), and the shared
    // temporary folder's fallback for it taken by someone else, as another
    // user could.
    QTemporaryDir shared;
    QVERIFY(shared.isValid());
    QFile notAFolder(shared.filePath("runtime"));
    QVERIFY(notAFolder.open(QIODevice::WriteOnly));
    // Creates a plain file named "runtime-" plus the current user's login name inside the
    // temporary folder, so that name is already taken when the guard looks for a fallback there.
    QFile taken(shared.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name)));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    // Each guard records whether the variable was set, and its value, at the moment it is made. It
    // must therefore be made before qputenv, and on scope exit it puts the old value back or
    // unsets the variable.
    const auto restore = [](const char *name) {
        return qScopeGuard([name, set = qEnvironmentVariableIsSet(name), value = qgetenv(name)] {
            set ? qputenv(name, value) : qunsetenv(name);
        });
    };
    const auto restoreRuntime = restore("XDG_RUNTIME_DIR");
    const auto restoreTemporary = restore("TMPDIR");
    qputenv("XDG_RUNTIME_DIR", notAFolder.fileName().toLocal8Bit());
    qputenv("TMPDIR", shared.path().toLocal8Bit());
    // Two QStandardPaths warnings about the runtime path not being a directory are expected during
    // the comparison below. Each ignoreMessage swallows one of them, and QTest fails the test if
    // either is never received.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^QStandardPaths: .*not a directory"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^QStandardPaths: .*not a directory"));
    // With both the runtime folder and the shared fallback unusable, the lock file must end up in
    // the application-data location instead.
    QCOMPARE(QFileInfo(app()->lockFilePath()).path(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

void TestSingleApplication::pressedWindowAtMostOnceASecond()
{
    PressCounter widget;
    QSignalSpy pressed(app(), &SingleApplication::pressedWindow);
    // The throttle reads its elapsed time from a TimerTool child of the application. setTime lets
    // the test place that time in milliseconds since the last report.
    TimerTool *counter = app()->findChild<TimerTool *>();
    QVERIFY(counter);

    counter->setTime(0);
    press(&widget); // within a second of the last report
    QCOMPARE(pressed.count(), 0);
    counter->setTime(1000);
    press(&widget);
    QCOMPARE(pressed.count(), 1);
    press(&widget); // the report set the counter back to 0
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(widget.presses, 3); // every press still reaches the widget
}

// A client that sends the greeting line, newline included, must make the server emit
// instanceStarted exactly once. started.wait runs the event loop, which lets the server read the
// socket.
void TestSingleApplication::greetingRaisesInstanceStarted()
{
    QSignalSpy started(app(), &SingleApplication::instanceStarted);
    QLocalSocket socket;
    socket.connectToServer(app()->serverName());
    QVERIFY(socket.waitForConnected(1000));
    socket.write("instance-started\n");
    QVERIFY(started.wait(5000));
    QCOMPARE(started.count(), 1);
}

// Rows cover nothing sent, a different line, and the start of the greeting with no newline ever
// sent.
void TestSingleApplication::otherConnectionsAreDropped_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("silent") << QByteArray();
    QTest::newRow("other text") << QByteArray("open a window, please\n");
    QTest::newRow("greeting in pieces, never finished") << QByteArray("instance-sta");
}

// The server must close each of these connections itself within five seconds, without emitting
// instanceStarted. flush pushes the bytes out before the polling starts, and for the partial
// greeting this shows the server does not wait forever for the rest.
void TestSingleApplication::otherConnectionsAreDropped()
{
    QFETCH(QByteArray, sent);
    QSignalSpy started(app(), &SingleApplication::instanceStarted);
    QLocalSocket socket;
    socket.connectToServer(app()->serverName());
    QVERIFY(socket.waitForConnected(1000));
    socket.write(sent);
    socket.flush();
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 5000);
    QCOMPARE(started.count(), 0);
}

// The names are set before SingleApplication is built, so paths derived from them see these
// values. The application-data location checked in guardStaysOutOfSharedFolders is one of them.
int main(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName("Nevric");
    QCoreApplication::setApplicationName("OrvaneSingleApplicationTest");
    SingleApplication application(argc, argv);
    // If another run already holds the lock, this process is not primary and exits with 1 instead
    // of running tests that assume it is primary.
    if (!application.isPrimary())
        return 1;
    TestSingleApplication test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_singleapplication.moc"
