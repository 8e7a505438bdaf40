// Cost of what the program does with its profiles at start (list the main
// profiles, load each with its pages and folder children, which walks their
// folders and upgrades old manifests, and register each in its device's
// list), against the floor: finding the same manifest files and parsing
// them with plain QJsonDocument. Both are timed for trees of 100, 400, 1600
// and 6400 manifests, once with current manifests and once with manifests
// of an older version whose state keys are rewritten on their first read.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>

#include "benchhome.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/utilities.h"

namespace {

// Four manifests per main profile: the main profile, two page profiles and
// a folder child.
constexpr int kPagesPerProfile = 3; // the main profile itself and 2 page profiles
constexpr int kKeysPerPage = 15;
constexpr int kFolderChildrenPerProfile = 1;
constexpr int kKeysPerFolderChild = 6;
constexpr int kManifestsPerProfile = kPagesPerProfile + kFolderChildrenPerProfile;
const QString kDevice = QStringLiteral("TamblinDidaVur");

QString folderName(const char *kind, int main, int index)
{
    return QStringLiteral("%1%2-%3-0000-0000-000000000000.ovProfile")
        .arg(QLatin1String(kind))
        .arg(main, 4, 10, QLatin1Char('0'))
        .arg(index, 4, 10, QLatin1Char('0'));
}

// Manifests of an older version name the title's font keys differently.
QJsonObject keyAction(int main, int page, int key, bool legacy, const QString &childFolder)
{
    QJsonObject state{{"Image", QStringLiteral("K%1P%2N%3ABCDEFGHIJKLMNOPQRST.png")
                                    .arg(main).arg(page).arg(key)},
                      {"MultiActionImage", ""},
                      {"Name", ""},
                      {"Title", QStringLiteral("Key %1").arg(key)},
                      {"TitleColor", "#ffffff"},
                      {"TitleAlignment", "bottom"}};
    const char *const keys[] = {"ShowTitle", "FontFamily", "FontStyle", "FontSize",
                                "FontUnderline"};
    const char *const legacyKeys[] = {"TitleShow", "FFamily", "FStyle", "FSize", "FUnderline"};
    const QJsonValue values[] = {true, "Noto Sans", "Regular", "8", false};
    for (int i = 0; i < 5; ++i)
        state.insert(QLatin1String(legacy ? legacyKeys[i] : keys[i]), values[i]);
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

QJsonObject keys(int main, int page, int count, bool legacy, const QStringList &folderKeys = {})
{
    QJsonObject actions;
    for (int key = 0; key < count; ++key) {
        const QString child = key < folderKeys.size() ? folderKeys.at(key) : QString();
        actions.insert(QStringLiteral("%1,%2").arg(key % 5).arg(key / 5),
                       keyAction(main, page, key, legacy, child));
    }
    return actions;
}

// Every manifest of the tree by path, as first written.
QHash<QString, QByteArray> g_tree;

void write(const QString &folder, const QJsonObject &manifest)
{
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/manifest.json");
    const QByteArray content = QJsonDocument(manifest).toJson(QJsonDocument::Indented);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    g_tree.insert(path, content);
}

// `mainProfiles` main profiles of 3 pages of 15 keys; the first page holds
// a folder key whose child has a few keys.
void buildProfileTree(int mainProfiles, bool legacy)
{
    QDir(Utilities::getOrvaneProfilePath()).removeRecursively();
    g_tree.clear();
    const QString root = Utilities::getOrvaneProfilePath();
    for (int main = 0; main < mainProfiles; ++main) {
        const QString mainName = folderName("M", main, 0);
        const QString mainPath = root + QLatin1Char('/') + mainName;
        QStringList pages{mainName};
        for (int page = 1; page < kPagesPerProfile; ++page)
            pages.append(folderName("P", main, page));
        QStringList children;
        for (int child = 0; child < kFolderChildrenPerProfile; ++child)
            children.append(folderName("F", main, child));

        write(mainPath, QJsonObject{{"Actions", keys(main, 0, kKeysPerPage, legacy, children)},
                                    {"AppIdentifier", ""},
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
                  QJsonObject{{"Actions", keys(main, page, kKeysPerPage, legacy)},
                              {"DeviceModel", "31KQE7702"},
                              {"DeviceUUID", kDevice},
                              {"Name", ""},
                              {"Version", "1.0"}});
        }
        for (int child = 0; child < kFolderChildrenPerProfile; ++child) {
            write(mainPath + QStringLiteral("/profiles/") + children.at(child),
                  QJsonObject{{"Actions", keys(main, 100 + child, kKeysPerFolderChild, legacy)},
                              {"DeviceModel", "31KQE7702"},
                              {"DeviceUUID", kDevice},
                              {"Name", ""},
                              {"Version", "1.0"}});
        }
    }
}

// Builds the tree a benchmark asks for once, not for each of its runs.
void useProfileTree(int manifests, bool legacy)
{
    static int builtManifests = -1;
    static bool builtLegacy = false;
    if (manifests == builtManifests && legacy == builtLegacy)
        return;
    buildProfileTree(manifests / kManifestsPerProfile, legacy);
    builtManifests = manifests;
    builtLegacy = legacy;
}

// Puts back the manifests that the last load upgraded.
void restoreTree()
{
    for (auto it = g_tree.cbegin(); it != g_tree.cend(); ++it) {
        QFile file(it.key());
        if (file.open(QIODevice::WriteOnly))
            file.write(it.value());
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

// What the main window does at start: list, load (with the children's
// folders walked and old manifests rewritten) and register every profile.
int loadAllAtStart()
{
    OVProfileManager *manager = OVProfileManager::instance();
    int loaded = 0;
    for (const QString &name : manager->getAllMainOVProfileNames()) {
        const ProfileData profile = manager->loadProfile(name);
        if (profile.manifest.isEmpty())
            continue;
        ++loaded;
        manager->insertManifestProfileName(ProfileInformation{
            profile.profileName, profile.profilePath, profile.DeviceUUID, profile.Name,
            profile.manifest.object().value("AppIdentifier").toString(), QString()});
    }
    return loaded;
}

// Every manifest found and loaded, checked once per tree.
bool treeComplete(int manifests)
{
    if (allManifestPaths().size() != manifests
        || loadAllAtStart() != manifests / kManifestsPerProfile)
        return false;
    const int last = manifests / kManifestsPerProfile - 1;
    const QString lastChild = folderName("F", last, kFolderChildrenPerProfile - 1);
    const QString lastChildPath = QDir::toNativeSeparators(
        Utilities::getOrvaneProfilePath() + QLatin1Char('/') + folderName("M", last, 0)
        + QStringLiteral("/profiles/") + lastChild);
    const bool complete =
        !OVProfileManager::instance()->getProfileData(lastChild, lastChildPath).manifest.isEmpty();
    OVProfileManager::release();
    return complete;
}

void BM_StartupProfileLoad(benchmark::State &state)
{
    const int manifests = int(state.range(0));
    const bool legacy = state.range(1) != 0;
    useProfileTree(manifests, legacy);
    if (!treeComplete(manifests)) {
        state.SkipWithError("profile tree incomplete");
        return;
    }
    for (auto _ : state) {
        if (legacy) {
            state.PauseTiming();
            restoreTree();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(loadAllAtStart());
        state.PauseTiming();
        OVProfileManager::release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * manifests);
}

// The floor: find the manifests under the profile root and parse each.
void BM_PlainManifestParse(benchmark::State &state)
{
    const int manifests = int(state.range(0));
    useProfileTree(manifests, state.range(1) != 0);
    for (auto _ : state) {
        int parsed = 0;
        for (const QString &path : allManifestPaths()) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
            parsed += document.isObject() ? 1 : 0;
        }
        benchmark::DoNotOptimize(parsed);
    }
    state.SetItemsProcessed(state.iterations() * manifests);
}

void treeSizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgNames({"manifests", "legacy"});
    for (const int legacy : {0, 1}) {
        for (const int manifests : {100, 400, 1600, 6400})
            benchmark->Args({manifests, legacy});
    }
}

BENCHMARK(BM_StartupProfileLoad)->Apply(treeSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainManifestParse)->Apply(treeSizes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The tree is built in the throw-away home, never among the user's profiles.
    BenchHome home;
    QCoreApplication app(argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
