/*
 * Writes icon pack folders for tests. The manifest and icons.json are built as JSON, each listed
 * icon gets a red 8x8 PNG, and the pack gets a blue icon.png. Passing a null byte array for a JSON
 * file leaves that file out, so tests can build broken packs.
 */
#include "iconpackfixture.h"

#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace IconPackFixture {

QByteArray png(const QColor &colour)
{
    return TestSupport::solidPng({8, 8}, colour);
}

QByteArray manifest(const QString &name, const QString &version)
{
    QJsonObject object{{"Name", name}, {"Icon", "icon.png"}, {"Author", "Tests"}};
    // A null version leaves "Version" out, while an empty but non-null one writes an empty string.
    if (!version.isNull())
        object.insert("Version", version);
    return QJsonDocument(object).toJson();
}

QByteArray iconList(const QList<Icon> &icons)
{
    QJsonArray array;
    for (const Icon &icon : icons)
        array.append(QJsonObject{{"path", icon.path},
                                 {"name", icon.name},
                                 {"tags", QJsonArray::fromStringList(icon.tags)}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<Icon> numberedIcons(int count, const QStringList &tags)
{
    QList<Icon> icons;
    for (int i = 0; i < count; ++i)
        icons.append({QStringLiteral("icon%1.png").arg(i), QStringLiteral("Icon %1").arg(i), tags});
    return icons;
}

bool writePack(const QString &packFolder, const QByteArray &manifestJson,
               const QByteArray &iconsJson, const QList<Icon> &images)
{
    if (!QDir().mkpath(packFolder))
        return false;
    // Null and empty differ here: QByteArray() skips the file, while an empty non-null array
    // writes an empty file.
    if (!manifestJson.isNull()
        && !TestSupport::writeBytes(packFolder + "/manifest.json", manifestJson))
        return false;
    if (!iconsJson.isNull() && !TestSupport::writeBytes(packFolder + "/icons.json", iconsJson))
        return false;
    for (const Icon &icon : images) {
        // cleanPath resolves "..", so a path such as "../x.png" lands outside icons/ and gets no
        // image, though it stays in icons.json.
        const QString file = QDir::cleanPath(packFolder + "/icons/" + icon.path);
        if (file.startsWith(packFolder + "/icons/") && !TestSupport::writeBytes(file, png()))
            return false;
    }
    // The pack icon is written last and in blue, unlike the red icon images.
    return TestSupport::writeBytes(packFolder + "/icon.png", png(Qt::blue));
}

bool writePack(const QString &packFolder, const QString &name, const QList<Icon> &icons)
{
    return writePack(packFolder, manifest(name), iconList(icons), icons);
}

} // namespace IconPackFixture
