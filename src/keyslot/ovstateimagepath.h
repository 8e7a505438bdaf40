#pragma once

#include <QString>

// Where a state image name points. Names come from imported profiles and
// from plugins, and the key slot reads, copies and deletes the files they
// name, so every name goes through here and nowhere else:
//   - a "data:image" URI is image data, not a file;
//   - a plain file name (no separator, no "..", not absolute) lies in the
//     page's "Images" folder;
//   - a relative path lies in the plugin's folder and must stay inside it,
//     links followed;
//   - any other name (empty, absolute, escaping its folder) names no file.
// Stored names are never rewritten; a name that names no file is simply not
// found.
class OVStateImagePath
{
public:
    enum class Kind { NoFile, DataUri, FileName, RelativePath };

    static Kind kindOf(const QString &name);
    static bool isDataUri(const QString &name);

    // <page>/Images with native separators.
    static QString pageImagesFolder(const QString &pageProfilePath);
    // The file in <page>/Images, or empty unless `name` is a plain file name.
    static QString pageImageFile(const QString &pageProfilePath, const QString &name);
    // The file in the plugin folder, or empty unless `name` is a relative
    // path that stays inside the folder; where the file exists, its
    // canonical path must lie inside the folder's too.
    static QString pluginFile(const QString &pluginFolder, const QString &name);

    // True when <page>/`subfolder`/`name` is a regular file (not a link)
    // whose canonical path is the page folder's, `subfolder` and `name`: no
    // link below the page folder leads elsewhere. `name` must be plain.
    static bool isRegularFileIn(const QString &pageProfilePath, const QString &subfolder,
                                const QString &name);
    // Deletes <page>/Images/`name` when it is such a regular file; true
    // when it did.
    static bool removePageImage(const QString &pageProfilePath, const QString &name);
};
