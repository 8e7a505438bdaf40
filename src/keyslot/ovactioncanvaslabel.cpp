/*
 * One key slot of a device view. It holds the key's ActionData and keeps the slot's column and row
 * in step with its location. Its record accessors read and write either the key itself or, while
 * standsForItem() holds, the selected multi-action item. Record changes save the whole action
 * through saveAction to OVProfileManager under the current profile. setActionData refreshes
 * manifest-driven flags from the installed plugin, fills in missing states, redraws and raises the
 * appear notice; resetActionData returns the slot to a single default state.
 */
#include "keyslot/ovactioncanvaslabel.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QPoint>

#include <utility>

#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "profiles/ovprofilemanager.h"
#include "profiles/ovpasswordsweeper.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "OVCommon/src/utilities.h"

namespace {

// The shortest time between two sends of a key whose title is being typed.
constexpr int kTypingSendGapMs = 50;

// The one state of an empty slot.
QJsonObject defaultState()
{
    // The font family is read on each call, so a new default state follows the software's current
    // default font.
    return QJsonObject{
        {"Image", ""},
        {"MultiActionImage", ""},
        {"Name", ""},
        {"Title", ""},
        {"ShowTitle", true},
        {"TitleColor", "#ffffff"},
        {"TitleAlignment", "bottom"},
        {"FontFamily", Utilities::getSoftwareDefaultFontFamily()},
        {"FontStyle", "Regular"},
        {"FontSize", 8},
        {"FontUnderline", false},
    };
}

bool manifestFlag(const QJsonObject &entry, const QString &key, bool missing)
{
    // An absent key yields the caller's default rather than false, so a manifest entry that omits
    // SupportedInMultiActions still gives true.
    return entry.contains(key) ? entry.value(key).toBool() : missing;
}

// A key placed before its action gained states (the soundboard key's
// playing picture) keeps the shorter list in its profile. The states it
// lacks take their pictures from the definition and the key's title and
// title style, which the inspector keeps alike on every state; the states
// it has stay as they are.
bool addMissingStates(ActionData &action, const QJsonObject &definition)
{
    const QJsonArray defined = definition.value("States").toArray();
    // Nothing is added for a key with no stored states, or with at least as many as the
    // definition. With 1 stored and 2 defined states, defined index 1 is appended; with 2 and 2,
    // nothing changes.
    if (action.States.isEmpty() || action.States.size() >= defined.size())
        return false;
    static const char *const titleKeys[] = {"Title", "ShowTitle", "TitleColor", "TitleAlignment",
                                            "FontFamily", "FontStyle", "FontSize", "FontUnderline"};
    // Title fields come from the key's last stored state and are copied only when that state has
    // them; for any field it lacks, the definition's own value stays.
    const QJsonObject last = action.States.last().toObject();
    QJsonArray missing;
    for (qsizetype i = action.States.size(); i < defined.size(); ++i) {
        QJsonObject state = defined.at(i).toObject();
        for (const char *key : titleKeys) {
            if (last.contains(QLatin1String(key)))
                state.insert(QLatin1String(key), last.value(QLatin1String(key)));
        }
        missing.append(state);
    }
    // The added states go after the existing ones, so the indices of stored states do not change.
    for (const QJsonValue &state : OVProfileManager::withCurrentStateKeys(missing))
        action.States.append(state);
    return true;
}

} // namespace

OVActionCanvasLabel::OVActionCanvasLabel(OVDevice *device, QWidget *parent)
    : QLabel(parent), m_device(device)
{
    setFocusPolicy(Qt::StrongFocus);
    setScaledContents(true);
    setAlignment(Qt::AlignCenter);
    setAcceptDrops(true);
    setFrameShape(QFrame::Box);
    changeStyles(false);
    m_clickedStyle = false;
    resetActionData();
    connect(this, &OVActionCanvasLabel::sigDeleteThisAction, this,
            &OVActionCanvasLabel::requestDeleteAction);
    m_typingSendGap.setSingleShot(true);
    m_typingSendGap.setInterval(kTypingSendGapMs);
    // Sends while typing are throttled. The single-shot timer fires 50 ms after it starts, and it
    // sends once only if a send was marked pending in the meantime, clearing the mark in the same
    // step.
    connect(&m_typingSendGap, &QTimer::timeout, this, [this] {
        if (std::exchange(m_typingSendPending, false))
            sendThisPixmapWhileTyping();
    });
}

OVActionCanvasLabel::~OVActionCanvasLabel()
{
    // A multi-action worker must not outlive the slot it posts to.
    m_multiActionRun.stop();
    m_multiActionRun.waitForWorkers();
}

// ---- Plain members ----

void OVActionCanvasLabel::setCurrentDevice(OVDevice *device) { m_device = device; }

QString OVActionCanvasLabel::getCurrentDeviceUUID() const
{
    // Without a device the UUID is empty; deviceModel returns this same value for coordinate
    // lookups.
    return m_device ? m_device->getCurrentDeviceUUID() : QString();
}

void OVActionCanvasLabel::setCurrentProfileName(const QString &name)
{
    m_currentProfileName = name;
}

QString OVActionCanvasLabel::getCurrentProfileName() const { return m_currentProfileName; }

void OVActionCanvasLabel::setCurrentProfilePath(const QString &path)
{
    m_currentProfilePath = path;
}

QString OVActionCanvasLabel::getCurrentProfilePath() const { return m_currentProfilePath; }

void OVActionCanvasLabel::setCurrentMainProfileName(const QString &name)
{
    m_currentMainProfileName = name;
}

QString OVActionCanvasLabel::getCurrentMainProfileName() const { return m_currentMainProfileName; }

void OVActionCanvasLabel::setCurrentMainProfilePath(const QString &path)
{
    m_currentMainProfilePath = path;
}

QString OVActionCanvasLabel::getCurrentMainProfilePath() const { return m_currentMainProfilePath; }

void OVActionCanvasLabel::setController(const QString &kind)
{
    m_controller = kind;
    // A new controller kind restyles the slot at once in its unpressed look.
    changeStyles(false);
}

QString OVActionCanvasLabel::getController() const { return m_controller; }
void OVActionCanvasLabel::setLocation(int location) { m_location = location; }
int OVActionCanvasLabel::getLocation() const { return m_location; }
void OVActionCanvasLabel::setColumn(int column) { m_column = column; }
int OVActionCanvasLabel::getColumn() const { return m_column; }
void OVActionCanvasLabel::setRow(int row) { m_row = row; }
int OVActionCanvasLabel::getRow() const { return m_row; }
void OVActionCanvasLabel::setPluginFilePath(const QString &path) { m_pluginFilePath = path; }
QString OVActionCanvasLabel::getPluginFilePath() const { return m_pluginFilePath; }

void OVActionCanvasLabel::setPropertyInspectorContext(const QString &context)
{
    m_propertyInspectorContext = context;
}

QString OVActionCanvasLabel::getPropertyInspectorContext() const
{
    return m_propertyInspectorContext;
}

void OVActionCanvasLabel::setTarget(int target) { m_target = target; }
int OVActionCanvasLabel::getTarget() const { return m_target; }
void OVActionCanvasLabel::setTmpDisplayString(const QString &text) { m_tmpDisplayString = text; }
QString OVActionCanvasLabel::getTmpDisplayString() const { return m_tmpDisplayString; }

void OVActionCanvasLabel::setTmpDisplayImageData(const QByteArray &data)
{
    m_tmpDisplayImageData = data;
}

QByteArray OVActionCanvasLabel::getTmpDisplayImageData() const { return m_tmpDisplayImageData; }

void OVActionCanvasLabel::setFileInformation(const FileInformation &information)
{
    m_fileInformation = information;
}

void OVActionCanvasLabel::setSendImageState(SendImageState state) { m_sendImageState = state; }

// ---- The action ----

ActionData OVActionCanvasLabel::emptyAction(int column, int row)
{
    ActionData action(column, row);
    // Every empty slot of a page turn asks: the states are built once per
    // default font.
    thread_local QString family;
    thread_local QJsonArray states;
    const QString current = Utilities::getSoftwareDefaultFontFamily();
    // The cache is per thread: each thread builds the array on its first call and rebuilds it only
    // when the default font family changes. Otherwise every call shares one implicitly shared
    // QJsonArray.
    if (states.isEmpty() || current != family) {
        family = current;
        states = QJsonArray{defaultState()};
    }
    action.States = states;
    return action;
}

QString OVActionCanvasLabel::deviceModel() const { return getCurrentDeviceUUID(); }

void OVActionCanvasLabel::setActionData(const ActionData &action)
{
    // Any running multi-action is stopped before the data it works on is replaced.
    stopPerformMultiAction();
    m_action = action;
    m_manifestTitle.clear();
    // A detached slot keeps the data exactly as given: no coordinates, plugin lookup, save, redraw
    // or notice.
    if (m_location == kDetachedLocation)
        return;

    const QString model = deviceModel();
    // The coordinates come from the location for this device model and overwrite the stored ones;
    // column 2, row 1 gives "2,1".
    const QPoint position = Utilities::getCoordinatesByLocation(model, m_location);
    m_column = position.x();
    m_row = position.y();
    m_action.coordinates = QStringLiteral("%1,%2").arg(m_column).arg(m_row);

    OVPluginManager *plugins = OVPluginManager::existingInstance();
    // With no plugin manager the path stays empty, which skips the manifest block below, so
    // plugins is never dereferenced as null.
    m_pluginFilePath = plugins ? plugins->findPluginPathByUUID(m_action.UUID) : QString();
    bool statesAdded = false;
    // An installed plugin's manifest, not the stored profile, decides these.
    if (!m_action.UUID.isEmpty() && !m_pluginFilePath.isEmpty()
        && OVPluginManager::isPluginFolder(m_pluginFilePath)) {
        const QJsonObject entry = plugins->findActionDataFromPluginByUUID(m_action.UUID);
        statesAdded = addMissingStates(m_action, entry);
        m_action.SupportedInMultiActions = manifestFlag(entry, "SupportedInMultiActions", true);
        m_action.DisableCaching = manifestFlag(entry, "DisableCaching", false);
        m_action.VisibleInActionsList = manifestFlag(entry, "VisibleInActionsList", true);
        m_action.UserTitleEnabled = manifestFlag(entry, "UserTitleEnabled", true);
        // The manifest title is the first defined state's Title; an entry without States gives an
        // empty string.
        const QJsonObject firstState = entry.value("States").toArray().at(0).toObject();
        m_manifestTitle = firstState.value("Title").toString();
    }
    // Location -1 gets the manifest refresh but no save, redraw or notice.
    if (m_location == -1)
        return;
    // Filled-in states are written back only when a profile path is known.
    if (statesAdded && !m_currentProfilePath.isEmpty())
        saveAction();

    updateThisPixmap();
    tryToStartMotionGraphMovie();
    // A notice is raised only for a key with an action whose plugin is not removed for this model.
    // A set sink takes the notice to run later; otherwise it runs now.
    if (!m_action.UUID.isEmpty() && !OVPluginManager::isPluginRemoved(model, m_action.UUID)) {
        Notice notice = appearNotice();
        if (m_noticeSink)
            m_noticeSink(std::move(notice));
        else
            notice();
    }
}

void OVActionCanvasLabel::resetActionData()
{
    // A btn slot is left untouched: no stop, no clearing, no redraw.
    if (m_controller == QLatin1String("btn"))
        return;
    m_currentMultiActionItemIndex = -1;
    stopPerformMultiAction();
    m_propertyInspectorContext.clear();
    m_tmpDisplayString.clear();
    m_tmpDisplayImageData.clear();
    m_target = 0;

    const QPoint position = Utilities::getCoordinatesByLocation(deviceModel(), m_location);
    m_column = position.x();
    m_row = position.y();
    // The slot gets the cached single default state at its freshly computed coordinates.
    m_action = emptyAction(m_column, m_row);
    m_pluginFilePath.clear();
    m_manifestTitle.clear();
    m_fileInformation = FileInformation();

    updateThisPixmap();
    tryToStartMotionGraphMovie();
}

ActionData OVActionCanvasLabel::getActionData() const { return m_action; }
bool OVActionCanvasLabel::haveAction() const { return !m_action.UUID.isEmpty(); }
bool OVActionCanvasLabel::isInMultiAction() const { return !m_action.Actions.isEmpty(); }

bool OVActionCanvasLabel::isSupportGetWebIcon() const
{
    // Multi-action keys are excluded, as are empty slots.
    return haveAction() && !isMultiActionUUID(m_action.UUID);
}

// ---- Saving ----

void OVActionCanvasLabel::saveAction()
{
    // Each save hands over the whole current action, not just the field that changed.
    OVProfileManager::instance()->onInsertAction(m_currentProfileName, m_currentProfilePath,
                                                 m_action);
}

// ---- The current record ----

QJsonObject OVActionCanvasLabel::currentItem() const
{
    return getMultiActionItemData(m_currentMultiActionItemIndex);
}

QString OVActionCanvasLabel::getActionID() const
{
    // Each get/set pair below works on the selected multi-action item while standsForItem() holds,
    // and on the key's own action otherwise. Item writes go through setMultiActionItemData, which
    // saves.
    return standsForItem() ? currentItem().value("ActionID").toString() : m_action.ActionID;
}

void OVActionCanvasLabel::setActionID(const QString &actionId)
{
    if (!standsForItem()) {
        m_action.ActionID = actionId;
        saveAction();
        return;
    }
    QJsonObject item = currentItem();
    item.insert("ActionID", actionId);
    setMultiActionItemData(item, m_currentMultiActionItemIndex);
}

QJsonObject OVActionCanvasLabel::getSettings() const
{
    return standsForItem() ? getMultiActionItemSettingsData(m_currentMultiActionItemIndex)
                           : m_action.Settings;
}

void OVActionCanvasLabel::setSettings(const QJsonObject &settings)
{
    if (standsForItem()) {
        setMultiActionItemSettingsData(settings, m_currentMultiActionItemIndex);
        return;
    }
    m_action.Settings = settings;
    saveAction();
}

int OVActionCanvasLabel::getState() const
{
    return standsForItem() ? currentItem().value("State").toInt() : m_action.State;
}

void OVActionCanvasLabel::setState(int state)
{
    if (!standsForItem()) {
        m_action.State = state;
        saveAction();
        return;
    }
    QJsonObject item = currentItem();
    item.insert("State", state);
    setMultiActionItemData(item, m_currentMultiActionItemIndex);
}

QJsonArray OVActionCanvasLabel::getStates() const
{
    return standsForItem() ? currentItem().value("States").toArray() : m_action.States;
}

void OVActionCanvasLabel::setStates(const QJsonArray &states)
{
    if (!standsForItem()) {
        m_action.States = states;
        saveAction();
        return;
    }
    QJsonObject item = currentItem();
    item.insert("States", states);
    setMultiActionItemData(item, m_currentMultiActionItemIndex);
}

QJsonObject OVActionCanvasLabel::recordState(int stateIndex) const
{
    // QJsonArray::at returns an undefined value out of range, so an index past the end yields an
    // empty object.
    return getStates().at(stateIndex).toObject();
}

QJsonObject OVActionCanvasLabel::ownState(int stateIndex) const
{
    // Unlike recordState, this always reads the key's own states, even while an item is selected.
    return m_action.States.at(stateIndex).toObject();
}

QString OVActionCanvasLabel::getImage(int stateIndex) const
{
    return recordState(stateIndex).value("Image").toString();
}

// ---- Multi-action items ----

QJsonArray OVActionCanvasLabel::getMultiActionData() const { return m_action.Actions; }

void OVActionCanvasLabel::setMultiActionData(const QJsonArray &items)
{
    // The password keys to forget are those the old items use and the new ones do not: old {a,b}
    // and new {b} give {a}. They are forgotten only after the new items are saved.
    const QSet<QString> gone =
        OVPasswordSweeper::passwordKeys(m_action.Actions) - OVPasswordSweeper::passwordKeys(items);
    m_action.Actions = items;
    saveAction();
    OVProfileManager::instance()->forgetPasswords(gone);
}

QJsonObject OVActionCanvasLabel::getMultiActionItemData(int n) const
{
    // An index out of range, such as -1, gives an empty object.
    return m_action.Actions.at(n).toObject();
}

void OVActionCanvasLabel::setMultiActionItemData(const QJsonObject &item, int n)
{
    // No item has a negative index; such a call changes nothing.
    if (n < 0)
        return;
    // An index at or past the end appends instead of placing the item at n: with 2 items, n = 5
    // becomes index 2.
    if (n < m_action.Actions.size())
        m_action.Actions.replace(n, item);
    else
        m_action.Actions.append(item);
    saveAction();
}

QJsonObject OVActionCanvasLabel::getMultiActionItemSettingsData(int n) const
{
    return getMultiActionItemData(n).value("Settings").toObject();
}

void OVActionCanvasLabel::setMultiActionItemSettingsData(const QJsonObject &settings, int n)
{
    // For an index past the end, the item read is empty, so the stored item holds only Settings
    // and is appended.
    QJsonObject item = getMultiActionItemData(n);
    item.insert("Settings", settings);
    setMultiActionItemData(item, n);
}

QJsonObject OVActionCanvasLabel::getMultiActionItemDelaysData(int n) const
{
    return getMultiActionItemData(n).value("MultiActionDelays").toObject();
}

void OVActionCanvasLabel::setMultiActionItemDelaysData(const QJsonObject &delays, int n)
{
    // As with settings, only the MultiActionDelays key is replaced; the item's other fields are
    // kept.
    QJsonObject item = getMultiActionItemData(n);
    item.insert("MultiActionDelays", delays);
    setMultiActionItemData(item, n);
}
