/*
 * Shows one of four play-type entries, each built once in the constructor and placed in the order
 * of the stored type index, and runs the menu on request. setCurrentIndex shows an entry without a
 * signal. A pick from the menu goes through chooseEntry, which updates the index and the text and
 * emits the index.
 */
#include "actioneditors/audioplaytypeselectbutton.h"

#include <QAction>
#include <QMenu>

#include "OVCommon/src/utilities.h"

AudioPlayTypeSelectButton::AudioPlayTypeSelectButton(QWidget *parent)
    : OVSoundSelectButton(parent, 0)
{
    // The order of this list is the stored type order: entry i is type i, and menu action i is
    // entry i, which showMenu and chooseEntry rely on.
    m_entries = {Utilities::getCurrentLanguageSceneName("PlayOrStop", "播放/停止"), Utilities::getCurrentLanguageSceneName("PlayOrOverlap", "播放/叠加"),
                 Utilities::getCurrentLanguageSceneName("PlayOrReplay", "播放/重播"), Utilities::getCurrentLanguageSceneName("LoopOrStop", "循环/停止")};
    for (const QString &entry : std::as_const(m_entries))
        m_menu->addAction(entry);
    setToolTip(Utilities::getCurrentLanguageSceneName("SelectAudioPlaybackType", "选择音频播放类型"));
}

void AudioPlayTypeSelectButton::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    m_currentIndex = index;
    setText(m_entries.at(index));
}

void AudioPlayTypeSelectButton::setCurrentText(const QString &text)
{
    setText(text);
}

int AudioPlayTypeSelectButton::markedEntry() const
{
    // The index is checked first, so the mark follows the current index even when setCurrentText
    // has shown some other text.
    if (m_currentIndex >= 0 && m_currentIndex < m_entries.size())
        return m_currentIndex;
    if (text().isEmpty())
        return 0;
    return int(m_entries.indexOf(text()));
}

void AudioPlayTypeSelectButton::showMenu()
{
    const QList<QAction *> actions = m_menu->actions();
    const int marked = markedEntry();
    for (int i = 0; i < actions.size(); ++i)
        actions.at(i)->setIcon(i == marked ? m_checkIcon : QIcon());
    if (marked >= 0)
        m_menu->setDefaultAction(actions.at(marked));
    m_menu->adjustSize();
    QAction *chosen = m_menu->exec(mapToGlobal(rect().bottomLeft()));
    // indexOf turns the chosen action back into its type index, because the actions were added in
    // entry order.
    if (chosen)
        chooseEntry(int(actions.indexOf(chosen)));
}

void AudioPlayTypeSelectButton::chooseEntry(int index)
{
    // Picking the entry whose text is already shown emits nothing, even when the index differs.
    if (index < 0 || index >= m_entries.size() || m_entries.at(index) == text())
        return;
    m_currentIndex = index;
    setText(m_entries.at(index));
    emit audioPlayTypeChanged(index);
}
