#pragma once

#include <QAudioDevice>
#include <QString>
#include <QStringList>

#include "widgets/ovsoundselectbutton.h"

// Picks the audio output a soundboard sound plays on; outputs are stored by
// their description text. The list is read again at each opening, so
// outputs that came or went since are shown as they are now.
class AudioOutputDeviceSelectButton : public OVSoundSelectButton
{
    Q_OBJECT

public:
    explicit AudioOutputDeviceSelectButton(QWidget *parent);
    // MediaPlayer's lookups of the outputs, for the editors that call them here.
    static QAudioDevice getDefaultAudioOutputDevice();
    static QAudioDevice findAudioOutputDeviceByName(const QString &name);

    // Shows the output described by `name`. An unknown name shows the
    // default output and reports it, so that the caller can store it.
    void setCurrentDevice(const QString &name);
    QAudioDevice currentDevice() const { return m_currentDevice; }
    void updateMenu();
    void showMenu() override;
    // The menu's entry texts, separators left out.
    QStringList entries() const;
    // What a user's pick of the entry with `text` does.
    void chooseEntry(const QString &text);

signals:
    void audioOutputDeviceChanged(QAudioDevice device);

private:
    QAudioDevice m_currentDevice;
};
