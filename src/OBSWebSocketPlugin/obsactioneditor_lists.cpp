// The OBS lists: scene collections, scenes with their items, inputs; filled
// from the answers after each handshake and kept current by the events.
#include "OBSWebSocketPlugin/obsactioneditor.h"

#include "OBSWebSocketPlugin/obsdropdownselectbutton.h"
#include "OBSWebSocketPlugin/obswebsocketclient.h"

// Each answer slot here takes the list the client read and drops it, so no panel state changes and
// nothing is emitted.
void OBSPropertyInspector::onGetSceneCollectionList(const QString &, const QString &,
                                                    const QList<QString> &) {}
void OBSPropertyInspector::onGetSceneList(const QString &, OBSScenes) {}
void OBSPropertyInspector::onGetSceneItemList(const QString &, QList<OBSSceneItem>) {}
void OBSPropertyInspector::onGetGroupSceneItemList(const QString &, QList<OBSSceneItem>) {}
void OBSPropertyInspector::onGetInputList(const QString &, QList<OBSInput>) {}
void OBSPropertyInspector::onGetInputMute(const QString &, bool) {}
void OBSPropertyInspector::onGetGroupList(const QString &, const QList<QString> &) {}
void OBSPropertyInspector::onGetInputKindList(const QString &, const QList<QString> &) {}
void OBSPropertyInspector::onGetTransitionKindList(const QString &, const QList<QString> &) {}
void OBSPropertyInspector::onGetSceneTransitionList(const QString &, OBSTransition) {}
void OBSPropertyInspector::onGetCurrentSceneTransition(const QString &, OBSTransitionSettings) {}
// The scene-collection and scene events are likewise accepted and ignored; a change in OBS leaves
// the panel as it was.
void OBSPropertyInspector::onCurrentSceneCollectionChanging(const QString &) {}
void OBSPropertyInspector::onCurrentSceneCollectionChanged(const QString &) {}
void OBSPropertyInspector::onSceneCollectionListChanged(const QList<QString> &) {}
void OBSPropertyInspector::onSceneCreated(bool, const QString &) {}
void OBSPropertyInspector::onSceneRemoved(bool, const QString &) {}
void OBSPropertyInspector::onSceneNameChanged(const QString &, const QString &) {}
void OBSPropertyInspector::onCurrentProgramSceneChanged(const QString &) {}
void OBSPropertyInspector::onCurrenePreviewSceneChanged(const QString &) {}
void OBSPropertyInspector::onSceneListChanged(const QJsonArray &) {}
// Input events, including mute, volume, sync offset, tracks and monitor type, are received and
// discarded with no reply to the client.
void OBSPropertyInspector::onInputCreated(OBSInput) {}
void OBSPropertyInspector::onInputRemoved(const QString &) {}
void OBSPropertyInspector::onInputNameChanged(const QString &, const QString &) {}
void OBSPropertyInspector::onInputMuteStateChanged(bool, const QString &) {}
void OBSPropertyInspector::onInputVolumeChanged(const QString &, double, double) {}
void OBSPropertyInspector::onInputAudioSyncOffsetChanged(int, const QString &) {}
void OBSPropertyInspector::onInputAudioTracksChanged(const QJsonObject &, const QString &) {}
void OBSPropertyInspector::onInputAudioMonitorTypeChanged(const QString &, const QString &) {}
// Scene item events change nothing here either.
void OBSPropertyInspector::onSceneItemCreated(int, int, const QString &, const QString &) {}
void OBSPropertyInspector::onSceneItemRemoved(int, const QString &, const QString &) {}
void OBSPropertyInspector::onSceneItemListReindexed(QList<OBSSceneItem>, const QString &) {}
void OBSPropertyInspector::onSceneItemEnableStateChanged(bool, int, const QString &) {}
void OBSPropertyInspector::onSceneItemLockStateChanged(int, bool, const QString &) {}
void OBSPropertyInspector::onSceneItemSelected(int, const QString &) {}
// Media playback events are accepted and ignored.
void OBSPropertyInspector::onMediaInputPlaybackStarted(const QString &) {}
void OBSPropertyInspector::onMediaInputPlaybackEnded(const QString &) {}
void OBSPropertyInspector::onMediaInputActionTriggered(const QString &, const QString &) {}
// The update functions take a new list and leave the panel untouched, so calling them in any order
// or repeatedly has no effect.
void OBSPropertyInspector::updateSceneCollectionList(const QList<QString> &) {}
void OBSPropertyInspector::updateSceneList(OBSScenes) {}
void OBSPropertyInspector::updateSourceList(const QString &) {}
void OBSPropertyInspector::updateInputList(QList<OBSInput>) {}
