#pragma once

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QString>

#include "OVCommon/src/ovdatatypes.h"

// Key pictures and plugin actions for the key image tests. Widget-free.
namespace ComposeFixture {

extern const QString kPlain;
// The action of the test plugin that installPlugin writes, whose two states
// show "Images/green".
extern const QString kRemovable;

QString dataUri(const QImage &image, const char *format = "PNG");
QImage solid(int w, int h, const QColor &colour);
QJsonObject titledState(const QString &image, const QString &title, bool shown = true,
                        const QString &colour = "#ffffff");
// A plugin action of `uuid` whose two states are `state`.
ActionData actionOf(const QString &uuid, const QJsonObject &state);
bool near(const QColor &a, const QColor &b, int tolerance = 24);
// Writes the plugin "compose" with kRemovable into <root>/plugins and loads
// it; returns its folder, empty on failure.
QString installPlugin(const QString &root);

} // namespace ComposeFixture
