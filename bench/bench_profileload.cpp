// Cost of bringing every profile into the cache at start (list the main
// profiles, then load each with its pages and folder children), against
// reading and parsing the same manifest files with plain QJsonDocument.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

#include "ovprofilemanager.h"
#include "utilities.h"

namespace {

constexpr int kMainProfiles = 200;
constexpr int kPagesPerProfile = 6; // the main profile itself and 5 page profiles
constexpr int kKeysPerPage = 15;
constexpr int kFolderChildrenPerProfile = 2;
constexpr int kKeysPerFolderChild = 6;
const QString kDevice = QStringLiteral("TamblinDidaVur");

QString folderName(const char *kind, int main, int index)
{
    return QStringLiteral("%1%2-%3-0000-0000-000000000000.ovProfile")
        .arg(QLatin1String(kind))
        .arg(main, 4, 10, QLatin1Char('0'))
        .arg(index, 4, 10, QLatin1Char('0'));
}

QJsonObject keyAction(int main, int page, int key, const QString &childFolder = QString())
{
    QJsonObject state{{"Image", QStringLiteral("K%1P%2N%3ABCDEFGHIJKLMNOPQRST.png")
                                    .arg(main).arg(page).arg(key)},
                      {"MultiActionImage", ""},
                      {"Name", ""},
                      {"Title", QStringLiteral("Key %1").arg(key)},
                      {"ShowTitle", true},
                      {"TitleColor", "#ffffff"},
                      {"TitleAlignment", "bottom"},
                      {"FontFamily", "Noto Sans"},
                      {"FontStyle", "Regular"},
                      {"FontSize", "8"},
                      {"FontUnderline", false}};
    QJsonObject settings{{"url", "https://example.org/some/page"}, {"openInBrowser", true}};
    QString uuid = QStringLiteral("com.nevric.orvane.system.website");
    if (!childFolder.isEmpty()) {
        settings = QJsonObject{{"ProfileUUID", childFolder}};
        uuid = QStringLiteral("com.nevric.orvane.profile.openchild");
    }
    return QJsonObject{
        {"ActionID", QStringLiteral("%1-aaaa-bbbb-cccc-%2")
                         .arg(main * 100 + page, 8, 10, QLatin1Char('0'))
                         .arg(key, 12, 10, QLatin1Char('0'))},
        {"Name", "Website"},
        {"Settings", settings},
        {"State", 0},
        {"States", QJsonArray{state}},
        {"Controller", "Keypad"},
        {"UUID", uuid}};
}

QJsonObject keys(int main, int page, int count, const QStringList &folderKeys = {})
{
    QJsonObject actions;
    for (int key = 0; key < count; ++key) {
        const QString child = key < folderKeys.size() ? folderKeys.at(key) : QString();
        actions.insert(QStringLiteral("%1,%2").arg(key % 5).arg(key / 5),
                       keyAction(main, page, key, child));
    }
    return actions;
}

void write(const QString &folder, const QJsonObject &manifest)
{
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/manifest.json"));
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(manifest).toJson(QJsonDocument::Indented));
}

// 200 main profiles of 6 pages of 15 keys; the first page holds two folder
// keys whose children have a few keys each. 1600 manifests in all.
void buildProfileTree()
{
    const QString root = Utilities::getOrvaneProfilePath();
    for (int main = 0; main < kMainProfiles; ++main) {
        const QString mainName = folderName("M", main, 0);
        const QString mainPath = root + QLatin1Char('/') + mainName;
        QStringList pages{mainName};
        for (int page = 1; page < kPagesPerProfile; ++page)
            pages.append(folderName("P", main, page));
        QStringList children;
        for (int child = 0; child < kFolderChildrenPerProfile; ++child)
            children.append(folderName("F", main, child));

        write(mainPath, QJsonObject{{"Actions", keys(main, 0, kKeysPerPage, children)},
                                    {"DeviceModel", "31KQE7702"},
                                    {"DeviceSerialNumber", ""},
                                    {"DeviceUUID", kDevice},
                                    {"Name", QStringLiteral("Scene %1").arg(main)},
                                    {"Pages", QJsonObject{{"Current", mainName},
                                                          {"Pages", QJsonArray::fromStringList(pages)}}},
                                    {"Version", "1.0"}});
        QDir().mkpath(mainPath + QStringLiteral("/Images"));
        for (int page = 1; page < kPagesPerProfile; ++page) {
            write(mainPath + QStringLiteral("/profiles/") + pages.at(page),
                  QJsonObject{{"Actions", keys(main, page, kKeysPerPage)},
                              {"DeviceModel", "31KQE7702"},
                              {"DeviceUUID", kDevice},
                              {"Name", ""},
                              {"Version", "1.0"}});
        }
        for (int child = 0; child < kFolderChildrenPerProfile; ++child) {
            write(mainPath + QStringLiteral("/profiles/") + children.at(child),
                  QJsonObject{{"Actions", keys(main, 100 + child, kKeysPerFolderChild)},
                              {"DeviceModel", "31KQE7702"},
                              {"DeviceUUID", kDevice},
                              {"Name", ""},
                              {"Version", "1.0"}});
        }
    }
}

QStringList allManifestPaths()
{
    QStringList paths;
    QDirIterator it(Utilities::getOrvaneProfilePath(), {QStringLiteral("manifest.json")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    return paths;
}

int loadAllAtStart()
{
    OVProfileManager *manager = OVProfileManager::instance();
    int loaded = 0;
    for (const QString &name : manager->getAllMainOVProfileNames())
        loaded += manager->loadProfile(name).manifest.isEmpty() ? 0 : 1;
    return loaded;
}

void BM_StartupProfileLoad(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(loadAllAtStart());
        state.PauseTiming();
        OVProfileManager::release();
        state.ResumeTiming();
    }
}

void BM_PlainManifestParse(benchmark::State &state)
{
    const QStringList paths = allManifestPaths();
    for (auto _ : state) {
        int parsed = 0;
        for (const QString &path : paths) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
            parsed += document.isObject() ? 1 : 0;
        }
        benchmark::DoNotOptimize(parsed);
    }
}

BENCHMARK(BM_StartupProfileLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainManifestParse)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // A throw-away home: the tree is built there, never among the user's profiles.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Nevric");
    QCoreApplication::setApplicationName("Orvane");
    QCoreApplication app(argc, argv);

    buildProfileTree();
    // Both sides must see the same tree: every manifest loaded into the cache.
    const int manifests = static_cast<int>(allManifestPaths().size());
    const int expected = kMainProfiles * (kPagesPerProfile + kFolderChildrenPerProfile);
    const QString lastChild = folderName("F", kMainProfiles - 1, kFolderChildrenPerProfile - 1);
    const QString lastChildPath = QDir::toNativeSeparators(
        Utilities::getOrvaneProfilePath() + QLatin1Char('/')
        + folderName("M", kMainProfiles - 1, 0) + QStringLiteral("/profiles/") + lastChild);
    if (manifests != expected || loadAllAtStart() != kMainProfiles
        || OVProfileManager::instance()->getProfileData(lastChild, lastChildPath).manifest.isEmpty()) {
        std::fprintf(stderr, "profile tree incomplete: %d manifests\n", manifests);
        return 1;
    }
    OVProfileManager::release();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
