#include "actioneditors/audiooutputdeviceselectbutton.h"

#include <QAction>
#include <QList>
#include <QMenu>

#include <utility>

#include "OVCommon/src/language/languageutilities.h"
#include "ovlibrary/system/mediaplayer.h"
#include "ovlibrary/system/soundoutputs.h"

AudioOutputDeviceSelectButton::AudioOutputDeviceSelectButton(QWidget *parent)
    : OVSoundSelectButton(parent, 64)
{
    setToolTip(LanguageUtilities::instance(nullptr)->getTranslation(
        QStringLiteral("SelectAudioOutputDevice"), QStringLiteral("选择音频输出设备"), QString()));
    connect(SoundOutputs::instance(), &SoundOutputs::changed, this,
            &AudioOutputDeviceSelectButton::outputsChanged);
}

QAudioDevice AudioOutputDeviceSelectButton::getDefaultAudioOutputDevice()
{
    return MediaPlayer::getDefaultAudioOutputDevice();
}

QAudioDevice AudioOutputDeviceSelectButton::findAudioOutputDeviceByName(const QString &name)
{
    return MediaPlayer::findAudioOutputDeviceByName(name);
}

QString AudioOutputDeviceSelectButton::defaultEntryText()
{
    SoundOutputs *outputs = SoundOutputs::instance();
    return outputs->known() ? outputs->defaultOutput().description()
                            : LanguageUtilities::translated("Default", "默认");
}

void AudioOutputDeviceSelectButton::setCurrentDevice(const QString &name)
{
    m_lookUpPending = !SoundOutputs::instance()->known();
    if (m_lookUpPending) {
        m_nameToLookUp = name;
        m_currentDevice = QAudioDevice();
        setText(name.isEmpty() ? defaultEntryText() : name);
        return;
    }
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
    m_menu->addAction(defaultEntryText());
    m_menu->addSeparator();
    const QList<QAudioDevice> outputs = SoundOutputs::instance()->outputs();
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
    m_lookUpPending = false;
    setText(entry);
    emit audioOutputDeviceChanged(findAudioOutputDeviceByName(entry));
}

// The first reading finishes what setCurrentDevice began, without a report:
// the name was the caller's, not a choice of the user's. An open menu
// fills in.
void AudioOutputDeviceSelectButton::outputsChanged()
{
    if (std::exchange(m_lookUpPending, false)) {
        m_currentDevice = findAudioOutputDeviceByName(m_nameToLookUp);
        if (m_currentDevice.isNull())
            m_currentDevice = getDefaultAudioOutputDevice();
        setText(m_currentDevice.description());
    }
    if (m_menu->isVisible()) {
        updateMenu();
        m_menu->adjustSize();
    }
}
