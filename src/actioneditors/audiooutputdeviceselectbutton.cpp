#include "actioneditors/audiooutputdeviceselectbutton.h"

#include <QAction>
#include <QList>
#include <QMediaDevices>
#include <QMenu>

#include "OVCommon/src/language/languageutilities.h"
#include "ovlibrary/system/mediaplayer.h"

AudioOutputDeviceSelectButton::AudioOutputDeviceSelectButton(QWidget *parent)
    : OVSoundSelectButton(parent, 64)
{
    setToolTip(LanguageUtilities::instance(nullptr)->getTranslation(
        QStringLiteral("SelectAudioOutputDevice"), QStringLiteral("选择音频输出设备"), QString()));
}

QAudioDevice AudioOutputDeviceSelectButton::getDefaultAudioOutputDevice()
{
    return MediaPlayer::getDefaultAudioOutputDevice();
}

QAudioDevice AudioOutputDeviceSelectButton::findAudioOutputDeviceByName(const QString &name)
{
    return MediaPlayer::findAudioOutputDeviceByName(name);
}

void AudioOutputDeviceSelectButton::setCurrentDevice(const QString &name)
{
    m_currentDevice = findAudioOutputDeviceByName(name);
    const bool fallBack = m_currentDevice.isNull();
    if (fallBack)
        m_currentDevice = getDefaultAudioOutputDevice();
    setText(m_currentDevice.description());
    if (fallBack)
        emit audioOutputDeviceChanged(m_currentDevice);
}

void AudioOutputDeviceSelectButton::updateMenu()
{
    // The marked entry is about to be deleted; the menu must not keep it.
    m_menu->setDefaultAction(nullptr);
    m_menu->clear();
    m_menu->addAction(getDefaultAudioOutputDevice().description());
    m_menu->addSeparator();
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    for (const QAudioDevice &output : outputs) {
        if (!entries().contains(output.description()))
            m_menu->addAction(output.description());
    }
    const QList<QAction *> actions = m_menu->actions();
    for (QAction *action : actions) {
        if (!action->isSeparator() && action->text() == text()) {
            action->setIcon(m_checkIcon);
            m_menu->setDefaultAction(action);
            break;
        }
    }
}

QStringList AudioOutputDeviceSelectButton::entries() const
{
    QStringList texts;
    const QList<QAction *> actions = m_menu->actions();
    for (const QAction *action : actions) {
        if (!action->isSeparator())
            texts.append(action->text());
    }
    return texts;
}

void AudioOutputDeviceSelectButton::showMenu()
{
    updateMenu();
    m_menu->adjustSize();
    if (QAction *chosen = m_menu->exec(mapToGlobal(rect().bottomLeft())))
        chooseEntry(chosen->text());
}

void AudioOutputDeviceSelectButton::chooseEntry(const QString &entry)
{
    if (entry == text())
        return;
    setText(entry);
    emit audioOutputDeviceChanged(findAudioOutputDeviceByName(entry));
}
