#include "actioneditors/audiooutputdeviceselectbutton.h"

#include <QAction>
#include <QList>
#include <QMenu>

#include <utility>

#include "OVCommon/src/language/languageutilities.h"
#include "ovlibrary/sound/mediaplayer.h"
#include "ovlibrary/sound/soundoutputs.h"

AudioOutputDeviceSelectButton::AudioOutputDeviceSelectButton(QWidget *parent)
    : OVSoundSelectButton(parent, 64)
{
    setToolTip(LanguageUtilities::instance(nullptr)->getTranslation(
        QStringLiteral("SelectAudioOutputDevice"), QStringLiteral("选择音频输出设备"), QString()));
    connect(SoundOutputs::instance(), &SoundOutputs::readingCame, this,
            &AudioOutputDeviceSelectButton::outputsRead);
    // An output plugged in just as the menu opens may reach the framework's
    // list only a moment later: the open menu keeps reading.
    m_menuRefresh.setInterval(kMenuRefreshMs);
    connect(&m_menuRefresh, &QTimer::timeout, SoundOutputs::instance(), &SoundOutputs::refresh);
    connect(m_menu, &QMenu::aboutToHide, &m_menuRefresh, &QTimer::stop);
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
    return shownName(SoundOutputs::instance()->defaultOutput());
}

// With no sound server the default output has no description of its own.
QString AudioOutputDeviceSelectButton::shownName(const QAudioDevice &output)
{
    const QString description = output.description();
    return description.isEmpty() ? LanguageUtilities::translated("Default", "默认") : description;
}

void AudioOutputDeviceSelectButton::setCurrentDevice(const QString &name)
{
    SoundOutputs *outputs = SoundOutputs::instance();
    m_nameToLookUp = name;
    // Before the first reading the name is shown as it is and looked up,
    // silently, once the reading comes.
    m_lookUpPending = !outputs->known();
    if (m_lookUpPending) {
        m_currentDevice = QAudioDevice();
        setText(name.isEmpty() ? defaultEntryText() : name);
        return;
    }
    lookUp(name, true);
    // An output the last reading lacks may have been plugged in since: a
    // fresh reading that has it shows it.
    if (!name.isEmpty() && m_currentDevice.description() != name)
        m_lookUpPending = outputs->refresh();
}

// An unknown name shows the default output; `report` tells the caller so,
// that it can store it.
void AudioOutputDeviceSelectButton::lookUp(const QString &name, bool report)
{
    m_currentDevice = findAudioOutputDeviceByName(name);
    const bool fallBack = m_currentDevice.isNull();
    if (fallBack)
        m_currentDevice = getDefaultAudioOutputDevice();
    setText(shownName(m_currentDevice));
    if (fallBack && report)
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
        const QString name = shownName(output);
        if (!entries().contains(name))
            m_menu->addAction(name);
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

// The menu opens at once with what is kept, and fills in from a fresh
// reading of the sound thread.
void AudioOutputDeviceSelectButton::showMenu()
{
    SoundOutputs::instance()->refresh();
    m_menuRefresh.start();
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

// The reading finishes what setCurrentDevice began, without a report: the
// name was the caller's, not a choice of the user's. An open menu fills in.
void AudioOutputDeviceSelectButton::outputsRead()
{
    if (std::exchange(m_lookUpPending, false))
        lookUp(m_nameToLookUp, false);
    if (m_menu->isVisible()) {
        updateMenu();
        m_menu->adjustSize();
    }
}
