/*
 * Checks where the utilities place the application data folder and its subfolders. HOME and
 * XDG_DATA_HOME point into a temporary folder, so the expected paths are known in advance.
 * initTestCase must run first, because every getter reads the environment and application names it
 * sets. Test functions run in declaration order. Folder creation is checked before the one test
 * that creates and then removes the data folder. The last test moves the data location and then
 * restores it.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include "OVCommon/src/utilities.h"

class TestDataFolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void subFolders_data();
    void subFolders();
    void pathsDoNotCreateFolders();
    void deletedFolderStaysAbsent();
    void locationIsAskedOnEveryCall();

private:
    // Deleted with its contents when the test object is destroyed.
    QTemporaryDir m_home;
    QString m_appData;
};

void TestDataFolders::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Keep every path away from the real home folder.
    qputenv("HOME", m_home.filePath("home").toUtf8());
    qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
    QCoreApplication::setOrganizationName("Nevric");
    QCoreApplication::setApplicationName("Orvane");
    // The expected location is XDG_DATA_HOME, then the organization name, then the application
    // name, with native separators.
    m_appData = QDir::toNativeSeparators(m_home.filePath("data/Nevric/Orvane"));
}

void TestDataFolders::subFolders_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");

    // The getters run inside the data function. Qt calls it after initTestCase, so they already
    // see the temporary environment.
    QTest::newRow("config") << Utilities::getOrvaneConfigPath() << "config";
    QTest::newRow("plugins") << Utilities::getOrvanePluginsPath() << "plugins";
    QTest::newRow("icons") << Utilities::getOrvaneIconsPath() << "icons";
    QTest::newRow("profiles") << Utilities::getOrvaneProfilePath() << "profiles";
    QTest::newRow("audio") << Utilities::getOrvaneAudioPath() << "audio";
    QTest::newRow("images") << Utilities::getOrvaneImagesPath() << "images";
    QTest::newRow("storecache") << Utilities::getOrvaneStoreCachePath() << "storecache";
    QTest::newRow("update") << Utilities::getOrvaneUpdatePath() << "update";
}

void TestDataFolders::subFolders()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QCOMPARE(Utilities::getAppDataLocation(), m_appData);
    QCOMPARE(path, m_appData + QDir::separator() + folder);
    QVERIFY(!path.endsWith(QDir::separator()));
}

void TestDataFolders::pathsDoNotCreateFolders()
{
    Utilities::getAppDataLocation();
    Utilities::getOrvaneConfigPath();
    Utilities::getOrvaneProfilePath();
    // Asking for paths must not create the data root. This can only hold because no earlier test
    // created it.
    QVERIFY(!QFileInfo::exists(m_home.filePath("data")));
}

void TestDataFolders::deletedFolderStaysAbsent()
{
    const QString images = Utilities::getOrvaneImagesPath();
    QVERIFY(QDir().mkpath(images));
    QVERIFY(QDir(images).removeRecursively());

    // Asking again returns the same path without recreating the deleted folder.
    QCOMPARE(Utilities::getOrvaneImagesPath(), images);
    QVERIFY(!QFileInfo::exists(images));
    // Removing the data root restores the state for any later test that expects it absent.
    QVERIFY(QDir(m_home.filePath("data")).removeRecursively());
}

void TestDataFolders::locationIsAskedOnEveryCall()
{
    const QByteArray original = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", m_home.filePath("other").toUtf8());
    const QString config = Utilities::getOrvaneConfigPath();
    // The variable is restored before comparing, because a failing QCOMPARE returns at once and
    // would leave the other location in place.
    qputenv("XDG_DATA_HOME", original);

    QCOMPARE(config, QDir::toNativeSeparators(m_home.filePath("other/Nevric/Orvane/config")));
    QCOMPARE(Utilities::getOrvaneConfigPath(), m_appData + QDir::separator() + "config");
}

QTEST_GUILESS_MAIN(TestDataFolders)
#include "tst_datafolders.moc"
