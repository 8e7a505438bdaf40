// Multi-action execution as the slot starts and stops it (the runs are
// OVMultiActionRun's).
#include "keyslot/ovactioncanvaslabel.h"

#include "ovlibrary/device/ovdevice.h"
#include "OVCommon/src/ovbuiltinactions.h"

using namespace OVBuiltInActions;

void OVActionCanvasLabel::startPerformMultiAction()
{
    // A random multi-action has no order to run its items in: it stays inert.
    if (m_action.UUID == kMultiActionRandom)
        return;
    m_multiActionRun.start(
        OVMultiActionSnapshot{this, m_device, deviceModel(), m_location, m_action.Actions});
}

void OVActionCanvasLabel::stopPerformMultiAction() { m_multiActionRun.stop(); }

bool OVActionCanvasLabel::isPerformingMultiAction() const { return m_multiActionRun.isRunning(); }
