// Multi-action execution as the slot starts and stops it (the runs are
// OVMultiActionRun's).
#include "keyslot/ovactioncanvaslabel.h"

#include <utility>

#include "ovlibrary/device/ovdevice.h"
#include "OVCommon/src/ovbuiltinactions.h"

using namespace OVBuiltInActions;

void OVActionCanvasLabel::startPerformMultiAction()
{
    // A random multi-action has no order to run its items in: it stays inert.
    if (m_action.UUID == kMultiActionRandom)
        return;
    m_multiActionRun.start(multiActionSnapshot(), &OVActionCanvasLabel::multiActionWorker);
}

void OVActionCanvasLabel::multiActionWorker(OVMultiActionRun::Steps &run)
{
    OVMultiActionRun::perform(run);
}

void OVActionCanvasLabel::stopPerformMultiAction() { m_multiActionRun.stop(); }

bool OVActionCanvasLabel::isPerformingMultiAction() const { return m_multiActionRun.isRunning(); }

// The calls run while the slot exists: its destructor waits for the runs,
// and calls posted to it are dropped once it is gone.
OVMultiActionSnapshot OVActionCanvasLabel::multiActionSnapshot()
{
    OVMultiActionKeyCalls calls;
    calls.startAudio = [this](int position) { emit sigStartAudioPlay(this, position); };
    calls.stopAudio = [this] { emit sigStopAudioPlay(QString()); };
    calls.obsStudioKeyDown = [this](const QString &uuid, const QJsonObject &settings) {
        emit sigKeyDownForPrivatePluginAction(uuid, settings, false);
    };
    calls.sendYouTubeChatMessage = [this](const QString &message) {
        emit sigSendYouTubeChatMessage(message);
    };
    calls.getYouTubeViewersCounts = [this] { emit sigGetYouTubeViewersCounts(); };
    calls.pasteText = [this](const QString &text, bool sendEnter, bool secret) {
        if (secret)
            onCopyPasteSecretData(text, sendEnter);
        else
            onCopyPasteTextData(text, sendEnter);
    };
    calls.readPasswordText = [this](int position, std::function<void(const QString &)> done) {
        readPasswordText(position, std::move(done));
    };
    calls.items = [this] { return getMultiActionData(); };
    calls.setItems = [this](const QJsonArray &items) { setMultiActionData(items); };
    return OVMultiActionSnapshot{this, std::move(calls), m_device, deviceModel(), m_location,
                                 m_action.Actions};
}
