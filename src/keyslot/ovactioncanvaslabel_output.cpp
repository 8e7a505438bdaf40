// Preview, animation and sending of the slot image. The composition and the
// device upload are not built yet; callers already go through these.
#include "ovactioncanvaslabel.h"

void OVActionCanvasLabel::updateThisPixmap() {}
void OVActionCanvasLabel::sendThisPixmap() {}
void OVActionCanvasLabel::tryToStartMotionGraphMovie() {}
void OVActionCanvasLabel::tryToStopMotionGraphMovie() {}
