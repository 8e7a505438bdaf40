/*
 * Checks that Utilities::prepareInfo builds the JSON info object for a plugin folder: its
 * application, colors, device and plugin blocks, the fallbacks used when a manifest is absent,
 * broken or incomplete, and how the plugin uuid is cut from the folder path. initTestCase sets up
 * the application identity and reads the edition value once; every test then passes that value to
 * prepareInfo. Each test builds its folder inside its own QTemporaryDir, which is removed when the
 * test returns.
 */
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QString>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include "core/ovcoreconfiguration.h"
#include "OVCommon/src/utilities.h"

namespace {

// Creates a folder ending in ".ovPlugin" and writes the manifest only when it is non-null, so
// QByteArray() gives a folder with no manifest.json at all. A failed open is ignored.
QString makePluginFolder(const QTemporaryDir &dir, const QByteArray &manifest)
{
    const QString folder = dir.filePath("com.x.y.ovPlugin");
    QDir().mkpath(folder);
    if (!manifest.isNull()) {
        QFile file(folder + "/manifest.json");
        if (file.open(QIODevice::WriteOnly))
            file.write(manifest);
    }
    return folder;
}

} // namespace

class TestPluginInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wholeObject();
    void missingFolder();
    void applicationVersion_data();
    void applicationVersion();
    void uuid_data();
    void uuid();

private:
    QString m_edition;
};

void TestPluginInfo::initTestCase()
{
    // Test mode keeps QStandardPaths lookups away from the user's real locations while the tests
    // run.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Nevric");
    QCoreApplication::setApplicationName("Orvane");
    m_edition = OVCoreConfiguration::getSoftwareUUID();
}

void TestPluginInfo::wholeObject()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder =
        makePluginFolder(dir, R"({"Version":"1.2","Software":{"MinimumVersion":"6.0"}})");

    // The host-dependent values are computed here at run time, so the comparison holds on any
    // machine.
    const QJsonObject application{{"font", QApplication::font().family()},
                                  {"language", Utilities::getTranslatedFileName(m_edition)},
                                  {"platform", QSysInfo::productType()},
                                  {"platformVersion", QSysInfo::kernelVersion()},
                                  {"version", "6.0"}};
    const QJsonObject colors{{"buttonMouseOverBackgroundColor", "#464646FF"},
                             {"buttonPressedBackgroundColor", "#303030FF"},
                             {"buttonPressedBorderColor", "#646464FF"},
                             {"buttonPressedTextColor", "#969696FF"},
                             {"highlightColor", "#0078FFFF"}};
    // The uuid is the folder path with its ".ovPlugin" ending removed, for example
    // ".../com.x.y.ovPlugin" becomes ".../com.x.y".
    const QJsonObject expected{{"application", application},
                               {"colors", colors},
                               {"devicePixelRatio", 1},
                               {"devices", QJsonArray{QJsonObject()}},
                               {"plugin", QJsonObject{{"uuid", dir.filePath("com.x.y")},
                                                      {"version", "1.2"}}}};

    const QJsonObject info = Utilities::prepareInfo(m_edition, folder);
    QCOMPARE(info, expected);
    // Guards against the comparison passing only because both language values are empty.
    QVERIFY(!info["application"]["language"].toString().isEmpty());
}

void TestPluginInfo::missingFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder that does not exist yields an empty object rather than a partly filled one.
    QCOMPARE(Utilities::prepareInfo(m_edition, dir.filePath("none.ovPlugin")), QJsonObject());
}

void TestPluginInfo::applicationVersion_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("applicationVersion");
    QTest::addColumn<QString>("pluginVersion");

    // Expected application version whenever the manifest gives no non-empty MinimumVersion.
    const QString own = "2.10.179.426";
    QTest::newRow("no manifest") << QByteArray() << own << QString();
    QTest::newRow("not JSON") << QByteArray("{broken") << own << QString();
    QTest::newRow("no Software") << QByteArray(R"({"Version":"3"})") << own << "3";
    // An empty MinimumVersion falls back to the default, just as a missing one does.
    QTest::newRow("empty MinimumVersion")
        << QByteArray(R"({"Software":{"MinimumVersion":""}})") << own << QString();
    QTest::newRow("MinimumVersion") << QByteArray(R"({"Software":{"MinimumVersion":"5.1"}})")
                                    << "5.1" << QString();
}

void TestPluginInfo::applicationVersion()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QString, applicationVersion);
    QFETCH(QString, pluginVersion);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QJsonObject info = Utilities::prepareInfo(m_edition, makePluginFolder(dir, manifest));

    QCOMPARE(info["application"]["version"].toString(), applicationVersion);
    QCOMPARE(info["plugin"]["version"].toString(), pluginVersion);
    // toString() is empty for both a missing value and an empty string, so this also requires the
    // version to be an actual string.
    QVERIFY(info["plugin"]["version"].isString());
}

void TestPluginInfo::uuid_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");

    // The ending is removed only when the path is longer than ".ovPlugin": ten characters loses
    // it, while exactly nine characters is kept whole.
    QTest::newRow("ovPlugin ending") << "/p/com.x.y.ovPlugin" << "/p/com.x.y";
    QTest::newRow("ten characters") << "a.ovPlugin" << "a";
    QTest::newRow("nine characters kept") << ".ovPlugin" << ".ovPlugin";
    QTest::newRow("short path kept") << "abc" << "abc";
}

void TestPluginInfo::uuid()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);

    // These paths do not exist, yet with the third argument the result still carries a plugin
    // uuid.
    const QJsonObject info = Utilities::prepareInfo(m_edition, folder, QJsonObject());
    QCOMPARE(info["plugin"]["uuid"].toString(), expected);
}

QTEST_MAIN(TestPluginInfo)
#include "tst_plugininfo.moc"
