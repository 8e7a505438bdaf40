#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class OVXTestConnection;

// Types keys on the computer as if they came from its keyboard.
//
// Key values are the numbers of the hotkey key table (Return is 36, A is 0,
// left Command 55, ...); key names are the names of the hotkey key-name
// selector ("Control", "V", "NumPad Enter", ...). Codes 173 to 179 of
// sendKey are the media keys (mute, volume down, volume up, next, previous,
// stop, play/pause).
//
// Backend: XTest on X11 (platform "xcb"), through a connection of its own,
// so an object may live on any thread. Elsewhere every operation is a logged
// no-op. An object is meant to live for one call on the stack.
class SimulatedKeyboardEvent : public QObject
{
    Q_OBJECT

public:
    explicit SimulatedKeyboardEvent(QObject *parent = nullptr);
    ~SimulatedKeyboardEvent() override;

    // Presses and releases one key. The flag is kept for the callers'
    // signature; key values and media codes never overlap, so it is not
    // needed to tell them apart.
    void sendKey(int code, bool isKeyValue);
    // Types each character of `text` with the keys of the current layout;
    // a character the layout lacks is typed through a spare key code.
    void sendString(const QString &text);
    // Presses the keys in order and releases them in reverse order, so the
    // leading modifiers are held while the last key goes down. The flag is
    // kept for the callers' signature.
    void implementSimulateKeyboardInput(const QList<unsigned short> &keyValues, bool wait);
    void implementSimulateKeyboardInput(const QStringList &keyNames, bool wait);

    // Whether a backend types the keys.
    bool isActive() const;

    // The key value of a key name, -1 for an unknown name.
    static int keyValueOfName(const QString &name);

private:
    std::unique_ptr<OVXTestConnection> m_x11;
};
