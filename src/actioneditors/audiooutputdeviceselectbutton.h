#pragma once

#include <QAudioDevice>
#include <QPushButton>
#include <QString>

// Picks the audio output a soundboard sound plays on; outputs are stored by
// their description text.
class AudioOutputDeviceSelectButton : public QPushButton
{
    Q_OBJECT

public:
    // The output described by `name`, the default output first; null when
    // no output has that description.
    static QAudioDevice findAudioOutputDeviceByName(const QString &name);
};
