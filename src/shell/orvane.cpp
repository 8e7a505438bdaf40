#include "orvane.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QString>

#include "ovcoreconfiguration.h"
#include "qtsqlite.h"
#include "utilities.h"

namespace {

const char *const kDataFolders[] = {"audio",   "config",   "icons",      "images", "logs",
                                    "plugins", "profiles", "storecache", "update"};

void createDataFolders()
{
    const QString root = Utilities::getAppDataLocation();
    for (const char *folder : kDataFolders) {
        const QString path = QDir::toNativeSeparators(root + QLatin1Char('/') + QLatin1String(folder));
        if (!QDir(path).exists())
            QDir().mkpath(path);
    }
}

void createTable(const QString &table, const char *columns)
{
    const QByteArray database = (Utilities::getOrvaneConfigPath() + QStringLiteral("/DataCache.db")).toUtf8();
    const QByteArray sql =
        "CREATE TABLE IF NOT EXISTS " + QtSQLite::quoteIdentifier(table).toUtf8() + columns;
    QtSQLite sqlite(nullptr);
    sqlite.executeSqlCmdBySetup(database.constData(), sql.constData());
}

} // namespace

void Orvane::checkRuntimeEnvironment()
{
    const QString edition = OVCoreConfiguration::getSoftwareUUID();
    const QString currentDevice = Utilities::getCurrentDevice();
    const bool resetData = Utilities::isResetData();
    const int language = resetData ? Utilities::getLanguage(edition) : -1;

    if (resetData && !Utilities::deleteFileOrFolder(Utilities::getAppDataLocation()))
        qCritical().noquote() << QStringLiteral("数据文件夹中存在被占用的文件，无法完全删除！");

    createDataFolders();
    if (resetData) {
        Utilities::saveLanguage(language);
        Utilities::saveCurrentDevice(currentDevice);
    }

    createTable(edition, "(Device TEXT);");
    createTable(Utilities::getDisplayProfileTableName(edition, currentDevice), "(Profile TEXT);");
}
