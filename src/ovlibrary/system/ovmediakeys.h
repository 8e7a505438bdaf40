#pragma once

#include <QFuture>

// The media keys of the key actions, by their key code: 173 mute, 174
// volume down, 175 volume up go to the sound server's default output; 176
// next track, 177 previous track, 178 stop, 179 play or pause go to a media
// player over MPRIS. Nothing waits.
class OVMediaKeys
{
public:
    static constexpr int kFirstCode = 173;
    static constexpr int kLastCode = 179;

    static bool isMediaKey(int code) { return code >= kFirstCode && code <= kLastCode; }
    // False for a code that is no media key; nothing is sent then.
    static bool send(int code);
    // The same, with a future that tells whether the key took effect.
    static QFuture<bool> dispatch(int code);
};
