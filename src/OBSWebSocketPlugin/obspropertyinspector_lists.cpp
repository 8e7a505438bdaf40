// The OBS lists: scene collections, scenes with their items, inputs; filled
// from the answers after each handshake and kept current by the events.
#include "OBSWebSocketPlugin/obspropertyinspector.h"

#include <QLabel>

#include "OBSWebSocketPlugin/obsdropdownselectbutton.h"
#include "OBSWebSocketPlugin/obswebsocketclient.h"
#include "OVCommon/src/ovbuiltinactions.h"

namespace {

using namespace OVBuiltInActions;

// Tags and field names for m_pendingSceneItemRequests. Each entry keeps its request type under
// kRequestType beside the details that the answer itself does not carry.
const QString kSceneItems = QStringLiteral("GetSceneItemList");
const QString kGroupItems = QStringLiteral("GetGroupSceneItemList");
const QString kInputMute = QStringLiteral("GetInputMute");
const QString kRequestType = QStringLiteral("requestType");
const QString kSceneName = QStringLiteral("sceneName");
const QString kGroupName = QStringLiteral("groupName");
const QString kInputName = QStringLiteral("inputName");

// The inputs the audio mixer keys choose from: those of OBS Studio on every
// system, so that keys made elsewhere keep their choices, and the audio
// captures of OBS Studio on Linux.
bool isAudioInput(const OBSInput &input)
{
    // Matched exactly on the input kind string. An input of any other kind never appears on the
    // mixer source button.
    static const QStringList kinds{
        "browser_source",        "ffmpeg_source",        "dshow_input",
        "wasapi_output_capture", "wasapi_input_capture", "wasapi_process_output_capture",
        "coreaudio_input_capture", "pulse_input_capture", "pulse_output_capture",
        "alsa_input_capture",    "jack_output_capture"};
    return kinds.contains(input.inputKind());
}

// The inputs whose mute state is asked for after the input list; on Linux
// the desktop audio capture is the PulseAudio output capture.
bool wantsMuteState(const OBSInput &input)
{
    // Only these four kinds get a GetInputMute request when the input list arrives.
    static const QStringList kinds{"browser_source", "ffmpeg_source", "wasapi_output_capture",
                                   "pulse_output_capture"};
    return kinds.contains(input.inputKind());
}

QString sceneNameOf(const QJsonValue &scene)
{
    // A value that is not an object, or one without a sceneName, yields an empty string.
    return scene.toObject().value(QLatin1String("sceneName")).toString();
}

// Replaces only whole-string matches of oldName in the listed fields and reports whether any
// changed. Example: fields {scene, sourceId} and settings {scene:"A", sourceId:"A"}, renamed A to
// B, change both fields and return true.
bool renameFields(QJsonObject &settings, const QStringList &fields, const QString &oldName,
                  const QString &newName)
{
    bool renamed = false;
    for (const QString &field : fields) {
        const QJsonValue value = settings.value(field);
        if (value.isString() && value.toString() == oldName) {
            settings.insert(field, newName);
            renamed = true;
        }
    }
    return renamed;
}

// The pointer goes into the caller's list. It stays valid only until that list is added to or
// removed from.
OBSInput *findInput(QList<OBSInput> &inputs, const QString &name)
{
    for (OBSInput &input : inputs) {
        if (input.inputName() == name)
            return &input;
    }
    return nullptr;
}

} // namespace

QString OBSPropertyInspector::addPendingRequest(const QString &requestType,
                                                const QJsonObject &details)
{
    QString requestId;
    // Draws new ids until one is not already pending, so an existing entry is never overwritten.
    do {
        requestId = OBSWebSocketClient::createMessageUUID();
    } while (m_pendingSceneItemRequests.contains(requestId));
    // A copy is tagged, so the caller's details object stays unchanged.
    QJsonObject entry = details;
    entry.insert(kRequestType, requestType);
    m_pendingSceneItemRequests.insert(requestId, entry);
    return requestId;
}

// Succeeds only when the id is pending and its tag matches requestType. An unknown id, or an
// answer of another type, leaves the table alone and returns false. A repeated answer is dropped
// because the first one erased the entry.
bool OBSPropertyInspector::takePendingRequest(const QString &requestId, const QString &requestType,
                                              QJsonObject *details)
{
    const auto pending = m_pendingSceneItemRequests.constFind(requestId);
    if (pending == m_pendingSceneItemRequests.constEnd()
        || pending->value(kRequestType).toString() != requestType)
        return false;
    *details = *pending;
    // The tag is stripped, so callers get back exactly the details they stored.
    details->remove(kRequestType);
    m_pendingSceneItemRequests.erase(pending);
    return true;
}

void OBSPropertyInspector::requestSceneItemList(const QString &sceneName)
{
    // The scene name is kept with the request, because the answer carries only the id and the
    // items.
    m_obsClient->getSceneItemList(sceneName,
                                addPendingRequest(kSceneItems, {{kSceneName, sceneName}}));
}

void OBSPropertyInspector::renameInKeySettings(const QString &oldName, const QString &newName,
                                               const QHash<QString, QStringList> &fieldsByAction)
{
    // The open key's settings are renamed with the fields for m_currentActionUUID but not
    // announced. An action missing from fieldsByAction gets an empty field list and is left
    // untouched.
    renameFields(m_currentSettings, fieldsByAction.value(m_currentActionUUID), oldName, newName);
    QList<VisibleOBSKey> renamed;
    for (VisibleOBSKey &key : m_visibleKeys) {
        if (renameFields(key.settings, fieldsByAction.value(key.uuid), oldName, newName))
            renamed.append(key);
    }
    // Announced after the walk: a receiver may add or drop page entries.
    for (const VisibleOBSKey &key : qAsConst(renamed))
        emit sigSetSettings(key.context, key.settings);
}

void OBSPropertyInspector::onGetSceneCollectionList(const QString &,
                                                    const QString &currentSceneCollectionName,
                                                    const QList<QString> &sceneCollectionNames)
{
    // Both the stored name and the label take the current collection; the collection button itself
    // is rebuilt with its text cleared.
    m_currentSceneCollection = currentSceneCollectionName;
    m_sceneCollectionNameLabel->setText(m_currentSceneCollection);
    updateSceneCollectionList(sceneCollectionNames);
}

// A new scene list restarts the item table; each scene's items are asked
// for, and the scene options follow as they arrive.
void OBSPropertyInspector::onGetSceneList(const QString &, OBSScenes answer)
{
    m_scenes = answer;
    // One GetSceneItemList goes out per scene, each tracked in the pending table.
    for (const QJsonValue &scene : m_scenes.scenes())
        requestSceneItemList(sceneNameOf(scene));
}

void OBSPropertyInspector::onGetSceneItemList(const QString &requestId, QList<OBSSceneItem> items)
{
    QJsonObject details;
    if (!takePendingRequest(requestId, kSceneItems, &details))
        return;
    const QString sceneName = details.value(kSceneName).toString();
    for (const OBSSceneItem &item : qAsConst(items)) {
        // Items without a source name are not stored, so no item keyed by an empty name enters
        // m_scenes.
        if (item.sourceName().isEmpty())
            continue;
        m_scenes.insertSceneItem(sceneName, item);
        // Each group found triggers a group request carrying both the scene and the group name.
        // The group answer needs both to place its members.
        if (item.isGroup()) {
            const QString groupName = item.sourceName();
            m_obsClient->getGroupSceneItemList(
                groupName,
                addPendingRequest(kGroupItems, {{kSceneName, sceneName}, {kGroupName, groupName}}));
        }
    }
    // The scene button is rebuilt from m_scenes, and updateSceneList stores the table back into
    // m_scenes.
    updateSceneList(m_scenes);
    // The source options are rebuilt only when this scene is the one chosen on the scene button.
    if (m_sceneButton->text() == sceneName)
        updateSourceList(sceneName);
}

// A group's members are kept under the scene that holds the group.
void OBSPropertyInspector::onGetGroupSceneItemList(const QString &requestId,
                                                   QList<OBSSceneItem> items)
{
    QJsonObject details;
    if (!takePendingRequest(requestId, kGroupItems, &details))
        return;
    const QString sceneName = details.value(kSceneName).toString();
    const QString groupName = details.value(kGroupName).toString();
    for (OBSSceneItem item : qAsConst(items)) {
        if (item.sourceName().isEmpty())
            continue;
        // Example: scene "Main" holds group "Cams" with member "Webcam". "Webcam" is stored under
        // "Main" with groupName "Cams", and updateSourceList lists it after "Cams".
        item.setGroupName(groupName);
        m_scenes.insertSceneItem(sceneName, item);
    }
    if (m_sceneButton->text() == sceneName)
        updateSourceList(sceneName);
}

void OBSPropertyInspector::onGetInputList(const QString &, QList<OBSInput> list)
{
    // updateInputList also makes the full list m_inputs, so mute answers can find their input
    // there.
    updateInputList(list);
    for (const OBSInput &input : qAsConst(list)) {
        if (wantsMuteState(input)) {
            const QString name = input.inputName();
            // The input name travels in the pending entry, because the answer carries only the
            // muted flag.
            m_obsClient->getInputMute(name, addPendingRequest(kInputMute, {{kInputName, name}}));
        }
    }
}

void OBSPropertyInspector::onGetInputMute(const QString &requestId, bool muted)
{
    QJsonObject details;
    if (!takePendingRequest(requestId, kInputMute, &details))
        return;
    // If the input was removed or renamed while the request was pending, no input matches and the
    // answer is dropped.
    if (OBSInput *input = findInput(m_inputs, details.value(kInputName).toString()))
        input->setInputMuted(muted);
}

void OBSPropertyInspector::onGetGroupList(const QString &, const QList<QString> &list)
{
    // Group, kind and transition answers are only cached here; no button is rebuilt from them.
    m_groups = list;
}

void OBSPropertyInspector::onGetInputKindList(const QString &, const QList<QString> &list)
{
    m_inputKinds = list;
}

void OBSPropertyInspector::onGetTransitionKindList(const QString &, const QList<QString> &list)
{
    m_transitionKinds = list;
}

void OBSPropertyInspector::onGetSceneTransitionList(const QString &, OBSTransition transition)
{
    m_sceneTransitions = transition;
}

void OBSPropertyInspector::onGetCurrentSceneTransition(const QString &,
                                                       OBSTransitionSettings settings)
{
    m_currentSceneTransition = settings;
}

void OBSPropertyInspector::onCurrentSceneCollectionChanging(const QString &name)
{
    // The label keeps the old name until onCurrentSceneCollectionChanged.
    m_currentSceneCollection = name;
}

void OBSPropertyInspector::onCurrentSceneCollectionChanged(const QString &name)
{
    m_currentSceneCollection = name;
    m_sceneCollectionNameLabel->setText(name);
}

// The collection button is not rebuilt from this event.
void OBSPropertyInspector::onSceneCollectionListChanged(const QList<QString> &) {}

// A new group is an item of the program scene; a new scene goes last.
void OBSPropertyInspector::onSceneCreated(bool isGroup, const QString &name)
{
    if (name.isEmpty())
        return;
    if (isGroup) {
        OBSSceneItem group;
        group.setSourceName(name);
        group.setIsGroup(true);
        m_scenes.insertSceneItem(m_scenes.currentProgramSceneName(), group);
    } else {
        QJsonArray list = m_scenes.scenes();
        // The new scene's index is the old list size. For example, with three scenes it gets
        // sceneIndex 3.
        list.append(QJsonObject{{"sceneIndex", list.size()}, {"sceneName", name}});
        m_scenes.setScenes(list);
    }
    updateSceneList(m_scenes);
}

// An empty name would match every item outside a group: ignored.
void OBSPropertyInspector::onSceneRemoved(bool isGroup, const QString &name)
{
    if (name.isEmpty())
        return;
    if (isGroup) {
        // A group is removed only from the program scene's items, after which the shown scene's
        // source options are rebuilt.
        m_scenes.removeSceneItem(m_scenes.currentProgramSceneName(), name);
        updateSceneList(m_scenes);
        updateSourceList(m_sceneButton->text());
        return;
    }
    QJsonArray list = m_scenes.scenes();
    // Only the first scene with that name is dropped from the list.
    for (int index = 0; index < list.size(); ++index) {
        if (sceneNameOf(list.at(index)) == name) {
            list.removeAt(index);
            m_scenes.setScenes(list);
            break;
        }
    }
    m_scenes.removeSceneName(name);
    updateSceneList(m_scenes);
}

// A name that no scene has is a group's, listed as a source of its scene.
// A renamed scene can also be the source of a key, nested in another scene.
// OBS Studio names nothing with the empty string, so an event without both
// names is dropped rather than written into keys.
void OBSPropertyInspector::onSceneNameChanged(const QString &oldName, const QString &newName)
{
    if (oldName.isEmpty() || newName.isEmpty())
        return;
    QJsonArray list = m_scenes.scenes();
    bool sceneRenamed = false;
    // The loop stops after the first match.
    for (int index = 0; index < list.size() && !sceneRenamed; ++index) {
        QJsonObject scene = list.at(index).toObject();
        if (sceneNameOf(scene) == oldName) {
            scene.insert(QStringLiteral("sceneName"), newName);
            list.replace(index, scene);
            m_scenes.setScenes(list);
            sceneRenamed = true;
        }
    }
    // Called whether the name belonged to a scene or a group.
    m_scenes.updateSceneName(oldName, newName);

    const QStringList sourceFields{QStringLiteral("scene"), QStringLiteral("sourceId")};
    // A renamed scene updates the "scene" field of Scene keys and both fields of Source keys.
    // Example: a Source key {scene:"Main", sourceId:"A"} with scene A renamed to B gets sourceId
    // "B".
    if (sceneRenamed) {
        renameInKeySettings(oldName, newName,
                            {{kObsScene, {QStringLiteral("scene")}}, {kObsSource, sourceFields}});
        updateSceneList(m_scenes);
        if (m_sceneButton->text() == oldName)
            m_sceneButton->setText(newName);
    } else {
        // A group is only ever a source, so only Source keys are searched.
        renameInKeySettings(oldName, newName, {{kObsSource, sourceFields}});
    }
    if (m_sourceButton->text() == oldName)
        m_sourceButton->setText(newName);
    updateSourceList(m_sceneButton->text());
}

void OBSPropertyInspector::onCurrentProgramSceneChanged(const QString &name)
{
    // Only the cache changes; it is read by screenshots and by group creation and removal.
    m_scenes.setCurrentProgramSceneName(name);
}

void OBSPropertyInspector::onCurrenePreviewSceneChanged(const QString &name)
{
    m_scenes.setCurrentPreviewSceneName(name);
}

// The event's array is ignored; scenes are kept current through the create, remove and rename
// events.
void OBSPropertyInspector::onSceneListChanged(const QJsonArray &) {}

void OBSPropertyInspector::onInputCreated(OBSInput input)
{
    if (input.inputName().isEmpty())
        return;
    // Its mute state is not asked for. It reaches the cache only through onInputMuteStateChanged.
    m_inputs.append(input);
    updateInputList(m_inputs);
}

void OBSPropertyInspector::onInputRemoved(const QString &name)
{
    // Only the first input with the name is removed. The scene item table is left to
    // onSceneItemRemoved.
    for (int index = 0; index < m_inputs.size(); ++index) {
        if (m_inputs.at(index).inputName() == name) {
            m_inputs.removeAt(index);
            break;
        }
    }
    updateInputList(m_inputs);
    updateSourceList(m_sceneButton->text());
}

// The new name comes first in this signature, unlike onSceneNameChanged.
void OBSPropertyInspector::onInputNameChanged(const QString &newName, const QString &oldName)
{
    if (oldName.isEmpty() || newName.isEmpty())
        return;
    if (OBSInput *input = findInput(m_inputs, oldName))
        input->setInputName(newName);
    m_scenes.updateInputName(oldName, newName);
    // Mixer keys store the input under "mixerSourceId", Source keys under "sourceId".
    renameInKeySettings(oldName, newName,
                        {{kObsMixerAudio, {QStringLiteral("mixerSourceId")}},
                         {kObsSource, {QStringLiteral("sourceId")}}});
    updateInputList(m_inputs);
    if (m_mixerSourceButton->text() == oldName)
        m_mixerSourceButton->setText(newName);
    if (m_sourceButton->text() == oldName)
        m_sourceButton->setText(newName);
    updateSourceList(m_sceneButton->text());
}

void OBSPropertyInspector::onInputMuteStateChanged(bool muted, const QString &name)
{
    // Changes for an input not in m_inputs are ignored.
    if (OBSInput *input = findInput(m_inputs, name))
        input->setInputMuted(muted);
}

// Volume, sync, track and monitor events change nothing cached here.
void OBSPropertyInspector::onInputVolumeChanged(const QString &, double, double) {}
void OBSPropertyInspector::onInputAudioSyncOffsetChanged(int, const QString &) {}
void OBSPropertyInspector::onInputAudioTracksChanged(const QJsonObject &, const QString &) {}
void OBSPropertyInspector::onInputAudioMonitorTypeChanged(const QString &, const QString &) {}

// The event's own list is not used: the whole item list is asked for again.
void OBSPropertyInspector::onSceneItemCreated(int, int, const QString &sceneName, const QString &)
{
    requestSceneItemList(sceneName);
}

void OBSPropertyInspector::onSceneItemListReindexed(QList<OBSSceneItem>, const QString &sceneName)
{
    // The reindexed list is not used; the scene's items are fetched again as after a creation.
    requestSceneItemList(sceneName);
}

// An empty source name would match every item outside a group: ignored.
void OBSPropertyInspector::onSceneItemRemoved(int, const QString &sceneName,
                                              const QString &sourceName)
{
    if (sourceName.isEmpty())
        return;
    // Removal is by source name within the named scene. The buttons are rebuilt afterwards.
    m_scenes.removeSceneItem(sceneName, sourceName);
    updateSceneList(m_scenes);
    updateSourceList(m_sceneButton->text());
}

// For an item inside a group the event names the group as its scene; the
// member is kept under the scene that holds the group.
void OBSPropertyInspector::onSceneItemEnableStateChanged(bool enabled, int sceneItemId,
                                                         const QString &sceneName)
{
    // The first lookup treats sceneName as a real scene. A found item is flipped and stored back
    // under that same scene.
    OBSSceneItem item = m_scenes.sceneItem(sceneName, sceneItemId);
    if (!item.sourceName().isEmpty()) {
        item.setSceneItemEnabled(enabled);
        m_scenes.insertSceneItem(sceneName, item);
        return;
    }
    // With no item found and no name there is nothing left to search.
    if (sceneName.isEmpty())
        return;
    // The loop works on copies. Each member is written back under its own sceneName field, which
    // changes the entry of the scene that holds the group.
    for (OBSSceneItem member : m_scenes.groupSceneItemList(sceneName, sceneItemId)) {
        member.setSceneItemEnabled(enabled);
        m_scenes.insertSceneItem(member.sceneName(), member);
    }
}

// Lock, selection and media events are ignored.
void OBSPropertyInspector::onSceneItemLockStateChanged(int, bool, const QString &) {}
void OBSPropertyInspector::onSceneItemSelected(int, const QString &) {}
void OBSPropertyInspector::onMediaInputPlaybackStarted(const QString &) {}
void OBSPropertyInspector::onMediaInputPlaybackEnded(const QString &) {}
void OBSPropertyInspector::onMediaInputActionTriggered(const QString &, const QString &) {}

// The collection button is never shown; it forgets its text with the list.
void OBSPropertyInspector::updateSceneCollectionList(const QList<QString> &names)
{
    // The old options and text are cleared before the new names go in, so no option from the
    // previous list survives.
    m_sceneCollectionButton->clearOBSOperation();
    m_sceneCollectionButton->setText(QString());
    m_sceneCollectionButton->insertOBSOperation(names);
    m_sceneCollections = names;
}

void OBSPropertyInspector::updateSceneList(OBSScenes newScenes)
{
    m_sceneButton->clearOBSOperation();
    // Options follow the order of the scenes array.
    for (const QJsonValue &scene : newScenes.scenes())
        m_sceneButton->insertOBSOperation(sceneNameOf(scene));
    m_scenes = newScenes;
}

// Each group is followed by its members; members appear only under their
// group.
void OBSPropertyInspector::updateSourceList(const QString &sceneName)
{
    m_sourceButton->clearOBSOperation();
    // After clearing, an empty scene name leaves the source button with no options.
    if (sceneName.isEmpty())
        return;
    const QList<OBSSceneItem> items = m_scenes.sceneItemList(sceneName);
    for (const OBSSceneItem &item : items) {
        // Example: items Cams (group), Webcam (in Cams), Mic give Cams, Webcam, Mic, whatever
        // positions the members hold in the list.
        if (item.isGroup()) {
            m_sourceButton->insertOBSOperation(item.sourceName());
            for (const OBSSceneItem &member : items) {
                if (member.groupName() == item.sourceName())
                    m_sourceButton->insertOBSOperation(member.sourceName());
            }
        } else if (item.groupName().isEmpty()) {
            m_sourceButton->insertOBSOperation(item.sourceName());
        }
    }
}

void OBSPropertyInspector::updateInputList(QList<OBSInput> list)
{
    m_mixerSourceButton->clearOBSOperation();
    for (const OBSInput &input : qAsConst(list)) {
        // Only audio kinds reach the mixer button, while m_inputs keeps every input.
        if (isAudioInput(input))
            m_mixerSourceButton->insertOBSOperation(input.inputName());
    }
    m_inputs = list;
}
