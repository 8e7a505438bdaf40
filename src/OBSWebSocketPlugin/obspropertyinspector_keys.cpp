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

QString setting(const QJsonObject &settings, const char *key)
{
    return settings.value(QLatin1String(key)).toString();
}

} // namespace

bool OBSPropertyInspector::isStateAction(const QString &uuid) const
{
    return uuid == kObsRecord || uuid == kObsStream || uuid == kObsVirtualCamera
           || uuid == kObsStudioMode;
}

void OBSPropertyInspector::keyDown(const QString &uuid, const QJsonObject &settings, bool)
{
    const QString none;
    if (uuid == kObsRecord)
        obsClient->toggleRecord(none);
    else if (uuid == kObsStream)
        obsClient->toggleStream(none);
    else if (uuid == kObsVirtualCamera)
        obsClient->toggleVirtualCam(none);
    else if (uuid == kObsStudioMode)
        obsClient->setStudioModeEnabled(!studioModeEnabled, none);
    else if (uuid == kObsScreenshot)
        sendScreenshot();
    else if (uuid == kObsTransition)
        obsClient->triggerStudioModeTransition(none);
    else if (uuid == kObsScene)
        obsClient->setCurrentProgramScene(setting(settings, "scene"), none);
    else if (uuid == kObsSource)
        toggleSceneItem(settings);
    else if (uuid == kObsMixerAudio)
        obsClient->toggleInputMute(setting(settings, "mixerSourceId"), none);
}

void OBSPropertyInspector::keyUp(const QString &, const QJsonObject &, bool) {}

// OBS writes the file itself, into its recording folder once it has named
// one, else into the user's pictures folder.
void OBSPropertyInspector::sendScreenshot()
{
    if (recordDirectory.isEmpty())
        recordDirectory = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString fileName = QStringLiteral("Screenshot ")
                             + QDateTime::currentDateTime().toString(
                                 QStringLiteral("yyyy-MM-dd hh-mm-ss-zzz"))
                             + QStringLiteral(".png");
    const QString path = QDir::toNativeSeparators(recordDirectory + QLatin1Char('/') + fileName);
    obsClient->saveSourceScreenshot(scenes.currentProgramSceneName(), QStringLiteral("png"), path,
                                    -1, -1, -1, QString());
}

// A member of a group is shown or hidden in the group, not in the scene.
void OBSPropertyInspector::toggleSceneItem(const QJsonObject &settings)
{
    const QString sceneName = setting(settings, "scene");
    const OBSSceneItem item = scenes.sceneItem(sceneName, setting(settings, "sourceId"));
    const QString groupName = item.groupName();
    obsClient->setSceneItemEnabled(groupName.isEmpty() ? sceneName : groupName, item.sceneItemId(),
                                   !item.sceneItemEnabled(), QString());
}

void OBSPropertyInspector::willAppear(const QString &uuid, const QString &context,
                                      const QJsonObject &settings)
{
    if (!isObsAction(uuid))
        return;
    QMutexLocker locker(&visibleKeysMutex);
    const VisibleOBSKey key{uuid, context, settings};
    auto same = std::find_if(visibleKeys.begin(), visibleKeys.end(), [&](const VisibleOBSKey &k) {
        return k.uuid == uuid && k.context == context;
    });
    if (same != visibleKeys.end())
        *same = key;
    else
        visibleKeys.append(key);

    if (uuid == kObsRecord)
        emit sigSetState(context, recordStatus.outputActive() ? 0 : 1);
    else if (uuid == kObsStream)
        emit sigSetState(context, streamStatus.outputActive() ? 0 : 1);
    else if (uuid == kObsVirtualCamera)
        emit sigSetState(context, virtualCamActive ? 0 : 1);
    else if (uuid == kObsStudioMode)
        emit sigSetState(context, studioModeEnabled ? 0 : 1);
}

void OBSPropertyInspector::willDisappear(const QString &uuid, const QString &context)
{
    QMutexLocker locker(&visibleKeysMutex);
    for (int index = 0; index < visibleKeys.size(); ++index) {
        if (visibleKeys.at(index).uuid == uuid && visibleKeys.at(index).context == context) {
            visibleKeys.removeAt(index);
            return;
        }
    }
}

// Called with the mutex held.
void OBSPropertyInspector::tellVisibleKeys(const QString &uuid, bool active)
{
    for (const VisibleOBSKey &key : qAsConst(visibleKeys)) {
        if (key.uuid == uuid)
            emit sigSetState(key.context, active ? 0 : 1);
    }
}

void OBSPropertyInspector::onGetStreamStatus(const QString &, OBSOutputStatus status)
{
    QMutexLocker locker(&visibleKeysMutex);
    streamStatus = status;
    tellVisibleKeys(kObsStream, streamStatus.outputActive());
}

void OBSPropertyInspector::onGetRecordStatus(const QString &, OBSOutputStatus status)
{
    QMutexLocker locker(&visibleKeysMutex);
    recordStatus = status;
    tellVisibleKeys(kObsRecord, recordStatus.outputActive());
}

void OBSPropertyInspector::onGetReplayBufferStatus(const QString &, bool) {}

void OBSPropertyInspector::onGetVirtualCamStatus(const QString &, bool active)
{
    onOBSVirtualcamStateChanged(active);
}

void OBSPropertyInspector::onGetStudioModeEnabled(const QString &, bool enabled)
{
    onOBSStudioModeStateChanged(enabled);
}

void OBSPropertyInspector::onOBSStreamStateChanged(bool active)
{
    QMutexLocker locker(&visibleKeysMutex);
    streamStatus.setOutputActive(active);
    tellVisibleKeys(kObsStream, active);
}

void OBSPropertyInspector::onOBSRecordStateChanged(bool active)
{
    QMutexLocker locker(&visibleKeysMutex);
    recordStatus.setOutputActive(active);
    tellVisibleKeys(kObsRecord, active);
}

void OBSPropertyInspector::onOBSPauseStateChanged(bool paused)
{
    recordStatus.setOutputPaused(paused);
}

void OBSPropertyInspector::onOBSReplayBufferStateChanged(bool) {}

void OBSPropertyInspector::onOBSVirtualcamStateChanged(bool active)
{
    QMutexLocker locker(&visibleKeysMutex);
    virtualCamActive = active;
    tellVisibleKeys(kObsVirtualCamera, active);
}

void OBSPropertyInspector::onOBSStudioModeStateChanged(bool enabled)
{
    QMutexLocker locker(&visibleKeysMutex);
    studioModeEnabled = enabled;
    tellVisibleKeys(kObsStudioMode, enabled);
}

void OBSPropertyInspector::onScreenshotSaved(const QString &) {}
