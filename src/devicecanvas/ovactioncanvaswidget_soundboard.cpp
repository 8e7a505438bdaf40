// Soundboard playback: one main player and the players that overlap it.
#include "devicecanvas/ovactioncanvaswidget.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMediaPlayer>

#include <utility>

#include "ovlibrary/sound/mediaplayer.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "OVCommon/src/ovbuiltinactions.h"

namespace {

enum PlayType { PlayOrStop = 0, PlayOrOverlap = 1, PlayOrReplay = 2, LoopOrStop = 3 };

struct Sound
{
    QString actionId;
    QString path;
    int volume = 50;
    QString outputType;
    int playType = PlayOrStop;
};

Sound soundOfKey(const OVActionCanvasLabel *key)
{
    const OVBuiltInActionSettings settings = key->builtInSettings();
    return Sound{key->getActionData().ActionID, settings.getSoundboardActionFileUrl(),
                 settings.getSoundboardActionVolume(), settings.getSoundboardActionOutputType(),
                 settings.getSoundboardActionType()};
}

// Empty unless the item at `index` is a soundboard item.
Sound soundOfItem(const OVActionCanvasLabel *key, int index)
{
    const QJsonArray items = key->getMultiActionData();
    if (index < 0 || index >= items.size())
        return {};
    const QJsonObject item = items.at(index).toObject();
    if (item.value("UUID").toString() != OVBuiltInActions::kPlayAudio)
        return {};
    const OVBuiltInActionSettings settings(OVBuiltInActions::kPlayAudio,
                                           item.value("Settings").toObject());
    return Sound{item.value("ActionID").toString(), settings.getSoundboardActionFileUrl(),
                 settings.getSoundboardActionVolume(), settings.getSoundboardActionOutputType(),
                 settings.getSoundboardActionType()};
}

bool isSoundboardKey(const OVActionCanvasLabel *key)
{
    return key->getActionData().UUID == OVBuiltInActions::kPlayAudio;
}

bool isPlaying(const MediaPlayer *player)
{
    return player->currentPlaybackState() == QMediaPlayer::PlayingState;
}

void stopOrPlay(MediaPlayer *player)
{
    if (isPlaying(player))
        player->stop();
    else
        player->play();
}

} // namespace

void OVActionCanvasWidget::startAudioPlay(OVActionCanvasLabel *slot, int itemIndex)
{
    if (!slot)
        return;
    const QString uuid = slot->getActionData().UUID;
    Sound sound;
    if (uuid == OVBuiltInActions::kPlayAudio)
        sound = soundOfKey(slot);
    else if (isMultiActionUUID(uuid))
        sound = soundOfItem(slot, itemIndex);
    else
        return;
    if (sound.actionId.isEmpty() || sound.path.isEmpty())
        return;
    chooseMainPlayer(sound.actionId, sound.playType == PlayOrOverlap);
    m_mainPlayer->setActionID(sound.actionId);
    m_mainPlayer->setLoops(QMediaPlayer::Once);
    m_mainPlayer->setSource(sound.path);
    m_mainPlayer->setVolume(float(sound.volume) / 100.0f);
    // Matched on the sound thread: a press never waits for the outputs.
    m_mainPlayer->setAudioDeviceName(sound.outputType);
    m_mainPlayer->setAudioActionType(sound.playType);

    switch (sound.playType) {
    case PlayOrStop:
        stopOrPlay(m_mainPlayer);
        break;
    case PlayOrOverlap:
        m_mainPlayer->play();
        break;
    case PlayOrReplay:
        m_mainPlayer->replay();
        break;
    case LoopOrStop:
        m_mainPlayer->setLoops(QMediaPlayer::Infinite);
        stopOrPlay(m_mainPlayer);
        break;
    default:
        break;
    }
}

// Another sound replaces the main player; the same sound started again to
// overlap leaves the old one playing on, cut off from the keys.
void OVActionCanvasWidget::chooseMainPlayer(const QString &actionId, bool overlap)
{
    const QString current = m_mainPlayer->getActionID();
    if (current.isEmpty() || (current == actionId && !overlap))
        return;
    if (current == actionId && isPlaying(m_mainPlayer)) {
        keepOverlapping(m_mainPlayer);
    } else {
        releasePlayer(m_mainPlayer);
        // Whatever its player had reported: a playback whose start was not
        // reported yet stops without a report, and the action's earlier
        // playbacks overlap cut off from the keys.
        showSoundboardState(current, 0);
    }
    m_mainPlayer = new MediaPlayer(nullptr);
    connectMainPlayer();
}

// Each idle player holds a stream of the sound server, which takes only so
// many: an overlapping player goes once it has finished.
void OVActionCanvasWidget::keepOverlapping(MediaPlayer *player)
{
    player->disconnect(this);
    player->setOverlap(true);
    m_overlappingPlayers.append(player);
    connect(player, &MediaPlayer::sigStopPlaying, this, [this, player] {
        if (m_overlappingPlayers.removeOne(player))
            player->deleteLater();
    });
}

void OVActionCanvasWidget::releasePlayer(MediaPlayer *player)
{
    player->stop();
    player->deleteLater();
}

void OVActionCanvasWidget::adjustAudioPlayVolume(OVActionCanvasLabel *slot,
                                                 const QString &actionId, double volume)
{
    if (slot && m_mainPlayer->getActionID() == actionId)
        m_mainPlayer->setVolume(float(volume));
}

void OVActionCanvasWidget::stopAudioPlay(const QString &actionId)
{
    if (!actionId.isEmpty() && actionId != m_mainPlayer->getActionID())
        return;
    m_mainPlayer->stop();
    const QList<MediaPlayer *> overlapping = std::exchange(m_overlappingPlayers, {});
    for (MediaPlayer *player : overlapping)
        releasePlayer(player);
}

void OVActionCanvasWidget::startPlaying(const QString &actionId)
{
    showSoundboardState(actionId, 1);
}

void OVActionCanvasWidget::stopPlaying(const QString &actionId)
{
    showSoundboardState(actionId, 0);
}

// The first soundboard key of the action shows `state` on screen and device.
void OVActionCanvasWidget::showSoundboardState(const QString &actionId, int state)
{
    if (actionId.isEmpty())
        return;
    const QList<OVActionCanvasLabel *> all = getAllActionCanvasLabel();
    for (OVActionCanvasLabel *slot : all) {
        if (!isSoundboardKey(slot) || slot->getActionData().ActionID != actionId)
            continue;
        if (slot->getState() != state) {
            slot->setState(state);
            slot->updateThisPixmap();
            slot->sendThisPixmap();
            emit slot->tryToUpdateChoosingLabelPixmap();
        }
        return;
    }
}

// A key saved while its sound played shows whether it still does.
void OVActionCanvasWidget::updateSomeActionStatus(OVActionCanvasLabel *slot)
{
    if (!slot || !isSoundboardKey(slot) || slot->getState() != 1)
        return;
    const QString playing = m_mainPlayer->getActionID();
    const bool ownsPlayer = playing.isEmpty() || playing == slot->getActionData().ActionID;
    if (!ownsPlayer || !isPlaying(m_mainPlayer))
        slot->setState(0);
    slot->updateThisPixmap();
}
