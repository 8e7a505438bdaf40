#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "keypadcontrol.h"
#include "OVCommon/src/ovdatatypes.h"

class OVActionCanvasLabel;
class OVDevice;
class OVDeviceDisplayWidget;

// A headless virtual keypad of one model, opened by a device view, and the
// commands it received, read in steps.
class ViewKeypad
{
public:
    static constexpr int kWait = 10000;
    static constexpr int kVid = 0x0100;
    static constexpr int kPid = 0x1000;

    // Starts a keypad of `model` with its sockets in a folder of its own.
    bool start(const QString &model);
    // Opens the view's device on the keypad (the view sets the report size
    // itself); what opening sends is settled and, with `sent`, kept there.
    bool open(OVDeviceDisplayWidget &view, QStringList *sent = nullptr);
    void stop();
    // The commands that arrived since the last call, as "NAME argA argB".
    // A command the views never send is queued last on `device` and waited
    // for, so everything queued before it has arrived.
    QStringList settle(OVDevice *device);
    // Settles `device` and counts the key images that came for `location`.
    int keyImages(OVDevice *device, int location);
    // The JPEG the keypad holds at `location`.
    QByteArray image(int location);
    // The payloads of the LAMP messages the keypad received, oldest first.
    QList<QByteArray> lampCommands();
    // The runtime folder the keypad's sockets are in.
    QString runtimeDir() const;
    // One control command's reply line ("raw 49 1" sends a key event).
    QString command(const QString &text);

private:
    QStringList log();

    KeypadControl::Session m_session;
    int m_seen = 0;
};

namespace ViewPages {

// A key state showing a plain 40 x 40 picture of `colour`, untitled.
QJsonObject plainState(Qt::GlobalColor colour);
// A 40 x 40 PNG picture of `colour` as a "data:image/png;base64," URI.
QString pictureDataUri(Qt::GlobalColor colour);
// A JSON action whose key image is a plain picture of `colour`.
QJsonObject imageAction(const QString &actionId, Qt::GlobalColor colour,
                        const QString &uuid = QStringLiteral("com.example.view.plain"));
// A new main profile of `model` from the profile store, with `actions`
// (position to action) saved in its manifest.
ProfileData page(const QString &model, const QJsonObject &actions);
// Shows `page` in `view` (every slot pointed at it) and sends it to the keypad.
void show(OVDeviceDisplayWidget &view, const ProfileData &page);
// An empty data folder, a view of `model` opened on `keypad` (started here)
// and showing a new empty page, which `page` receives; false on a failure.
bool stage(ViewKeypad &keypad, std::unique_ptr<OVDeviceDisplayWidget> &view, ProfileData &page,
           const QString &model);
// The view's slot showing `position`, or null.
OVActionCanvasLabel *slotAt(const OVDeviceDisplayWidget &view, const QString &position);

} // namespace ViewPages
