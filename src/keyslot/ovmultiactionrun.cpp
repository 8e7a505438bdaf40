// Multi-action execution: the items of a key's Actions run one after the
// other on a worker thread, so that their delays never block the interface.
// The worker itself only waits, types, moves the pointer, works the system
// controls and emits; whatever reads or changes the slot, its device or a
// plugin's connection is posted to the GUI thread, which owns them.
#include "keyslot/ovactioncanvaslabel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSet>
#include <QThread>
#include <QWebSocket>

#include <memory>

#include "ovlibrary/system/hotkeykeyvaluehandler.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "profiles/ovprofilemanager.h"
#include "ovlibrary/system/simulatedkeyboardevent.h"
#include "ovlibrary/system/simulatedmouseevent.h"
#include "ovlibrary/system/touchbarcontrol.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "OVCommon/src/utilities.h"

using namespace OVBuiltInActions;

namespace {

constexpr int kReturnKey = 36;
constexpr int kBrightnessStep = 5;
constexpr int kStopWaitMs = 1000;
// A keychain that has not answered by then gives no password.
constexpr int kPasswordWaitMs = 30000;

using TouchBarOperation = QFuture<bool> (TouchBarControl::*)();

const QHash<QString, TouchBarOperation> &touchBarOperations()
{
    static const QHash<QString, TouchBarOperation> operations{
        {kTouchBarDispatchCenter, &TouchBarControl::dispatchCenter},
        {kTouchBarFocusOnSearch, &TouchBarControl::focusOnSearch},
        {kTouchBarSiri, &TouchBarControl::siri},
        {kTouchBarNotificationCenter, &TouchBarControl::notificationCenter},
        {kTouchBarDndMode, &TouchBarControl::doNotDisturbMode},
        {kTouchBarScreenshot, &TouchBarControl::screenshot},
        {kTouchBarDictation, &TouchBarControl::dictation},
        {kTouchBarInputMethod, &TouchBarControl::inputMethod},
        {kTouchBarLaunchpad, &TouchBarControl::launchpad},
        {kTouchBarShowDesktop, &TouchBarControl::showDesktop},
        {kTouchBarDesktopSaver, &TouchBarControl::desktopSaver},
        {kTouchBarScreenLock, &TouchBarControl::screenLock},
        {kTouchBarSleep, &TouchBarControl::sleep},
        {kTouchBarIncreaseScreenBrightness, &TouchBarControl::increaseScreenBrightness},
        {kTouchBarDecreaseScreenBrightness, &TouchBarControl::decreaseScreenBrightness},
        {kTouchBarPreviousTrack, &TouchBarControl::previousTrack},
        {kTouchBarFastRewind, &TouchBarControl::fastRewind},
        {kTouchBarPlayPause, &TouchBarControl::playpause},
        {kTouchBarFastForward, &TouchBarControl::fastForward},
        {kTouchBarNextTrack, &TouchBarControl::nextTrack},
        {kTouchBarVolumeUp, &TouchBarControl::volumeUp},
        {kTouchBarVolumeDown, &TouchBarControl::volumeDown},
        {kTouchBarMute, &TouchBarControl::mute},
    };
    return operations;
}

// A delay as stored; below 0 it is no delay.
int delayOf(const QJsonObject &delays, const QString &key, int missing)
{
    return qMax(0, delays.value(key).toInt(missing));
}

struct Item
{
    explicit Item(const QJsonValue &value)
        : object(value.toObject()),
          uuid(object.value("UUID").toString()),
          settings(object.value("Settings").toObject()),
          delay1(delayOf(object.value("MultiActionDelays").toObject(), "Delay1", 1)),
          delay2(delayOf(object.value("MultiActionDelays").toObject(), "Delay2", 100))
    {
    }

    QJsonObject object;
    QString uuid;
    QJsonObject settings;
    int delay1;
    int delay2;
};

void sendText(QWebSocket *socket, const QJsonObject &event)
{
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)));
}

} // namespace

// One run of a slot's items, on the worker thread.
class OVMultiActionRun
{
public:
    OVMultiActionRun(OVActionCanvasLabel *slot, quint64 run) : m_slot(slot), m_run(run) {}
    void perform(const QJsonArray &items);

private:
    // What follows an item: A waits Delay1 and then B; B waits Delay2
    // unless the item was the last.
    enum class Closing { A, B, None };

    Closing performItem(const Item &item, int position);
    // False when the item is none of theirs.
    bool performOnComputer(const Item &item, int position);
    bool emitForItem(const Item &item, int position);
    void adjustBrightness(const QJsonObject &settings);
    void openWebsite(const QJsonObject &settings);
    static void typeHotkey(const QString &id, const QJsonObject &settings);
    Closing pressSuperHotkey(const Item &item);
    void typeText(const Item &item, int position);
    QString readPassword(const QJsonObject &item, int position);
    void playAudio(const QJsonObject &settings, int position);
    Closing pressPluginItem(const Item &item, int position);
    void finish();

    // With the slot's worker mutex held.
    bool isCurrentLocked() const
    {
        return m_slot->m_running && m_slot->m_runNumber == m_run;
    }
    bool isCurrent();
    // Waits until `ready` holds, the deadline passes or the run is stopped.
    void waitFor(QDeadlineTimer deadline, const std::function<bool()> &ready = {});
    void wait(int ms);
    // Runs `call` on the GUI thread at its next turn; the worker goes on.
    // Dropped when the slot is gone by then.
    template <typename Call>
    void post(Call &&call)
    {
        QMetaObject::invokeMethod(m_slot, std::forward<Call>(call), Qt::QueuedConnection);
    }
    // The same for a call that needs no slot: a release that must reach its
    // device or plugin even when the slot is destroyed meanwhile.
    template <typename Call>
    static void postReleasing(Call &&call)
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            QMetaObject::invokeMethod(application, std::forward<Call>(call), Qt::QueuedConnection);
    }

    // GUI thread: a plugin item's key events.
    static QWebSocket *pluginSocket(const QString &uuid);
    static QString itemActionId(OVActionCanvasLabel *slot, int position, const QJsonObject &item);
    static QJsonObject sendPluginKeyDown(OVActionCanvasLabel *slot, int position,
                                         const QJsonObject &item);
    static void sendPluginKeyUp(QJsonObject event);

    OVActionCanvasLabel *const m_slot;
    const quint64 m_run;
};

void OVMultiActionRun::perform(const QJsonArray &items)
{
    {
        QMutexLocker order(&m_slot->m_runOrder);
        for (int position = 0; position < items.size() && isCurrent(); ++position) {
            const Item item(items.at(position));
            const Closing closing = performItem(item, position);
            if (closing == Closing::A)
                wait(item.delay1);
            if (closing != Closing::None && position + 1 < items.size())
                wait(item.delay2);
        }
    }
    finish();
}

// The last touch of the slot: once the count drops, the slot may be gone.
void OVMultiActionRun::finish()
{
    QMutexLocker lock(&m_slot->m_workerMutex);
    if (isCurrentLocked())
        m_slot->m_running = false;
    --m_slot->m_liveWorkers;
    m_slot->m_delayCondition.wakeAll();
}

bool OVMultiActionRun::isCurrent()
{
    QMutexLocker lock(&m_slot->m_workerMutex);
    return isCurrentLocked();
}

void OVMultiActionRun::waitFor(QDeadlineTimer deadline, const std::function<bool()> &ready)
{
    QMutexLocker lock(&m_slot->m_workerMutex);
    while (isCurrentLocked() && !(ready && ready()) && !deadline.hasExpired())
        m_slot->m_delayCondition.wait(&m_slot->m_workerMutex, deadline);
}

void OVMultiActionRun::wait(int ms)
{
    if (ms > 0)
        waitFor(QDeadlineTimer(ms, Qt::PreciseTimer));
}

OVMultiActionRun::Closing OVMultiActionRun::performItem(const Item &item, int position)
{
    const QString &id = item.uuid;
    const QJsonObject &settings = item.settings;
    if (id == kMultiActionDelay) {
        wait(settings.value("delay").toInt(1000));
        return Closing::None;
    }
    if (OVActionCanvasLabel::isDeviceTypedHotkeyAction(id))
        return pressSuperHotkey(item);
    if (id.isEmpty() || performOnComputer(item, position) || emitForItem(item, position))
        return Closing::A;
    return pressPluginItem(item, position);
}

bool OVMultiActionRun::performOnComputer(const Item &item, int position)
{
    const QString &id = item.uuid;
    const QJsonObject &settings = item.settings;
    if (id == kDeviceBrightness)
        adjustBrightness(settings);
    else if (id == kWebsite)
        openWebsite(settings);
    else if (OVActionCanvasLabel::isSimulatedHotkeyAction(id))
        typeHotkey(id, settings);
    else if (id == kOpen)
        post([path = settings.value("path").toString()] { Utilities::openFile(path); });
    else if (OVActionCanvasLabel::isTextAction(id))
        typeText(item, position);
    else if (id == kMouseEvent)
        OVActionCanvasLabel::performMouseEvent(settings);
    else
        return OVActionCanvasLabel::performTouchBarAction(id);
    return true;
}

// The items whose work the slot's receivers do.
bool OVMultiActionRun::emitForItem(const Item &item, int position)
{
    const QString &id = item.uuid;
    const QJsonObject &settings = item.settings;
    if (id == kPlayAudio)
        playAudio(settings, position);
    else if (id == kStopAudio)
        emit m_slot->sigStopAudioPlay(QString());
    else if (OVActionCanvasLabel::isObsStudioAction(id))
        emit m_slot->sigKeyDownForPrivatePluginAction(id, settings, false);
    else if (id == kYouTubeChatMessage)
        emit m_slot->sigSendYouTubeChatMessage(settings.value("chatmessage").toString());
    else if (id == kYouTubeViewers)
        emit m_slot->sigGetYouTubeViewersCounts();
    else
        return false;
    return true;
}

void OVMultiActionRun::adjustBrightness(const QJsonObject &settings)
{
    const int index = settings.value("actionIdx").toInt(0);
    if (index != 0 && index != 1)
        return;
    post([slot = m_slot, index] {
        if (!slot->m_device)
            return;
        if (index == 0)
            slot->m_device->increaseBrightness(kBrightnessStep);
        else
            slot->m_device->decreaseBrightness(kBrightnessStep);
    });
}

void OVMultiActionRun::openWebsite(const QJsonObject &settings)
{
    const bool inBrowser = settings.value("openInBrowser").toBool(true);
    post([address = settings.value("path").toString(), inBrowser]() mutable {
        if (inBrowser)
            Utilities::openWebUrl(address);
        else
            Utilities::sendHttpReqult(address, 2);
    });
}

void OVMultiActionRun::typeHotkey(const QString &id, const QJsonObject &settings)
{
    SimulatedKeyboardEvent().implementSimulateKeyboardInput(
        OVActionCanvasLabel::getHotkeyActionValues(id, settings, 0), false);
}

// Typed by the device: held for Delay1, then let go, also when the run is
// stopped meanwhile.
OVMultiActionRun::Closing OVMultiActionRun::pressSuperHotkey(const Item &item)
{
    const QList<unsigned short> values =
        OVActionCanvasLabel::getHotkeyActionValues(item.uuid, item.settings, 0);
    const HotkeyKeyValueHandler *keys = HotkeyKeyValueHandler::instance();
    for (unsigned short value : values) {
        if (keys->isFunctionsKey(value)) {
            typeHotkey(item.uuid, item.settings);
            return Closing::A;
        }
    }
    const OVActionCanvasLabel::DeviceKeys down = OVActionCanvasLabel::getHotkeyDeviceKeys(values);
    if (down.isEmpty())
        return Closing::A;
    // The device that took the press, GUI thread only: the release goes there.
    auto pressedOn = std::make_shared<QPointer<OVDevice>>();
    post([slot = m_slot, down, pressedOn] {
        OVDevice *device = slot->m_device;
        if (!device || !device->isHidDeviceOpen())
            return;
        device->addKeyboardDownCommand(down);
        *pressedOn = device;
    });
    wait(item.delay1);
    postReleasing([release = OVActionCanvasLabel::getHotkeyReleaseKeys(down), pressedOn] {
        if (*pressedOn && (*pressedOn)->isHidDeviceOpen())
            (*pressedOn)->addKeyboardUpCommand(release);
    });
    return Closing::B;
}

void OVMultiActionRun::typeText(const Item &item, int position)
{
    const bool password = OVActionCanvasLabel::isPasswordAction(item.uuid);
    const QString text = password ? readPassword(item.object, position)
                                  : item.settings.value("pastedText").toString();
    // Return after a password that is not there would send a form half filled.
    if (password && text.isEmpty()) {
        qWarning("Multi-action: a password step has no password to type; skipped");
        return;
    }
    const bool sendEnter = item.settings.value("isSendingEnter").toBool(false);
    if (item.settings.value("useCopyAndPaste").toBool(false)) {
        post([slot = m_slot, text, sendEnter, password] {
            if (password)
                slot->onCopyPasteSecretData(text, sendEnter);
            else
                slot->onCopyPasteTextData(text, sendEnter);
        });
        return;
    }
    SimulatedKeyboardEvent keyboard;
    keyboard.sendString(text);
    if (sendEnter)
        keyboard.sendKey(kReturnKey, true);
}

// Passwords live in the keychain, which answers on the GUI thread; the run
// waits for the answer so that the steps stay in order.
QString OVMultiActionRun::readPassword(const QJsonObject &item, int position)
{
    struct Answer
    {
        bool given = false;
        QString text;
    };
    auto answer = std::make_shared<Answer>(); // guarded by the worker mutex
    post([slot = m_slot, item, position, answer] {
        auto give = [slot, answer](const QString &text) {
            QMutexLocker lock(&slot->m_workerMutex);
            answer->text = text;
            answer->given = true;
            slot->m_delayCondition.wakeAll();
        };
        // Items edited since the run began: the step's password is not known.
        if (slot->getMultiActionItemData(position) != item)
            return give(QString());
        slot->readPasswordText(position, give);
    });
    waitFor(QDeadlineTimer(kPasswordWaitMs), [&answer] { return answer->given; });
    QMutexLocker lock(&m_slot->m_workerMutex);
    return answer->text;
}

void OVMultiActionRun::playAudio(const QJsonObject &settings, int position)
{
    const QFileInfo file(settings.value("path").toString());
    if (!file.exists())
        qCritical().noquote() << QStringLiteral("音频文件不存在");
    else if (!file.isFile())
        qCritical().noquote() << QStringLiteral("无法识别当前音频文件路径！");
    else
        emit m_slot->sigStartAudioPlay(m_slot, position);
}

OVMultiActionRun::Closing OVMultiActionRun::pressPluginItem(const Item &item, int position)
{
    // The keyDown as sent, GUI thread only: keyUp repeats it.
    auto sent = std::make_shared<QJsonObject>();
    post([slot = m_slot, position, item = item.object, sent] {
        *sent = sendPluginKeyDown(slot, position, item);
    });
    wait(item.delay1);
    postReleasing([sent] { sendPluginKeyUp(*sent); });
    return Closing::B;
}

QWebSocket *OVMultiActionRun::pluginSocket(const QString &uuid)
{
    OVPluginManager *plugins = OVActionCanvasLabel::pluginManager();
    return plugins ? plugins->getPluginCode(QString(), plugins->findPluginPathByUUID(uuid)).socket
                   : nullptr;
}

// The item's ActionID; one made for it is saved while the key still holds
// the item the run copied, so later runs use the same context.
QString OVMultiActionRun::itemActionId(OVActionCanvasLabel *slot, int position,
                                       const QJsonObject &item)
{
    QString actionId = item.value("ActionID").toString();
    if (!actionId.isEmpty())
        return actionId;
    actionId = OVProfileManager::instance()->getTheUniqueActionID();
    QJsonArray items = slot->getMultiActionData();
    if (position < items.size() && items.at(position).toObject() == item) {
        QJsonObject named = item;
        named.insert("ActionID", actionId);
        items.replace(position, named);
        slot->setMultiActionData(items);
    }
    return actionId;
}

QJsonObject OVMultiActionRun::sendPluginKeyDown(OVActionCanvasLabel *slot, int position,
                                                const QJsonObject &item)
{
    const QString uuid = item.value("UUID").toString();
    QWebSocket *socket = pluginSocket(uuid);
    if (!socket)
        return {};
    const QJsonObject manifestEntry =
        OVActionCanvasLabel::pluginManager()->findActionDataFromPluginByUUID(uuid);
    const bool notForMultiActions =
        manifestEntry.value("SupportedInMultiActions") == QJsonValue(false);
    const QPoint at = Utilities::getCoordinatesByLocation(slot->deviceModel(), slot->m_location);
    const QJsonObject payload{
        {"coordinates", QJsonObject{{"column", at.x()}, {"row", at.y()}}},
        {"isInMultiAction", true},
        {"settings", item.value("Settings").toObject()},
        {"state", item.value("State").toInt(0)},
        {"userDesiredState", notForMultiActions ? 1 : 0},
    };
    const QJsonObject event{
        {"action", uuid},
        {"context", itemActionId(slot, position, item)},
        {"device", Utilities::getDeviceUUID(QString())},
        {"event", "keyDown"},
        {"payload", payload},
    };
    sendText(socket, event);
    return event;
}

void OVMultiActionRun::sendPluginKeyUp(QJsonObject event)
{
    if (event.isEmpty())
        return;
    if (QWebSocket *socket = pluginSocket(event.value("action").toString())) {
        event.insert("event", "keyUp");
        sendText(socket, event);
    }
}

// ---- The slot's side ----

void OVActionCanvasLabel::multiActionWorker(OVActionCanvasLabel *slot, quint64 run,
                                            const QJsonArray &items)
{
    OVMultiActionRun(slot, run).perform(items);
}

void OVActionCanvasLabel::startPerformMultiAction()
{
    // A random multi-action has no order to run its items in: it stays inert.
    if (m_action.UUID == kMultiActionRandom)
        return;
    if (m_workerThread)
        stopPerformMultiAction();
    quint64 run = 0;
    {
        QMutexLocker lock(&m_workerMutex);
        run = ++m_runNumber;
        m_running = true;
        ++m_liveWorkers;
    }
    QThread *thread = QThread::create(&OVActionCanvasLabel::multiActionWorker, this, run,
                                      m_action.Actions);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
    if (thread->isRunning() || thread->isFinished()) {
        m_workerThread = thread;
        return;
    }
    // No thread could be made: no run, and nothing for the destructor to await.
    qWarning("Multi-action: no worker thread could be started");
    delete thread;
    QMutexLocker lock(&m_workerMutex);
    m_running = false;
    --m_liveWorkers;
}

void OVActionCanvasLabel::stopPerformMultiAction()
{
    {
        QMutexLocker lock(&m_workerMutex);
        m_running = false;
        ++m_runNumber;
    }
    m_delayCondition.wakeAll();
    QThread *thread = m_workerThread;
    m_workerThread = nullptr;
    if (thread && thread->isRunning()) {
        thread->quit();
        thread->wait(kStopWaitMs);
    }
}

bool OVActionCanvasLabel::isPerformingMultiAction() const { return m_running; }

void OVActionCanvasLabel::waitForMultiActionWorkers()
{
    QMutexLocker lock(&m_workerMutex);
    while (m_liveWorkers > 0)
        m_delayCondition.wait(&m_workerMutex);
}

// ---- Actions shared with the key's own handling ----

bool OVActionCanvasLabel::isSimulatedHotkeyAction(const QString &uuid)
{
    static const QSet<QString> exact{kSystemHotkey, kHardwareHotkey, kObsShortcutUp,
                                     kObsShortcutDown};
    return exact.contains(uuid) || uuid.startsWith(kHotkeyPrefix)
           || uuid.startsWith(kKnobHotkeyPrefix);
}

bool OVActionCanvasLabel::isDeviceTypedHotkeyAction(const QString &uuid)
{
    return uuid == kSuperHotkey || uuid.startsWith(kSuperHotkeyPrefix);
}

bool OVActionCanvasLabel::isTextAction(const QString &uuid)
{
    static const QSet<QString> text{kText, kHardwareText, kPassword, kHardwarePassword};
    return text.contains(uuid);
}

bool OVActionCanvasLabel::isObsStudioAction(const QString &uuid)
{
    static const QSet<QString> obs{kObsRecord,     kObsStream,     kObsVirtualCamera,
                                   kObsScene,      kObsSource,     kObsMixerAudio,
                                   kObsStudioMode, kObsScreenshot, kObsTransition};
    return obs.contains(uuid);
}

void OVActionCanvasLabel::performMouseEvent(const QJsonObject &settings)
{
    const int event = settings.value("mouseEventIndex").toInt(-1);
    const int button = settings.value("mouseButtonIndex").toInt(-1);
    const int x = settings.value("xCoordinate").toInt(-1);
    const int y = settings.value("yCoordinate").toInt(-1);
    const bool isButton = button >= 0 && button <= 5;
    const bool isWheel = button == 0 || button == 1;
    if ((event == 0 || event == 1) && isButton) {
        SimulatedMouseEvent mouse;
        if (event == 0)
            mouse.simulateMouseClick(button, x, y, false);
        else
            mouse.simulateMouseDoubleClick(button, x, y, false);
    } else if (event == 2 && x > 0 && y > 0) {
        SimulatedMouseEvent().simulateMouseMove(x, y, true);
    } else if (event == 3 && isWheel) {
        SimulatedMouseEvent().simulateMouseWheelMovement(
            button == 0 ? 2 : 3, settings.value("amountOfWheelMovement").toInt(0));
    }
}

bool OVActionCanvasLabel::performTouchBarAction(const QString &identifier)
{
    const TouchBarOperation operation = touchBarOperations().value(identifier);
    if (!operation)
        return false;
    TouchBarControl control;
    (control.*operation)();
    return true;
}
