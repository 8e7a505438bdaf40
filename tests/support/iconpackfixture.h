#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

// Icon pack folders as the store installs them: manifest.json, icons.json
// and the images under icons/.
namespace IconPackFixture {

struct Icon
{
    QString path;
    QString name;
    QStringList tags;
};

// A small PNG of one colour.
QByteArray png(const QColor &colour = Qt::red);
QByteArray manifest(const QString &name, const QString &version = QStringLiteral("1.0"));
QByteArray iconList(const QList<Icon> &icons);
// `count` icons named icon<i>.png with the tags `tags`.
QList<Icon> numberedIcons(int count, const QStringList &tags = {QStringLiteral("all")});

// Writes the pack folder `packFolder`: each file whose content is not null,
// and a PNG under icons/ for every icon path that stays inside the pack.
bool writePack(const QString &packFolder, const QByteArray &manifestJson,
               const QByteArray &iconsJson, const QList<Icon> &images = {});
// A pack named `name` with the given icons, all of them drawn.
bool writePack(const QString &packFolder, const QString &name, const QList<Icon> &icons);

} // namespace IconPackFixture
