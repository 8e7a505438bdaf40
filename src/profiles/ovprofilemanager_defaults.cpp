/*
 * Imports the bundled default profile archives at start-up, choosing archive folders by software
 * edition and language. On the first run, each listed archive found in each chosen folder is
 * imported, and the global copied flag is set once every folder completes. Later starts run a
 * catch-up pass for the YV2 folder, guarded by its own flag in the configuration INI file. Each
 * imported archive is recorded under a settings key, so a start after a partial failure imports
 * only what is still missing. Each archive is unpacked synchronously by waiting in a local event
 * loop for its ZipManager job.
 */
#include "profiles/ovprofilemanager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QLatin1String>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include "core/ovcoreconfiguration.h"
#include "ovlibrary/ovlibrary.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/storage/zipmanager.h"

namespace {

const char kYV2FlagKey[] = "DefaultYV2ProfileCopyState/copyState";
const char kImportedArchivesKey[] = "DefaultProfileCopyState/importedArchives";
// Interval of the repeating timer that ends the wait for one unpack job, ten seconds.
const int kArchiveWaitMs = 10000;

// A model subfolder and a language subfolder under the bundled defaults, joined as
// model/language/.
struct ArchiveFolder
{
    QString model;
    QString language;
};

// Editions whose folders do not depend on the language (PLENTOR excepted).
struct FixedEditionRow
{
    const char *edition;
    // Receives the language index. Only the row whose edition is "PLENTOR" is given the real
    // index; the others get -1 and ignore it.
    QList<ArchiveFolder> (*folders)(int languageIndex);
};

// Editions whose folders follow the language: index 0 is Chinese.
struct LanguageEditionRow
{
    const char *edition;
    // Used when the edition's language index is 0, with language "zh". otherModels is used for any
    // other index, paired with otherLanguage.
    QStringList chineseModels;
    QStringList otherModels;
    const char *otherLanguage;
};

// Pairs each model with the same language, keeping the models' order.
QList<ArchiveFolder> withLanguage(const QStringList &models, const QString &language)
{
    QList<ArchiveFolder> folders;
    for (const QString &model : models)
        folders.append({model, language});
    return folders;
}

// A row that returns no folders imports nothing. Since no folder can then fail, the first-run flag
// is still set for that edition.
const FixedEditionRow kFixedEditions[] = {
    {"PLENTOR",
     [](int index) { return withLanguage({"NT280"}, index == 1 ? "en" : "pl"); }},
    {"WZR-ONE", [](int) { return withLanguage({"WZR-ONE"}, "en"); }},
    {"QUORL_ru", [](int) { return withLanguage({"VDR620R", "VDR470"}, "ru"); }},
    {"Merivah", [](int) { return QList<ArchiveFolder>(); }},
    {"QUORL_zh_CN", [](int) { return withLanguage({"VDR620", "VDR470"}, "zh"); }},
    {"KRAVON_DECK", [](int) { return withLanguage({"GW270", "GW340"}, "ko"); }},
};

const QList<LanguageEditionRow> &languageEditions()
{
    // Built once on first use. In the first row, the Chinese list has one model more than the list
    // for other languages.
    static const QList<LanguageEditionRow> rows = {
        {"Nevric",
         {"Q51", "Q51V2", "Q51S", "Q64", "Q57K", "Q09K", "YV2", "Q51YV4"},
         {"Q51", "Q51V2", "Q51S", "Q64", "Q57K", "Q09K", "YV2"},
         "en"},
        {"OMRU", {"OMRU_UQ27"}, {"OMRU_UQ27"}, "en"},
        {"Velka",
         {"KivoDeviceVision01", "KivoDeviceVision02"},
         {"KivoDeviceVision01", "KivoDeviceVision02"},
         "en"},
        {"QUORL", {"VDR620E", "VDR470"}, {"VDR620E", "VDR470"}, "en"},
        {"nenora", {"UQ6"}, {"UQ6"}, "en"},
        {"ORBIQ", {"UW-371", "UW-482"}, {"UW-371", "UW-482"}, "en"},
        {"DORNIS", {"TRM-V-500"}, {"TRM-V-500"}, "ko"},
        {"L6202L", {"L6202L"}, {"L6202L"}, "en"},
        {"SAMBREX", {"SAMBREX"}, {"SAMBREX"}, "en"},
        {"OrvaneZ-618", {"Z-618"}, {"Z-618"}, "en"},
        {"OrvaneZP-3", {"ZP-3"}, {"ZP-3"}, "en"},
        {"ORVANE_ZP6IN2", {"ZP6IN2"}, {"ZP6IN2"}, "en"},
        {"ORVANE_Pindel", {"Pindel"}, {"Pindel"}, "en"},
        {"QUORL_Test",
         {"QUORL_Test/VDR07", "QUORL_Test/VDR09", "QUORL_Test/VDR04"},
         {"QUORL_Test/VDR07", "QUORL_Test/VDR09", "QUORL_Test/VDR04"},
         "en"},
        {"Fellmark", {"LF-730"}, {"LF-730"}, "en"},
        {"Dalgrin", {"HB47", "RV06"}, {"HB47", "RV06"}, "en"},
        {"Cadmira", {"TamblinDidaVur"}, {"TamblinDidaVur"}, "en"},
        {"orvaneQ64", {"orvaneQ64"}, {"orvaneQ64"}, "en"},
        {"Pelquin-Kindrel", {"GRVMTQNA"}, {"GRVMTQNA"}, "en"},
    };
    return rows;
}

const QStringList &kravonDeckNames()
{
    static const QStringList names = {
        "Information Panel.kravondeckProfile", "Go to webpage.kravondeckProfile",
        "Windows Controller.kravondeckProfile", "Mac Controller.kravondeckProfile",
        "Media Controllers.kravondeckProfile"};
    return names;
}

// catchUpNames drops the last entry of this list, so that entry is imported only on the first run.
const QStringList &commonNames()
{
    static const QStringList names = {
        QStringLiteral("VELKA MODE.orvaneProfile"),
        QStringLiteral("WINDOWS 控制.orvaneProfile"),
        QStringLiteral("Windows Controller.orvaneProfile"),
        QStringLiteral("Mac控制.orvaneProfile"),
        QStringLiteral("常用网站.orvaneProfile"),
        QStringLiteral("Favorite Web.orvaneProfile"),
        QStringLiteral("Favorite Websites.orvaneProfile"),
        QStringLiteral("信息看板.orvaneProfile"),
        QStringLiteral("Info. Board.orvaneProfile"),
        QStringLiteral("Touchbar.orvaneProfile"),
        QStringLiteral("音乐控制台.orvaneProfile"),
        QStringLiteral("Music Console.orvaneProfile"),
        QStringLiteral("直播 OBS 控制.orvaneProfile"),
        QStringLiteral("OBS.orvaneProfile"),
        QStringLiteral("OBS Live Stream.orvaneProfile"),
        QStringLiteral("Word.orvaneProfile"),
        QStringLiteral("Photoshop.orvaneProfile"),
        QStringLiteral("画图.orvaneProfile"),
        QStringLiteral("Windowspaint.orvaneProfile"),
        QStringLiteral("LOL.orvaneProfile")};
    return names;
}

// The edition matched first gets its own shorter list; every other edition gets the common names.
QStringList firstRunNames(const QString &edition)
{
    if (edition == QLatin1String("KRAVON_DECK"))
        return kravonDeckNames();
    QStringList names = commonNames();
    // One of its folders may hold this archive twice over: the second import
    // gets a copy name.
    if (edition == QLatin1String("QUORL_ru"))
        names.append(QStringLiteral("Music Console.orvaneProfile"));
    return names;
}

// Example: the 20 common names become 19. The edition with its own list receives it unchanged.
QStringList catchUpNames(const QString &edition)
{
    if (edition == QLatin1String("KRAVON_DECK"))
        return kravonDeckNames();
    QStringList names = commonNames();
    names.removeLast();
    return names;
}

// The fixed table is searched before the language table. An unknown edition gets no folders, so
// nothing is imported yet the first-run flag is set.
QList<ArchiveFolder> firstRunFolders(const QString &edition)
{
    for (const FixedEditionRow &row : kFixedEditions) {
        if (edition == QLatin1String(row.edition))
            return row.folders(row.edition == QLatin1String("PLENTOR")
                                   ? Utilities::getLanguage(edition)
                                   : -1);
    }
    for (const LanguageEditionRow &row : languageEditions()) {
        if (edition != QLatin1String(row.edition))
            continue;
        if (Utilities::getLanguage(edition) == 0)
            return withLanguage(row.chineseModels, QStringLiteral("zh"));
        return withLanguage(row.otherModels, QString::fromLatin1(row.otherLanguage));
    }
    return {};
}

// Only one edition has a catch-up folder. For every other edition the list is empty, so the YV2
// flag is set on the first later start.
QList<ArchiveFolder> catchUpFolders(const QString &edition)
{
    if (edition != QLatin1String("Nevric"))
        return {};
    return withLanguage({QStringLiteral("YV2")},
                        Utilities::getLanguage(edition) == 0 ? QStringLiteral("zh")
                                                             : QStringLiteral("en"));
}

// Ends with a separator so an archive name can be appended directly. Example: model "YV2" with
// language "en" gives ".../defaultData/defaultProfiles/YV2/en/".
QString archiveFolderPath(const ArchiveFolder &folder)
{
    return QDir::toNativeSeparators(OVLibrary::resourcePath(QStringLiteral("defaultData/defaultProfiles/"))
                                    + folder.model + QLatin1Char('/') + folder.language
                                    + QLatin1Char('/'));
}

bool isYV2Copied()
{
    const QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    // An absent key reads as false, so the catch-up pass runs until the flag is written.
    return settings.value(kYV2FlagKey, false).toBool();
}

void setYV2Copied()
{
    QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    settings.setValue(kYV2FlagKey, true);
}

// The archives imported so far, so that a start after a failed one imports
// only what is still missing.
QStringList importedArchives()
{
    const QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    return settings.value(kImportedArchivesKey).toStringList();
}

// Each call reopens the INI file and appends the key with a read-modify-write, without checking
// for duplicates.
void addImportedArchive(const QString &key)
{
    QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    QStringList keys = settings.value(kImportedArchivesKey).toStringList();
    keys.append(key);
    settings.setValue(kImportedArchivesKey, keys);
}

} // namespace

// Returns false if any archive present in the folder failed. Archives missing from the folder are
// skipped and do not count as failures. The imported list is read once at the start, so keys
// recorded during this loop do not affect later names in it.
bool OVProfileManager::importDefaultFolder(const QString &model, const QString &language,
                                           const QStringList &names)
{
    const QString folderPath = archiveFolderPath({model, language});
    const QStringList imported = importedArchives();
    QHash<QString, int> seen;
    bool complete = true;
    for (const QString &name : names) {
        if (!QFileInfo::exists(folderPath + name))
            continue;
        // A name listed twice is imported twice.
        const int occurrence = ++seen[name];
        // The key is model/language/name, with "#2", "#3" and so on appended for repeats. For
        // example, the second occurrence of a name ends in "#2" and is tracked apart from the
        // first.
        QString key = model + QLatin1Char('/') + language + QLatin1Char('/') + name;
        if (occurrence > 1)
            key += QStringLiteral("#%1").arg(occurrence);
        if (imported.contains(key))
            continue;
        if (importDefaultArchive(folderPath + name))
            addImportedArchive(key);
        else
            complete = false;
    }
    return complete;
}

// A flag is set only once every archive it stands for was imported: an
// archive that failed (a full disk, a time-out) is tried again at the next
// start.
void OVProfileManager::importDefaultProfile()
{
    const QString edition = OVCoreConfiguration::getSoftwareUUID();
    // The first-run branch runs while the global copied flag is unset, and it returns without
    // running the catch-up pass.
    if (!Utilities::isCopyDefaultProfile()) {
        const QStringList names = firstRunNames(edition);
        bool complete = true;
        for (const ArchiveFolder &folder : firstRunFolders(edition)) {
            const bool folderComplete = importDefaultFolder(folder.model, folder.language, names);
            // The YV2 flag is set when a completed folder's path contains "YV2" anywhere, which
            // later makes the catch-up pass return at once.
            if (folderComplete && archiveFolderPath(folder).contains(QLatin1String("YV2")))
                setYV2Copied();
            complete = complete && folderComplete;
        }
        if (complete)
            Utilities::alreadyCopyDefaultProfile();
        return;
    }
    if (isYV2Copied())
        return;
    const QStringList names = catchUpNames(edition);
    bool complete = true;
    for (const ArchiveFolder &folder : catchUpFolders(edition))
        complete = importDefaultFolder(folder.model, folder.language, names) && complete;
    if (complete)
        setYV2Copied();
}

// Returns true only when the archive was unpacked and registered. Any other outcome, including a
// time-out, discards the new folder. The call blocks in a local QEventLoop until the job finishes,
// fails or the timer fires.
bool OVProfileManager::importDefaultArchive(const QString &archivePath)
{
    const QString folderName = getNewOVProfileName(QString());
    const QString destination = mainProfileFolderPath(folderName);
    // Never unpack into the profile root itself.
    if (destination.isEmpty())
        return false;
    const QString temporaryCopy = destination + QStringLiteral(".zip");
    if (!Utilities::copyFileToPath(QFileInfo(archivePath).absoluteFilePath(), temporaryCopy,
                                   true)) {
        discardImportedProfile(folderName);
        return false;
    }

    enum class Outcome { Waiting, Failed, Registered };
    Outcome outcome = Outcome::Waiting;
    QEventLoop loop;
    auto *timer = new QTimer();
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(kArchiveWaitMs);
    timer->setSingleShot(false);
    // The handlers capture loop and outcome by reference. The timer and job are deleted before the
    // function returns, so none of these handlers can run after the locals are gone.
    connect(timer, &QTimer::timeout, &loop, [&loop] {
        if (loop.isRunning())
            loop.quit();
    });

    auto *job = new ZipManager(nullptr);
    connect(job, &ZipManager::unPackageError, this, [&loop, &outcome](const QString &error) {
        qWarning().noquote() << error;
        outcome = Outcome::Failed;
        if (loop.isRunning())
            loop.quit();
    });
    connect(job, &ZipManager::unPackageFinish, this, [this, &loop, &outcome, folderName] {
        ProfileInformation information;
        outcome = registerImportedProfile(folderName, information) ? Outcome::Registered
                                                                   : Outcome::Failed;
        if (loop.isRunning())
            loop.quit();
    });
    job->unPackage(temporaryCopy, destination, QString(), false);

    timer->start();
    // If the job already signalled during unPackage, outcome is set and the loop is skipped.
    // Otherwise quit(), which acts only on a running loop, would have done nothing and exec would
    // wait for the timer.
    if (outcome == Outcome::Waiting)
        loop.exec();
    timer->stop();
    delete timer;
    // Stops a job that is still running and takes back what it unpacked.
    delete job;
    // The temporary copy is removed here in every case, whether the job finished or was stopped.
    Utilities::deleteFile(temporaryCopy);
    // A failed or timed-out archive must not come back as a phantom profile.
    if (outcome != Outcome::Registered) {
        qWarning().noquote() << "Default profile not imported:" << archivePath;
        discardImportedProfile(folderName);
        return false;
    }
    return true;
}
