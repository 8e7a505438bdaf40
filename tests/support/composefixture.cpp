/*
 * Builds key pictures, state objects and plugin actions for the key image tests, and writes and
 * loads a one-action test plugin through the plugin manager singleton. solid makes flat images
 * that dataUri embeds as a data: URI. titledState describes one titled key state, and actionOf
 * puts that state into both state slots of an action. near compares colours with a per-channel
 * slack.
 */
#include "composefixture.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>

#include "keypagefixture.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "testsupport.h"

namespace ComposeFixture {

const QString kPlain = QStringLiteral("com.example.compose.plain");
const QString kRemovable = QStringLiteral("com.example.compose.removable");

QString dataUri(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

QImage solid(int w, int h, const QColor &colour)
{
    // RGB32 has no alpha, so the fill is opaque whatever the colour's alpha.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QJsonObject titledState(const QString &image, const QString &title, bool shown, const QString &colour)
{
    return QJsonObject{{"Image", image},           {"Title", title},
                       {"ShowTitle", shown},        {"TitleColor", colour},
                       {"TitleAlignment", "middle"}, {"FontFamily", "DejaVu Sans"},
                       {"FontSize", 12}};
}

ActionData actionOf(const QString &uuid, const QJsonObject &state)
{
    ActionData action = KeySlotFixture::pluginAction(uuid);
    // Both slots get the same state, so the picture is the same whichever state the key is in.
    action.States = QJsonArray{state, state};
    return action;
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    // Alpha is ignored. With the default 24, (0,128,0) and (10,150,0) are near, since 22 ≤ 24,
    // while (0,128,0) and (0,160,0) are not.
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

QString installPlugin(const QString &root)
{
    const QString folder = root + QStringLiteral("/plugins/compose.ovPlugin");
    // Any failing step returns an empty string, leaving whatever was already written in place.
    if (!QDir().mkpath(folder + "/Images")
        || !solid(72, 72, QColor(0, 128, 0)).save(folder + "/Images/green.png"))
        return {};
    // The state image is named without its .png extension.
    const QJsonArray states{QJsonObject{{"Image", "Images/green"}},
                            QJsonObject{{"Image", "Images/green"}}};
    const QJsonObject manifest{
        {"Name", "compose"},
        {"Version", "1.0"},
        {"Actions", QJsonArray{QJsonObject{{"UUID", kRemovable}, {"States", states}}}}};
    if (!TestSupport::writeManifest(folder, manifest))
        return {};
    OVPluginManager *manager = OVPluginManager::instance();
    manager->setPluginFolders(root + QStringLiteral("/builtin"), root + QStringLiteral("/plugins"));
    // Exactly one plugin must load, so the builtin folder under root is expected to hold none.
    return manager->loadPlugins() == 1 ? folder : QString();
}

} // namespace ComposeFixture
