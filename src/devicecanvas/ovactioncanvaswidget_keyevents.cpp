// Hardware and network key events turned into actions of the key slots.
#include "devicecanvas/ovactioncanvaswidget.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSet>
#include <QTcpSocket>

#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "devicecanvas/ovkeyeventfamily.h"
#include "devicecanvas/ovpages.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "OVCommon/src/utilities.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/plugins/ovpluginmanager.h"

#include <cstddef>
#include <optional>

using namespace OVBuiltInActions;

namespace {

using KnobType = OVActionCanvasLabel::KnobActionType;

constexpr int kClickKeyUpDelayMs = 50;
// A device that floods events while an action holds a nested loop must not
// grow the queue without end.
constexpr int kMaxPendingKeyEvents = 256;

enum ModeCode { ScreensaverMode = 49, KeypadMode = 50, AnimatedImageMode = 51 };

bool isNavigation(const QString &uuid)
{
    static const QSet<QString> navigation{kRotateProfile,     kBackToParent,
                                          kPreviousPage,      kNextPage,
                                          kGotoPage,          kMultiActionRoutine,
                                          kMultiActionRandom};
    return navigation.contains(uuid);
}

// What a key's press and release do: nothing apart from a click, or what
// they do in the families that honour them.
enum class PressRule {
    Click,               // every event a click
    NavigationOnRelease, // navigation keys act once, on release, without key-up
    Knob,                // the rotate key sends no image on press or release
    Network              // the image goes out on press and release alike
};

void clickSlot(OVActionCanvasLabel *slot)
{
    slot->performAction(true, true, kClickKeyUpDelayMs);
}

void applyState(OVActionCanvasLabel *slot, int state, PressRule rule)
{
    if (rule == PressRule::Click || (state != 0 && state != 1)) {
        clickSlot(slot);
        return;
    }
    const QString uuid = slot->getActionUUID();
    const bool rotate = uuid == kRotateProfile;
    const bool actsOnRelease = rule == PressRule::NavigationOnRelease && isNavigation(uuid);
    if (state == 1) {
        slot->onKeyDown(true);
        if (!(rotate && rule == PressRule::Knob))
            slot->sendThisPixmap();
        if (!actsOnRelease)
            slot->performActionKeyDown();
        return;
    }
    // A release belongs to the key that was pressed: when the press turned
    // the page (a folder opened under the finger), nothing here runs.
    const bool pressedHere = slot->isHeldOnShownPage();
    slot->onKeyDown(false);
    if (!(rotate && rule != PressRule::Network))
        slot->sendThisPixmap();
    if (!pressedHere)
        return;
    if (actsOnRelease)
        slot->performActionKeyDown();
    else
        slot->performActionKeyUp();
}

OVActionCanvasLabel *slotAtLocation(const QList<OVActionCanvasLabel *> &slotList, int location)
{
    for (OVActionCanvasLabel *slot : slotList) {
        if (slot->getLocation() == location)
            return slot;
    }
    return nullptr;
}

// One device event with what its dispatch needs.
struct KeyEvent
{
    OVActionCanvasWidget *canvas;
    OVDeviceDisplayWidget *deviceView; // the view showing this device; may be null
    QString model;
    QList<OVActionCanvasLabel *> slotList;
    int code;
    int state;

    void logPress(int number, const OVActionCanvasLabel *slot) const
    {
        emit canvas->sigPrintLog(QStringLiteral("Key %1 pressed, action UUID: '%2'")
                                     .arg(number)
                                     .arg(slot ? slot->getActionData().UUID : QString()));
    }
    // The slot at `location`, logged and given the state by `rule`;
    // nothing without a slot.
    void actOnKey(int location, PressRule rule) const
    {
        OVActionCanvasLabel *slot = slotAtLocation(slotList, location);
        if (!slot)
            return;
        logPress(location, slot);
        applyState(slot, state, rule);
    }
    void turnKnob(int location, KnobType type, const QString &logText) const
    {
        emit canvas->sigPrintLog(logText);
        if (OVActionCanvasLabel *slot = slotAtLocation(slotList, location))
            slot->performActionKnob(type);
    }
};

struct KnobCodes
{
    int press; // -1: the knob has no press code
    int counterClockwise;
    int clockwise;

    bool find(int code, KnobType *type) const
    {
        if (code == press)
            *type = OVActionCanvasLabel::KnobPress;
        else if (code == counterClockwise)
            *type = OVActionCanvasLabel::KnobRotateCounterClockwise;
        else if (code == clockwise)
            *type = OVActionCanvasLabel::KnobRotateClockwise;
        else
            return false;
        return true;
    }
};

// A knob at a fixed location, logged by its code.
struct FixedKnob
{
    int location;
    KnobCodes codes;
};

// A knob found by its place in the layout, logged by its name.
struct PlacedKnob
{
    const char *name;
    int column;
    int row;
    KnobCodes codes;
};

const FixedKnob kPageBarKnobs[] = {
    {20, {-1, 0x50, 0x51}}, {21, {-1, 0xa0, 0xa1}}, {22, {-1, 0x70, 0x71}}, {23, {-1, 0x80, 0x81}}};
const FixedKnob kSceneKeyKnobs[] = {
    {7, {0x35, 0x50, 0x51}}, {8, {0x33, 0x90, 0x91}}, {9, {0x34, 0x60, 0x61}}};
const PlacedKnob kFourKnobs[] = {{"1", 0, 2, {0x37, 0xa0, 0xa1}},
                                 {"2", 1, 2, {0x35, 0x50, 0x51}},
                                 {"3", 2, 2, {0x33, 0x90, 0x91}},
                                 {"4", 3, 2, {0x36, 0x70, 0x71}}};
const PlacedKnob kSixKnobs[] = {
    {"J5", 0, 2, {0x33, 0x90, 0x91}}, {"J6", 0, 1, {0x34, 0x60, 0x61}},
    {"J7", 5, 2, {0x32, 0x80, 0x81}}, {"J8", 0, 0, {0x35, 0x50, 0x51}},
    {"J9", 5, 0, {0x37, 0xa0, 0xa1}}, {"J10", 5, 1, {0x36, 0x70, 0x71}}};

template<std::size_t N>
bool turnFixedKnob(const KeyEvent &event, int code, const FixedKnob (&knobs)[N])
{
    for (const FixedKnob &knob : knobs) {
        KnobType type;
        if (!knob.codes.find(code, &type))
            continue;
        const char *turn = type == OVActionCanvasLabel::KnobPress ? "pressed"
                           : type == OVActionCanvasLabel::KnobRotateClockwise ? "turned clockwise"
                                                                              : "turned counter-clockwise";
        event.turnKnob(knob.location, type,
                       QStringLiteral("Knob 0x%1 %2").arg(code, 0, 16).arg(QLatin1String(turn)));
        return true;
    }
    return false;
}

template<std::size_t N>
bool turnPlacedKnob(const KeyEvent &event, const PlacedKnob (&knobs)[N])
{
    for (const PlacedKnob &knob : knobs) {
        KnobType type;
        if (!knob.codes.find(event.code, &type))
            continue;
        const char *turn = type == OVActionCanvasLabel::KnobPress ? "pressed"
                           : type == OVActionCanvasLabel::KnobRotateClockwise ? "up"
                                                                              : "down";
        const int location = Utilities::getLocationByCoordinates(event.model, knob.column, knob.row);
        event.turnKnob(location, type,
                       QStringLiteral("Knob %1 %2").arg(QLatin1String(knob.name), QLatin1String(turn)));
        return true;
    }
    return false;
}

// Scene keys switch the profile; the state does not count.
bool switchProfile(const KeyEvent &event)
{
    OVActionCanvasWidget *canvas = event.canvas;
    switch (event.code) {
    case 0x25:
        emit canvas->sigPrintLog(QStringLiteral("Scene key 1 pressed"));
        emit canvas->sigSwitchToPreviousProfile(event.model);
        return true;
    case 0x30:
        emit canvas->sigPrintLog(QStringLiteral("Scene key 2 pressed"));
        emit canvas->sigSwitchToDefaultProfile(event.model);
        return true;
    case 0x31:
        emit canvas->sigPrintLog(QStringLiteral("Scene key 3 pressed"));
        emit canvas->sigSwitchToNextProfile(event.model);
        return true;
    default:
        return false;
    }
}

// The page bar of the device's own view, not the one built last.
bool movePageBar(const KeyEvent &event, int mapped)
{
    if (mapped < 19 || mapped > 22)
        return false;
    event.logPress(mapped, slotAtLocation(event.slotList, mapped));
    OVPages *pages = event.deviceView ? event.deviceView->getPages() : nullptr;
    if (!pages)
        return true;
    if (mapped == 19)
        pages->moveupevent();
    else if (mapped == 20)
        pages->movedownevent();
    else if (mapped == 21)
        pages->moverightevent();
    else
        pages->moveleftevent();
    return true;
}

void handlePageBarKeypad(const KeyEvent &event)
{
    const int mapped = Utilities::mapToSoftwareLocation(event.model, event.code);
    if (movePageBar(event, mapped))
        return;
    event.actOnKey(mapped, PressRule::Click);
    turnFixedKnob(event, mapped, kPageBarKnobs);
}

void handleModeKeypad(const KeyEvent &event)
{
    const int code = event.code;
    if (code == ScreensaverMode || code == KeypadMode || code == AnimatedImageMode) {
        if (event.deviceView)
            event.deviceView->changeMode(code);
        return;
    }
    // A list shorter than the layout's twelve keys has no slot for the code.
    if (code < 1 || code > 12 || code > event.slotList.size())
        return;
    OVActionCanvasLabel *slot = event.slotList.at(code - 1);
    event.logPress(code, slot);
    clickSlot(slot);
}

void dispatchByFamily(const KeyEvent &event)
{
    const int mapped = Utilities::mapToSoftwareLocation(event.model, event.code);
    switch (OVKeyEventFamily::of(event.model)) {
    case OVKeyEventFamily::None:
        return;
    case OVKeyEventFamily::MappedPressRelease:
        event.actOnKey(mapped, PressRule::NavigationOnRelease);
        return;
    case OVKeyEventFamily::MappedClick:
        event.actOnKey(mapped, PressRule::Click);
        return;
    case OVKeyEventFamily::Direct:
    case OVKeyEventFamily::TwoByThreeKnob:
        event.actOnKey(event.code, PressRule::Click);
        return;
    case OVKeyEventFamily::ThreeByFive:
        if (event.code >= 1 && event.code <= 15)
            event.actOnKey(event.code, PressRule::Click);
        return;
    case OVKeyEventFamily::PageBar:
        handlePageBarKeypad(event);
        return;
    case OVKeyEventFamily::SceneKeyKnob:
        if (!switchProfile(event) && !turnFixedKnob(event, event.code, kSceneKeyKnobs))
            event.actOnKey(event.code, PressRule::Click);
        return;
    case OVKeyEventFamily::FourKnob:
        if (!turnPlacedKnob(event, kFourKnobs))
            event.actOnKey(mapped, PressRule::Knob);
        return;
    case OVKeyEventFamily::SixKnob:
        if (!turnPlacedKnob(event, kSixKnobs))
            event.actOnKey(mapped, OVKeyEventFamily::isSixKnobButtonRow(mapped) ? PressRule::Click
                                                                                : PressRule::Knob);
        return;
    case OVKeyEventFamily::ModeKeypad:
        handleModeKeypad(event);
        return;
    }
}

} // namespace

// The mutex is never held across an action: an action may run a nested
// event loop (a message box, say), and an event that arrives in it waits in
// the queue until the event before it is done.
void OVActionCanvasWidget::handleKeyEvents(OVDevice *device, int code, int state)
{
    if (!device)
        return;
    {
        QMutexLocker locker(&m_keyEventMutex);
        if (m_pendingKeyEvents.size() >= kMaxPendingKeyEvents) {
            qWarning().noquote() << "Key event" << code << "dropped: too many waiting";
            return;
        }
        m_pendingKeyEvents.append({device, code, state});
        if (m_dispatchingKeyEvents)
            return;
        m_dispatchingKeyEvents = true;
    }
    for (;;) {
        PendingKeyEvent next;
        {
            QMutexLocker locker(&m_keyEventMutex);
            if (m_pendingKeyEvents.isEmpty()) {
                m_dispatchingKeyEvents = false;
                return;
            }
            next = m_pendingKeyEvents.takeFirst();
        }
        dispatchKeyEvent(next.device, next.code, next.state);
    }
}

void OVActionCanvasWidget::dispatchKeyEvent(OVDevice *device, int code, int state)
{
    if (!device) // closed while it waited
        return;
    // A press shows the key's pressed look; a release may turn the page.
    const OVActionCanvasLabel::RotationSnapshot rotation;
    const OVPluginManager::PresenceSnapshot pluginPresence;
    // A release's own image and the page it may turn to go out with one
    // wake of the writer thread; a press's look goes out at once.
    std::optional<OVDevice::QueuedTogether> releasedTogether;
    if (state == 0)
        releasedTogether.emplace(device);
    const QString model = device->getCurrentDeviceUUID();
    const KeyEvent event{this, viewOf(device), model,
                         getDeviceActionCanvasLabel(model, QString()), code, state};
    if (!event.slotList.isEmpty())
        dispatchByFamily(event);
}

void OVActionCanvasWidget::handleTcpClientKeyEvents(QTcpSocket *client, int code, int state)
{
    if (!client)
        return;
    for (OVDeviceDisplayWidget *view : std::as_const(m_views)) {
        if (view->getCurrentTcpClient() != client)
            continue;
        if (OVActionCanvasLabel *slot = slotAtLocation(view->getActionCanvasLabelList(), code))
            applyState(slot, state, PressRule::Network);
        return;
    }
}
