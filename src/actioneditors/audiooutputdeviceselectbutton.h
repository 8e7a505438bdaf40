#pragma once

#include <QAudioDevice>
#include <QIcon>
#include <QPushButton>
#include <QString>
#include <QStringList>

class QMenu;
class QMouseEvent;

// Picks the audio output a soundboard sound plays on; outputs are stored by
// their description text. The list is read again at each opening, so
// outputs that came or went since are shown as they are now.
class AudioOutputDeviceSelectButton : public QPushButton
{
    Q_OBJECT

public:
    explicit AudioOutputDeviceSelectButton(QWidget *parent);
    ~AudioOutputDeviceSelectButton() override;

    // The look of the soundboard's drop-down buttons and their menus.
    static QString selectButtonStyleSheet();
    static QAudioDevice getDefaultAudioOutputDevice();
    // The output described by `name`, the default output first; null when
    // no output has that description.
    static QAudioDevice findAudioOutputDeviceByName(const QString &name);

    // Shows the output described by `name`. An unknown name shows the
    // default output and reports it, so that the caller can store it.
    void setCurrentDevice(const QString &name);
    QAudioDevice currentDevice() const { return m_currentDevice; }
    void updateMenu();
    void showMenu();
    // The menu's entry texts, separators left out.
    QStringList entries() const;
    // What a user's pick of the entry with `text` does.
    void chooseEntry(const QString &text);

signals:
    void audioOutputDeviceChanged(QAudioDevice device);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QIcon m_checkIcon;
    QMenu *m_menu = nullptr;
    QAudioDevice m_currentDevice;
};
