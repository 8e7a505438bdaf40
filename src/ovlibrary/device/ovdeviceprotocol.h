#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Reports of the keypad protocol (docs/device-protocol.md): encoding of
// messages into fixed-size reports and reassembly of reports into messages.
// Used on both ends: by OVDevice on the host and by the virtual keypad.
namespace OVDeviceProtocol {

constexpr int HeaderSize = 20;
constexpr quint32 MaxPayload = 8 * 1024 * 1024;

enum Code : quint8 {
    // Host to keypad.
    ClearAll = 0x01,
    ClearKey = 0x02,
    KeyImage = 0x03,
    Finish = 0x04,
    Brightness = 0x05,
    Disconnect = 0x06,
    Mode = 0x07,
    Direction = 0x08,
    KeyboardDown = 0x09,
    KeyboardUp = 0x0A,
    Lamp = 0x0B,
    ScreenOffTime = 0x0C,
    WakeUp = 0x0D,
    BootLogo = 0x0E,
    Screensaver = 0x0F,
    AnimatedImage = 0x10,
    RegionImage = 0x11,
    ProfileKey = 0x12,
    NetworkAddress = 0x13,
    UploadFinished = 0x14,
    Settings = 0x15,
    LogoState = 0x16,
    GetInfo = 0x17,
    ScreenOff = 0x18,
    // Keypad to host.
    KeyEvent = 0x81,
    Ack = 0x82,
    Info = 0x83,
    Progress = 0x84,
};

// The state (argB) of a KeyEvent.
enum KeyState : quint16 { KeyReleased = 0, KeyPressed = 1, KeyClicked = 2 };

struct Message
{
    quint8 code = 0;
    quint16 argA = 0;
    quint16 argB = 0;
    QByteArray payload;
};

// Splits a message into reports of exactly reportSize bytes each. Gives no
// reports for a report size of HeaderSize bytes or less, or a payload over
// MaxPayload.
QList<QByteArray> encode(const Message &message, int reportSize);
// The same reports back to back in one array, ready for a single write to a
// stream.
QByteArray encodeReports(const Message &message, int reportSize);

// The folder of the virtual keypads' sockets: $XDG_RUNTIME_DIR/orvane-keypads,
// or /tmp/orvane-keypads-<uid> when XDG_RUNTIME_DIR is not set.
QString virtualKeypadFolder();

// Creates the folder with mode 0700 when missing. False (with the reason in
// `error`) when it cannot be made, or when it is not a real folder of this
// user closed to everyone else: then no socket in it may be trusted.
bool ensureVirtualKeypadFolder(QString *error = nullptr);

// "<vid>_<pid>_<serial>.sock", vid and pid as four lower-case hex digits.
// Empty for ids outside 0..0xFFFF or a serial that cannot be part of a
// file name (it holds '/' or a NUL, or is "." or "..").
QString virtualKeypadSocketName(int vid, int pid, const QString &serial);

// The reverse of virtualKeypadSocketName(); false for any other name.
bool parseVirtualKeypadSocketName(const QString &fileName, int *vid, int *pid, QString *serial);

// Reassembles reports into messages. Feed it reports of reportSize bytes;
// a complete message comes out of take(). A report that breaks the rules
// puts the decoder into the error state (error() tells why); it then
// accepts nothing until reset().
class Decoder
{
public:
    explicit Decoder(int reportSize);

    // Returns false when the report was refused (see error()).
    bool feed(const QByteArray &report);
    bool hasMessage() const { return !m_ready.isEmpty(); }
    Message take();
    bool hasError() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    void reset();
    int reportSize() const { return m_reportSize; }

private:
    bool fail(const QString &why);

    int m_reportSize;
    bool m_assembling = false;
    Message m_current;
    quint32 m_total = 0;
    quint16 m_nextSequence = 0;
    QList<Message> m_ready;
    QString m_error;
};

} // namespace OVDeviceProtocol
