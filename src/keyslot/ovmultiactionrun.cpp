// The worker of a multi-action run and its start and stop. Whatever the
// worker does on the GUI thread it posts there with the values it needs:
// the worker object is gone by the time such a call runs.
#include "keyslot/ovmultiactionrun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPoint>
#include <QThread>
#include <QWebSocket>

#include <functional>
#include <memory>

#include "keyslot/ovbuiltinactionhelpers.h"
#include "keyslot/ovbuiltinactionsettings.h"
#include "ovlibrary/system/hotkeykeyvaluehandler.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "profiles/ovprofilemanager.h"
#include "ovlibrary/system/simulatedkeyboardevent.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "OVCommon/src/utilities.h"

using namespace OVBuiltInActions;

namespace {

constexpr int kReturnKey = 36;
constexpr int kStopWaitMs = 1000;
// A keychain that has not answered by then gives no password.
constexpr int kPasswordWaitMs = 30000;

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

// One run of a key's items, on the worker thread.
class OVMultiActionRun::Steps
{
public:
    Steps(OVMultiActionRun &owner, quint64 run, const OVMultiActionSnapshot &snapshot)
        : m_owner(owner), m_run(run), m_key(snapshot)
    {
    }
    void perform();
    // The last touch of the owner: once the count drops, the key and its
    // runs may be gone.
    void finish();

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

    // With the owner's worker mutex held.
    bool isCurrentLocked() const
    {
        return m_owner.m_running && m_owner.m_runNumber == m_run;
    }
    bool isCurrent();
    // Waits until `ready` holds, the deadline passes or the run is stopped.
    void waitFor(QDeadlineTimer deadline, const std::function<bool()> &ready = {});
    void wait(int ms);
    // Runs `call` on the GUI thread at its next turn; the worker goes on.
    // Dropped when the key is gone by then.
    template <typename Call>
    void post(Call &&call)
    {
        QMetaObject::invokeMethod(m_key.slot, std::forward<Call>(call), Qt::QueuedConnection);
    }
    // The same for a call that needs no key: a release that must reach its
    // device or plugin even when the key is destroyed meanwhile.
    template <typename Call>
    static void postReleasing(Call &&call)
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            QMetaObject::invokeMethod(application, std::forward<Call>(call), Qt::QueuedConnection);
    }

    // GUI thread: a plugin item's key events.
    static QWebSocket *pluginSocket(const QString &uuid);
    static QString itemActionId(const OVMultiActionKeyCalls &key, int position,
                                const QJsonObject &item);
    static QJsonObject sendPluginKeyDown(const OVMultiActionKeyCalls &key,
                                         const QPoint &coordinates, int position,
                                         const QJsonObject &item);
    static void sendPluginKeyUp(QJsonObject event);

    OVMultiActionRun &m_owner;
    const quint64 m_run;
    const OVMultiActionSnapshot m_key;
};

void OVMultiActionRun::Steps::perform()
{
    QMutexLocker order(&m_owner.m_runOrder);
    for (int position = 0; position < m_key.items.size() && isCurrent(); ++position) {
        const Item item(m_key.items.at(position));
        const Closing closing = performItem(item, position);
        if (closing == Closing::A)
            wait(item.delay1);
        if (closing != Closing::None && position + 1 < m_key.items.size())
            wait(item.delay2);
    }
}

void OVMultiActionRun::Steps::finish()
{
    QMutexLocker lock(&m_owner.m_workerMutex);
    if (isCurrentLocked())
        m_owner.m_running = false;
    --m_owner.m_liveWorkers;
    m_owner.m_delayCondition.wakeAll();
}

bool OVMultiActionRun::Steps::isCurrent()
{
    QMutexLocker lock(&m_owner.m_workerMutex);
    return isCurrentLocked();
}

void OVMultiActionRun::Steps::waitFor(QDeadlineTimer deadline, const std::function<bool()> &ready)
{
    QMutexLocker lock(&m_owner.m_workerMutex);
    while (isCurrentLocked() && !(ready && ready()) && !deadline.hasExpired())
        m_owner.m_delayCondition.wait(&m_owner.m_workerMutex, deadline);
}

void OVMultiActionRun::Steps::wait(int ms)
{
    if (ms > 0)
        waitFor(QDeadlineTimer(ms, Qt::PreciseTimer));
}

OVMultiActionRun::Steps::Closing OVMultiActionRun::Steps::performItem(const Item &item,
                                                                      int position)
{
    const QString &id = item.uuid;
    const QJsonObject &settings = item.settings;
    if (id == kMultiActionDelay) {
        wait(settings.value("delay").toInt(1000));
        return Closing::None;
    }
    if (OVBuiltInActionHelpers::isDeviceTypedHotkeyAction(id))
        return pressSuperHotkey(item);
    if (id.isEmpty() || performOnComputer(item, position) || emitForItem(item, position))
        return Closing::A;
    return pressPluginItem(item, position);
}

bool OVMultiActionRun::Steps::performOnComputer(const Item &item, int position)
{
    const QString &id = item.uuid;
    const QJsonObject &settings = item.settings;
    if (id == kDeviceBrightness)
        adjustBrightness(settings);
    else if (id == kWebsite)
        openWebsite(settings);
    else if (OVBuiltInActionHelpers::isSimulatedHotkeyAction(id))
        typeHotkey(id, settings);
    else if (id == kOpen)
        post([path = OVBuiltInActionSettings(id, settings).getOpenActionUrl()] {
            Utilities::openFile(path);
        });
    else if (OVBuiltInActionHelpers::isTextAction(id))
        typeText(item, position);
    else if (id == kMouseEvent)
        OVBuiltInActionHelpers::performMouseEvent(settings);
    else
        return OVBuiltInActionHelpers::performTouchBarAction(id);
    return true;
}

// The items whose work the key's receivers do.
bool OVMultiActionRun::Steps::emitForItem(const Item &item, int position)
{
    const QString &id = item.uuid;
    const QJsonObject &settings = item.settings;
    const OVMultiActionKeyCalls &key = m_key.calls;
    if (id == kPlayAudio)
        playAudio(settings, position);
    else if (id == kStopAudio)
        key.stopAudio();
    else if (OVBuiltInActionHelpers::isObsStudioAction(id))
        key.obsStudioKeyDown(id, settings);
    else if (id == kYouTubeChatMessage)
        key.sendYouTubeChatMessage(settings.value("chatmessage").toString());
    else if (id == kYouTubeViewers)
        key.getYouTubeViewersCounts();
    else
        return false;
    return true;
}

void OVMultiActionRun::Steps::adjustBrightness(const QJsonObject &settings)
{
    const int index = settings.value("actionIdx").toInt(0);
    if (index != 0 && index != 1)
        return;
    post([device = m_key.device, index] {
        OVBuiltInActionHelpers::adjustBrightness(device, index);
    });
}

void OVMultiActionRun::Steps::openWebsite(const QJsonObject &settings)
{
    const bool inBrowser = settings.value("openInBrowser").toBool(true);
    post([address = settings.value("path").toString(), inBrowser]() mutable {
        if (inBrowser)
            Utilities::openWebUrl(address);
        else
            Utilities::sendHttpReqult(address, 2);
    });
}

void OVMultiActionRun::Steps::typeHotkey(const QString &id, const QJsonObject &settings)
{
    SimulatedKeyboardEvent().implementSimulateKeyboardInput(
        OVBuiltInActionHelpers::getHotkeyActionValues(id, settings, 0), false);
}

// Typed by the device: held for Delay1, then let go, also when the run is
// stopped meanwhile.
OVMultiActionRun::Steps::Closing OVMultiActionRun::Steps::pressSuperHotkey(const Item &item)
{
    const QList<unsigned short> values =
        OVBuiltInActionHelpers::getHotkeyActionValues(item.uuid, item.settings, 0);
    const HotkeyKeyValueHandler *keys = HotkeyKeyValueHandler::instance();
    for (unsigned short value : values) {
        if (keys->isFunctionsKey(value)) {
            typeHotkey(item.uuid, item.settings);
            return Closing::A;
        }
    }
    const OVBuiltInActionHelpers::DeviceKeys down =
        OVBuiltInActionHelpers::getHotkeyDeviceKeys(values);
    if (down.isEmpty())
        return Closing::A;
    // The device that took the press, GUI thread only: the release goes there.
    auto pressedOn = std::make_shared<QPointer<OVDevice>>();
    post([device = m_key.device, down, pressedOn] {
        if (!device || !device->isHidDeviceOpen())
            return;
        device->addKeyboardDownCommand(down);
        *pressedOn = device;
    });
    wait(item.delay1);
    postReleasing([release = OVBuiltInActionHelpers::getHotkeyReleaseKeys(down), pressedOn] {
        if (*pressedOn && (*pressedOn)->isHidDeviceOpen())
            (*pressedOn)->addKeyboardUpCommand(release);
    });
    return Closing::B;
}

void OVMultiActionRun::Steps::typeText(const Item &item, int position)
{
    const bool password = OVBuiltInActionHelpers::isPasswordAction(item.uuid);
    const QString text = password ? readPassword(item.object, position)
                                  : item.settings.value("pastedText").toString();
    // Return after a password that is not there would send a form half filled.
    if (password && text.isEmpty()) {
        qWarning("Multi-action: a password step has no password to type; skipped");
        return;
    }
    const bool sendEnter = item.settings.value("isSendingEnter").toBool(false);
    if (item.settings.value("useCopyAndPaste").toBool(false)) {
        post([paste = m_key.calls.pasteText, text, sendEnter, password] {
            paste(text, sendEnter, password);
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
QString OVMultiActionRun::Steps::readPassword(const QJsonObject &item, int position)
{
    struct Answer
    {
        bool given = false;
        QString text;
    };
    auto answer = std::make_shared<Answer>(); // guarded by the worker mutex
    // The key owns its runs: while the key takes calls, the owner is there.
    post([key = m_key.calls, owner = &m_owner, item, position, answer] {
        auto give = [owner, answer](const QString &text) {
            QMutexLocker lock(&owner->m_workerMutex);
            answer->text = text;
            answer->given = true;
            owner->m_delayCondition.wakeAll();
        };
        // Items edited since the run began: the step's password is not known.
        if (key.items().at(position).toObject() != item)
            return give(QString());
        key.readPasswordText(position, give);
    });
    waitFor(QDeadlineTimer(kPasswordWaitMs), [&answer] { return answer->given; });
    QMutexLocker lock(&m_owner.m_workerMutex);
    return answer->text;
}

void OVMultiActionRun::Steps::playAudio(const QJsonObject &settings, int position)
{
    const QFileInfo file(OVBuiltInActionSettings(kPlayAudio, settings)
                             .getSoundboardActionFileUrl());
    if (!file.exists())
        qCritical().noquote() << QStringLiteral("The audio file does not exist");
    else if (!file.isFile())
        qCritical().noquote() << QStringLiteral("The audio file path is not recognised");
    else
        m_key.calls.startAudio(position);
}

OVMultiActionRun::Steps::Closing OVMultiActionRun::Steps::pressPluginItem(const Item &item,
                                                                          int position)
{
    // The keyDown as sent, GUI thread only: keyUp repeats it.
    auto sent = std::make_shared<QJsonObject>();
    post([key = m_key.calls, model = m_key.deviceModel, location = m_key.location, position,
          item = item.object, sent] {
        const QPoint coordinates = Utilities::getCoordinatesByLocation(model, location);
        *sent = sendPluginKeyDown(key, coordinates, position, item);
    });
    wait(item.delay1);
    postReleasing([sent] { sendPluginKeyUp(*sent); });
    return Closing::B;
}

QWebSocket *OVMultiActionRun::Steps::pluginSocket(const QString &uuid)
{
    OVPluginManager *plugins = OVPluginManager::existingInstance();
    return plugins ? plugins->getPluginCode(QString(), plugins->findPluginPathByUUID(uuid)).socket
                   : nullptr;
}

// The item's ActionID; one made for it is saved while the key still holds
// the item the run copied, so later runs use the same context.
QString OVMultiActionRun::Steps::itemActionId(const OVMultiActionKeyCalls &key, int position,
                                              const QJsonObject &item)
{
    QString actionId = item.value("ActionID").toString();
    if (!actionId.isEmpty())
        return actionId;
    actionId = OVProfileManager::instance()->getTheUniqueActionID();
    QJsonArray items = key.items();
    if (position < items.size() && items.at(position).toObject() == item) {
        QJsonObject named = item;
        named.insert("ActionID", actionId);
        items.replace(position, named);
        key.setItems(items);
    }
    return actionId;
}

QJsonObject OVMultiActionRun::Steps::sendPluginKeyDown(const OVMultiActionKeyCalls &key,
                                                       const QPoint &coordinates, int position,
                                                       const QJsonObject &item)
{
    const QString uuid = item.value("UUID").toString();
    QWebSocket *socket = pluginSocket(uuid);
    if (!socket)
        return {};
    const QJsonObject manifestEntry = OVPluginManager::existingInstance()->findActionDataFromPluginByUUID(uuid);
    const bool notForMultiActions =
        manifestEntry.value("SupportedInMultiActions") == QJsonValue(false);
    const QJsonObject payload{
        {"coordinates", QJsonObject{{"column", coordinates.x()}, {"row", coordinates.y()}}},
        {"isInMultiAction", true},
        {"settings", item.value("Settings").toObject()},
        {"state", item.value("State").toInt(0)},
        {"userDesiredState", notForMultiActions ? 1 : 0},
    };
    const QJsonObject event{
        {"action", uuid},
        {"context", itemActionId(key, position, item)},
        {"device", Utilities::getDeviceUUID(QString())},
        {"event", "keyDown"},
        {"payload", payload},
    };
    sendText(socket, event);
    return event;
}

void OVMultiActionRun::Steps::sendPluginKeyUp(QJsonObject event)
{
    if (event.isEmpty())
        return;
    if (QWebSocket *socket = pluginSocket(event.value("action").toString())) {
        event.insert("event", "keyUp");
        sendText(socket, event);
    }
}

// ---- Start and stop, on the GUI thread ----

OVMultiActionRun::~OVMultiActionRun()
{
    stop();
    waitForWorkers();
}

void OVMultiActionRun::perform(Steps &run)
{
    run.perform();
}

void OVMultiActionRun::start(const OVMultiActionSnapshot &snapshot, Worker worker)
{
    if (m_workerThread)
        stop();
    quint64 run = 0;
    {
        QMutexLocker lock(&m_workerMutex);
        run = ++m_runNumber;
        m_running = true;
        ++m_liveWorkers;
    }
    QThread *thread = QThread::create([this, run, snapshot, worker] {
        Steps steps(*this, run, snapshot);
        worker(steps);
        steps.finish();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
    if (thread->isRunning() || thread->isFinished()) {
        m_workerThread = thread;
        return;
    }
    // No thread could be made: no run, and nothing for the key to await.
    qWarning("Multi-action: no worker thread could be started");
    delete thread;
    QMutexLocker lock(&m_workerMutex);
    m_running = false;
    --m_liveWorkers;
}

void OVMultiActionRun::stop()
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

void OVMultiActionRun::waitForWorkers()
{
    QMutexLocker lock(&m_workerMutex);
    while (m_liveWorkers > 0)
        m_delayCondition.wait(&m_workerMutex);
}
