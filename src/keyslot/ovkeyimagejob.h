#pragma once

#include <QByteArray>
#include <QString>

#include "keyslot/ovkeyimagecache.h"
#include "keyslot/ovkeyimagecomposer.h"

// One key's picture to compose, and to encode for the device. Made where
// the key lives, which reads its recipe and what the cache holds; run()
// touches nothing else shared, so the jobs of a page run side by side.
struct OVKeyImageJob
{
    OVKeyImageComposer::Recipe recipe;
    QString model;
    int byteBudget = 0;
    bool forDevice = true;
    bool pressed = false;
    // The rotation setting the fingerprint holds, so the bytes are turned
    // by the same angle.
    int rotationAngle = 0;
    // Empty for a recipe that is not cached (an animation frame).
    QString cacheKey;
    QByteArray fingerprint;
    // In: what the cache holds (at least the quality the key's last picture
    // took); out: completed by run().
    OVKeyImageCache::Entry entry;

    bool isCacheable() const { return !cacheKey.isEmpty(); }
    bool isComplete() const;
    QByteArray deviceBytes() const { return pressed ? entry.pressedBytes : entry.bytes; }
    void run();
    // Into the cache, when the recipe may be looked up again.
    void keep() const;
};
