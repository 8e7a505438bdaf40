#pragma once

#include <QAudioDevice>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "widgets/ovsoundselectbutton.h"

// Picks the audio output a soundboard sound plays on; outputs are stored by
// their description text. The outputs are those the sound thread last read
// (SoundOutputs): each opening of the menu asks for a fresh reading and
// fills the open menu in when it comes, so it never waits for the sound
// server. Until the first reading has come, the
// menu holds the default entry only and fills in when it comes.
class AudioOutputDeviceSelectButton : public OVSoundSelectButton
{
    Q_OBJECT

public:
    explicit AudioOutputDeviceSelectButton(QWidget *parent);
    // MediaPlayer's lookups of the outputs, for the editors that call them here.
    static QAudioDevice getDefaultAudioOutputDevice();
    static QAudioDevice findAudioOutputDeviceByName(const QString &name);

    // Shows the output described by `name`. An unknown name shows the
    // default output and reports it, so that the caller can store it, and
    // is looked up again, silently, in a fresh reading: it may have been
    // plugged in since. Before the outputs are known the button shows
    // `name` (or the default entry for none) and looks it up, silently,
    // once they are.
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
    void outputsRead();
    void lookUp(const QString &name, bool report);
    // The default entry's text: the default output's description, or a
    // word for it while the outputs are not known.
    static QString defaultEntryText();
    // An output's description, or that word when it has none.
    static QString shownName(const QAudioDevice &output);

    static constexpr int kMenuRefreshMs = 250;

    QAudioDevice m_currentDevice;
    QTimer m_menuRefresh;
    // setCurrentDevice's name, while the outputs are not known.
    QString m_nameToLookUp;
    bool m_lookUpPending = false;
};
