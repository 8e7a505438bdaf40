/*
 * Writes and lists zip archives for tests with QuaZip: writeArchive stores each entry deflated at
 * `level` with UTF-8 names and stops with false at the first failure; archiveEntries returns the
 * names, or an empty list when the archive cannot be opened.
 */
#include "testsupport.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace TestSupport {

bool writeArchive(const QString &path, const QList<Entry> &entries, int level)
{
    QuaZip zip(path);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const Entry &entry : entries) {
        QuaZipNewInfo info(entry.name);
        // Unix permissions go in the high 16 bits of the external attributes, for example 0755
        // becomes 0x01ED0000; a zero mode keeps the default.
        if (entry.unixMode)
            info.externalAttr = entry.unixMode << 16;
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, level))
            return false;
        file.write(entry.content);
        file.close();
        if (file.getZipError() != ZIP_OK)
            return false;
    }
    zip.close();
    return zip.getZipError() == ZIP_OK;
}

QStringList archiveEntries(const QString &path)
{
    QuaZip zip(path);
    return zip.open(QuaZip::mdUnzip) ? zip.getFileNameList() : QStringList();
}

} // namespace TestSupport
