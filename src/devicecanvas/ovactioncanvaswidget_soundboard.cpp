// Soundboard playback: one main player and the players that overlap it.
#include "ovactioncanvaswidget.h"

#include "mediaplayer.h"
#include "ovactioncanvaslabel.h"

void OVActionCanvasWidget::startAudioPlay(OVActionCanvasLabel *, int) {}

void OVActionCanvasWidget::adjustAudioPlayVolume(OVActionCanvasLabel *, const QString &, double) {}

void OVActionCanvasWidget::stopAudioPlay(const QString &) {}

void OVActionCanvasWidget::startPlaying(const QString &) {}

void OVActionCanvasWidget::stopPlaying(const QString &) {}

void OVActionCanvasWidget::updateSomeActionStatus(OVActionCanvasLabel *) {}
