// Multi-action execution on a worker thread. Not built yet: no multi-action
// runs, so there is nothing to stop.
#include "ovactioncanvaslabel.h"

void OVActionCanvasLabel::startPerformMultiAction() {}

void OVActionCanvasLabel::stopPerformMultiAction() {}
