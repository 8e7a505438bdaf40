/*
 * Maps key codes 173 to 179 onto TouchBarControl's volume and track calls, and stop onto an MPRIS
 * call through OVSessionServices. send checks the range and discards dispatch's future; dispatch
 * answers any other code with an already finished false future.
 */
#include "ovlibrary/system/ovmediakeys.h"

#include <QDebug>

#include "ovlibrary/system/ovsessionservices.h"
#include "ovlibrary/system/touchbarcontrol.h"

bool OVMediaKeys::send(int code)
{
    if (!isMediaKey(code))
        return false;
    dispatch(code);
    return true;
}

QFuture<bool> OVMediaKeys::dispatch(int code)
{
    TouchBarControl control;
    switch (code) {
    case 173: return control.mute();
    case 174: return control.volumeDown();
    case 175: return control.volumeUp();
    case 176: return control.nextTrack();
    case 177: return control.previousTrack();
    case 178: return OVSessionServices::callMediaPlayer(QStringLiteral("Stop"));
    case 179: return control.playpause();
    default: break;
    }
    qInfo("Key code %d is no media key", code);
    return OVSessionServices::finished(false);
}
