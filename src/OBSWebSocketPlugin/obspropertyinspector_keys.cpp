// OBS key presses and key states: a press becomes one request; the record,
// stream, virtual camera and studio mode keys show 0 while the function is
// active in OBS Studio and 1 while it is not.
#include "OBSWebSocketPlugin/obspropertyinspector.h"

#include <QDateTime>
#include <QDir>
#include <QMutexLocker>
#include <QStandardPaths>

#include "OBSWebSocketPlugin/obswebsocketclient.h"
#include "OVCommon/src/ovbuiltinactions.h"

namespace {

using namespace OVBuiltInActions;

// Matches the uuid against eleven OBS action ids. willAppear uses it, so keys of any other action
// are never added to m_visibleKeys.
bool isObsAction(const QString &uuid)
{
    for (QLatin1String action : {kObsRecord, kObsStream, kObsVirtualCamera, kObsStudioMode,
                                 kObsScreenshot, kObsTransition, kObsScene, kObsSource,
                                 kObsMixerAudio, kObsShortcutUp, kObsShortcutDown}) {
        if (uuid == action)
            return true;
    }
    return false;
}

// Returns an empty string when the key is missing or its value is not a string, because
// QJsonValue::toString falls back to an empty default.
QString setting(const QJsonObject &settings, const char *key)
{
    return settings.value(QLatin1String(key)).toString();
}

} // namespace

// The four actions whose key image follows an OBS state. These are the same four that willAppear
// and tellVisibleKeys send a state for.
bool OBSPropertyInspector::isStateAction(const QString &uuid) const
{
    return uuid == kObsRecord || uuid == kObsStream || uuid == kObsVirtualCamera
           || uuid == kObsStudioMode;
}

// Dispatches on the action id alone; the trailing bool is ignored. Screenshot and Source presses
// go through the helpers below, which read cached scene data. Studio mode sends the opposite of
// m_studioModeEnabled, so the press depends on that flag having been kept current by
// onOBSStudioModeStateChanged.
void OBSPropertyInspector::keyDown(const QString &uuid, const QJsonObject &settings, bool)
{
    // An empty string is passed as the last argument of every client call made on a press.
    const QString none;
    if (uuid == kObsRecord)
        m_obsClient->toggleRecord(none);
    else if (uuid == kObsStream)
        m_obsClient->toggleStream(none);
    else if (uuid == kObsVirtualCamera)
        m_obsClient->toggleVirtualCam(none);
    else if (uuid == kObsStudioMode)
        m_obsClient->setStudioModeEnabled(!m_studioModeEnabled, none);
    else if (uuid == kObsScreenshot)
        sendScreenshot();
    else if (uuid == kObsTransition)
        m_obsClient->triggerStudioModeTransition(none);
    else if (uuid == kObsScene)
        m_obsClient->setCurrentProgramScene(setting(settings, "scene"), none);
    else if (uuid == kObsSource)
        toggleSceneItem(settings);
    else if (uuid == kObsMixerAudio)
        m_obsClient->toggleInputMute(setting(settings, "mixerSourceId"), none);
}

// Nothing happens on release; each action is complete on the press.
void OBSPropertyInspector::keyUp(const QString &, const QJsonObject &, bool) {}

// OBS writes the file itself, into its recording folder once it has named
// one, else into the user's pictures folder.
void OBSPropertyInspector::sendScreenshot()
{
    // The pictures folder is stored in m_recordDirectory, so later screenshots reuse it without
    // asking QStandardPaths again.
    if (m_recordDirectory.isEmpty())
        m_recordDirectory = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The time is written to the millisecond, so two presses in the same second still get
    // different names. The hyphens keep colons out of the file name.
    const QString fileName = QStringLiteral("Screenshot ")
                             + QDateTime::currentDateTime().toString(
                                 QStringLiteral("yyyy-MM-dd hh-mm-ss-zzz"))
                             + QStringLiteral(".png");
    // On Windows the forward slash joining folder and name becomes a backslash.
    const QString path = QDir::toNativeSeparators(m_recordDirectory + QLatin1Char('/') + fileName);
    // The shot is of the program scene as last recorded in m_scenes by
    // onCurrentProgramSceneChanged or the scene list answer.
    m_obsClient->saveSourceScreenshot(m_scenes.currentProgramSceneName(), QStringLiteral("png"), path,
                                    -1, -1, -1, QString());
}

// A member of a group is shown or hidden in the group, not in the scene.
void OBSPropertyInspector::toggleSceneItem(const QJsonObject &settings)
{
    const QString sceneName = setting(settings, "scene");
    // The item is found by scene name plus the source name the key stores under "sourceId".
    const OBSSceneItem item = m_scenes.sceneItem(sceneName, setting(settings, "sourceId"));
    const QString groupName = item.groupName();
    // The requested state is the inverse of the cached enabled flag, which
    // onSceneItemEnableStateChanged keeps up to date.
    m_obsClient->setSceneItemEnabled(groupName.isEmpty() ? sceneName : groupName, item.sceneItemId(),
                                   !item.sceneItemEnabled(), QString());
}

void OBSPropertyInspector::willAppear(const QString &uuid, const QString &context,
                                      const QJsonObject &settings)
{
    if (!isObsAction(uuid))
        return;
    // This is the same lock the state handlers take, so a state change cannot fall between storing
    // the key and sending its first state.
    QMutexLocker locker(&m_visibleKeysMutex);
    const VisibleOBSKey key{uuid, context, settings};
    // A key is identified by action and context together. A key that appears again replaces its
    // stored settings instead of adding a second entry.
    auto same = std::find_if(m_visibleKeys.begin(), m_visibleKeys.end(), [&](const VisibleOBSKey &k) {
        return k.uuid == uuid && k.context == context;
    });
    if (same != m_visibleKeys.end())
        *same = key;
    else
        m_visibleKeys.append(key);

    // The first image comes straight from the cached state. For example, with recording running,
    // outputActive() is true and the record key gets 0.
    if (uuid == kObsRecord)
        emit sigSetState(context, m_recordStatus.outputActive() ? 0 : 1);
    else if (uuid == kObsStream)
        emit sigSetState(context, m_streamStatus.outputActive() ? 0 : 1);
    else if (uuid == kObsVirtualCamera)
        emit sigSetState(context, m_virtualCamActive ? 0 : 1);
    else if (uuid == kObsStudioMode)
        emit sigSetState(context, m_studioModeEnabled ? 0 : 1);
}

void OBSPropertyInspector::willDisappear(const QString &uuid, const QString &context)
{
    QMutexLocker locker(&m_visibleKeysMutex);
    // Only the first match is removed. willAppear keeps at most one entry per action and context
    // pair, so one is enough. An unknown pair changes nothing.
    for (int index = 0; index < m_visibleKeys.size(); ++index) {
        if (m_visibleKeys.at(index).uuid == uuid && m_visibleKeys.at(index).context == context) {
            m_visibleKeys.removeAt(index);
            return;
        }
    }
}

// Called with the mutex held.
void OBSPropertyInspector::tellVisibleKeys(const QString &uuid, bool active)
{
    // Every visible key of the action is told. For example, two record keys on different pages
    // both get 0 when recording starts.
    for (const VisibleOBSKey &key : qAsConst(m_visibleKeys)) {
        if (key.uuid == uuid)
            emit sigSetState(key.context, active ? 0 : 1);
    }
}

void OBSPropertyInspector::onGetStreamStatus(const QString &, OBSOutputStatus status)
{
    QMutexLocker locker(&m_visibleKeysMutex);
    // The whole answer is stored, not just the active flag. The record key reads outputActive()
    // from it in willAppear.
    m_streamStatus = status;
    tellVisibleKeys(kObsStream, m_streamStatus.outputActive());
}

void OBSPropertyInspector::onGetRecordStatus(const QString &, OBSOutputStatus status)
{
    QMutexLocker locker(&m_visibleKeysMutex);
    m_recordStatus = status;
    tellVisibleKeys(kObsRecord, m_recordStatus.outputActive());
}

// Replay buffer answers are ignored; no key shows that state.
void OBSPropertyInspector::onGetReplayBufferStatus(const QString &, bool) {}

void OBSPropertyInspector::onGetVirtualCamStatus(const QString &, bool active)
{
    // The answer and the event share one path, so both take the lock and notify the keys the same
    // way.
    onOBSVirtualcamStateChanged(active);
}

void OBSPropertyInspector::onGetStudioModeEnabled(const QString &, bool enabled)
{
    onOBSStudioModeStateChanged(enabled);
}

void OBSPropertyInspector::onOBSStreamStateChanged(bool active)
{
    QMutexLocker locker(&m_visibleKeysMutex);
    m_streamStatus.setOutputActive(active);
    tellVisibleKeys(kObsStream, active);
}

void OBSPropertyInspector::onOBSRecordStateChanged(bool active)
{
    QMutexLocker locker(&m_visibleKeysMutex);
    m_recordStatus.setOutputActive(active);
    tellVisibleKeys(kObsRecord, active);
}

// Only the cached status changes. No key is told, because key images follow outputActive alone.
void OBSPropertyInspector::onOBSPauseStateChanged(bool paused)
{
    m_recordStatus.setOutputPaused(paused);
}

void OBSPropertyInspector::onOBSReplayBufferStateChanged(bool) {}

void OBSPropertyInspector::onOBSVirtualcamStateChanged(bool active)
{
    QMutexLocker locker(&m_visibleKeysMutex);
    m_virtualCamActive = active;
    tellVisibleKeys(kObsVirtualCamera, active);
}

void OBSPropertyInspector::onOBSStudioModeStateChanged(bool enabled)
{
    QMutexLocker locker(&m_visibleKeysMutex);
    m_studioModeEnabled = enabled;
    tellVisibleKeys(kObsStudioMode, enabled);
}

// Nothing is done once OBS reports the file as saved.
void OBSPropertyInspector::onScreenshotSaved(const QString &) {}
