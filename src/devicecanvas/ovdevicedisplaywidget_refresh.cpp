// Sending whole pages, the display modes of the mode keypads and the mirror
// client of the device view.
#include "devicecanvas/ovdevicedisplaywidget.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <utility>

#include "devicecanvas/ovpagecomposer.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/device/ovdevice.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "OVCommon/src/ovfilestamps.h"
#include "widgets/ovradiobutton.h"

namespace {

// One for all views, apart from the single-key sender's: whole pages of two
// views never interleave, a page and a single key may.
QMutex s_refreshMutex;

// These codes go to the device through addModeChangedCommand, and changeMode maps them back to the
// three mode buttons.
constexpr unsigned char kScreensaverModeCode = 49;
constexpr unsigned char kKeypadModeCode = 50;
constexpr unsigned char kAnimatedImageModeCode = 51;

// Each record sent to the mirror client is base64 text behind this prefix.
const QByteArray kImageUriPrefix = QByteArrayLiteral("data:image/jpg;base64,");

} // namespace

bool OVDeviceDisplayWidget::alwaysFinishes() const
{
    // For these models, sendComposedPage adds the finish command even when no key has a picture.
    static const QStringList models{
        "Orvane[Q51V2]", "ZenloPro", "LF-730", "KivoDeviceVision02", "TamblinDidaVur", "UQ6",
        "HB47", "JRMQ51-ARA", "JRMQ51_D", "Hesk-YV2", "ZenloProKB", "Z-618", "Hesk-YV4",
        "Hesk-YV7", "Orvane[Q09K]", "UW-482", "Orvane[Q57K]", "Q29"};
    return models.contains(m_deviceModel);
}

void OVDeviceDisplayWidget::refreshDisplay()
{
    // The lock covers only the mode check. It is released before sending, because sendComposedPage
    // takes the same mutex again.
    QMutexLocker locker(&s_refreshMutex);
    if (m_keypadModeButton) {
        // m_sendModeCommand is set so that the mode switch started by checking the button sends
        // its command to the device.
        if (!m_keypadModeButton->isChecked()) {
            // The switch to keypad mode refreshes again, so it runs unlocked.
            m_sendModeCommand = true;
            locker.unlock();
            m_keypadModeButton->setChecked(true);
            return;
        }
        // The button is already checked but the mode is not keypad yet, so the keypad command is
        // queued here instead.
        if (m_displayMode != DisplayModeKeypad) {
            m_device->addModeChangedCommand(kKeypadModeCode);
            // A closed device drops the command: the page the view loads
            // while it is built must not count as the keypad switched.
            if (m_device->isHidDeviceOpen())
                m_displayMode = DisplayModeKeypad;
        }
        m_canSend = true;
    }
    locker.unlock();
    qInfo() << Q_FUNC_INFO;
    emit sigPrintLog(QStringLiteral("refreshDisplay"));
    // With no open device and no mirror client there is nowhere to send, so nothing is composed.
    if (m_device->isHidDeviceOpen() || m_tcpClient)
        sendPage();
}

void OVDeviceDisplayWidget::sendPage()
{
    // The wish to send is always recorded. The page is composed right away only while m_pageLoads
    // is zero; otherwise the wish stays set.
    m_pageSendWanted = true;
    if (m_pageLoads == 0)
        composePage();
}

void OVDeviceDisplayWidget::composePage()
{
    // Both snapshots live for the whole composition.
    const OVFileStamps::Batch fileStamps;
    const OVActionCanvasLabel::RotationSnapshot rotation;
    QList<OVKeyImageJob> jobs;
    ComposedKeys deviceJobs;
    ComposedKeys previewJobs;
    for (OVActionCanvasLabel *slot : qAsConst(m_slots)) {
        if (!slot->haveAction())
            continue;
        // The last job is the preview's: the device picture's own when it
        // is the only one.
        const QList<OVKeyImageJob> slotJobs = slot->pageImageJobs();
        for (const OVKeyImageJob &job : slotJobs) {
            // All jobs go to the composer, but only the device jobs are kept per slot for sending.
            if (job.forDevice)
                deviceJobs.insert(slot, job);
            jobs.append(job);
        }
        if (!slotJobs.isEmpty())
            previewJobs.insert(slot, slotJobs.last());
    }
    // When compose returns true, every job was done at once and the results are used directly.
    // Otherwise the callback later runs pageComposed with no device pictures and no previews, so
    // sendComposedPage falls back to each slot's own image data.
    if (m_pageComposer->compose(jobs, [this] { pageComposed({}); }))
        pageComposed(deviceJobs, previewJobs);
}

// `composed`: the device pictures, when they were complete at once. After a
// run on the pool the keys are read again: any may have changed meanwhile.
void OVDeviceDisplayWidget::pageComposed(const ComposedKeys &composed,
                                         const ComposedKeys &previews)
{
    // The keypad first: the previews are for the window, which can wait.
    if (std::exchange(m_pageSendWanted, false) && (m_device->isHidDeviceOpen() || m_tcpClient)) {
        sendComposedPage(composed);
        emit sigPageSent(m_device);
    }
    // Notices queued during the page load are posted only now, after the page went out.
    postNotices();
    emit sigPageReady();
    const OVActionCanvasLabel::RotationSnapshot rotation;
    const QList<OVActionCanvasLabel *> shown = m_slots;
    for (OVActionCanvasLabel *slot : shown) {
        const auto preview = previews.constFind(slot);
        // A slot without a composed preview gets an empty image when its deferred preview is
        // released.
        slot->deferPreview(false, preview != previews.cend() ? preview->entry.image : QImage());
    }
}

// Sent in one go, once every key is ready: the keypad never shows half a page.
void OVDeviceDisplayWidget::sendComposedPage(const ComposedKeys &composed)
{
    QMutexLocker locker(&s_refreshMutex);
    QList<ImageStruct> records;
    QStringList contexts;
    const QList<OVActionCanvasLabel *> slotsToSend = m_slots;
    for (OVActionCanvasLabel *slot : slotsToSend) {
        if (!slot->haveAction())
            continue;
        const auto job = composed.constFind(slot);
        // A slot with a composed device picture builds its record from it; the others fall back to
        // getThisImageDataStruct. Empty records are skipped together with their contexts, so the
        // two lists stay index-aligned.
        const ImageStruct record = job != composed.constEnd() ? slot->deviceRecord(*job)
                                                              : slot->getThisImageDataStruct();
        if (record.data.isEmpty())
            continue;
        records.append(record);
        contexts.append(slot->getActionID());
    }
    {
        // The clear, the pictures and the finish are queued together while `together` lives.
        const OVDevice::QueuedTogether together(m_device);
        m_device->addClearAllCommand();
        if (!records.isEmpty())
            m_device->appendSendData(records, false);
        // A page with no pictures still clears the keypad. Only the models listed in
        // alwaysFinishes then get the finish command.
        if (alwaysFinishes() || !records.isEmpty())
            m_device->addFinishCommand();
    }
    mirrorPage(records, contexts);
}

void OVDeviceDisplayWidget::mirrorPage(const QList<ImageStruct> &records,
                                       const QStringList &contexts)
{
    if (!m_tcpClient)
        return;
    clearAllDisplay();
    // Index i pairs each picture with the action id appended beside it in sendComposedPage.
    for (qsizetype i = 0; i < records.size(); ++i)
        onSetImage(contexts.at(i), records.at(i).location, 0, 0,
                   kImageUriPrefix + records.at(i).data.toBase64());
}

void OVDeviceDisplayWidget::updateActionData(const ProfileData &pageData, bool refresh)
{
    updateActionData(ProfileDataToActionDataList(pageData), refresh);
}

void OVDeviceDisplayWidget::updateActionData(const QList<ActionData> &actions, bool refresh)
{
    // Loading a page shows the keypad area and hides the screensaver and animated image areas.
    if (m_keypadArea) {
        m_keypadArea->show();
        m_screensaverArea->hide();
        m_animatedImageArea->hide();
    }
    const PageLoad load(this);
    // The brightness is read once for the whole page.
    const int brightness = m_device->getCurrentBrightness();
    const QList<OVActionCanvasLabel *> slotsToLoad = m_slots;
    for (OVActionCanvasLabel *slot : slotsToLoad) {
        // The page's previews are composed together, off this thread.
        slot->deferPreview(true);
        // Each slot is reset first. Its coordinates after the reset select the first action at the
        // same position. Actions at "-1,-1" never match, and a slot with no match stays empty.
        slot->resetActionData();
        const QString position = slot->getActionData().coordinates;
        for (const ActionData &action : actions) {
            if (action.coordinates != QLatin1String("-1,-1") && action.coordinates == position) {
                slot->setActionData(action);
                break;
            }
        }
        emit sigUpdateActionStatus(slot);
        showBrightness(slot, brightness);
    }
    // The mode switches at once; the page goes out when its keys are ready.
    if (refresh && m_keypadModeButton)
        refreshLoadedPage();
}

void OVDeviceDisplayWidget::refreshLoadedPage()
{
    if (m_keypadModeButton->isChecked()) {
        refreshDisplay();
    } else {
        m_sendModeCommand = true;
        m_keypadModeButton->setChecked(true);
    }
}

void OVDeviceDisplayWidget::showBrightness(OVActionCanvasLabel *slot, int brightness)
{
    // Only a knob bound to the device brightness action shows the value, so 70 becomes "70%".
    if (slot->getController() == QLatin1String("Knob")
        && slot->getActionUUID() == OVBuiltInActions::kDeviceBrightness)
        slot->setTmpDisplayString(QStringLiteral("%1%").arg(brightness));
}

void OVDeviceDisplayWidget::changeMode(int code)
{
    OVRadioButton *button = nullptr;
    // Any code other than these three is ignored.
    if (code == kScreensaverModeCode)
        button = m_screensaverModeButton;
    else if (code == kKeypadModeCode)
        button = m_keypadModeButton;
    else if (code == kAnimatedImageModeCode)
        button = m_animatedImageModeButton;
    // A button already checked switches nothing, and the next switch the
    // user makes must still reach the device.
    if (!button || button->isChecked())
        return;
    // The device reported this switch itself, so the command is not sent back. The switch that
    // follows skips the command once and sets m_sendModeCommand again.
    m_sendModeCommand = false;
    button->setChecked(true);
}

void OVDeviceDisplayWidget::onModeChanged(bool checked)
{
    QMutexLocker locker(&m_modeMutex);
    // Unchecking the old button fires this slot too, but only the newly checked button acts. A
    // mode already in force is not switched again.
    if (!checked)
        return;
    const QObject *button = sender();
    if (button == m_screensaverModeButton && m_displayMode != DisplayModeScreensaver)
        switchToOtherMode(kScreensaverModeCode, DisplayModeScreensaver, m_screensaverArea,
                          m_animatedImageArea);
    else if (button == m_animatedImageModeButton && m_displayMode != DisplayModeAnimatedImage)
        switchToOtherMode(kAnimatedImageModeCode, DisplayModeAnimatedImage, m_animatedImageArea,
                          m_screensaverArea);
    else if (button == m_keypadModeButton && m_displayMode != DisplayModeKeypad)
        switchToKeypadMode();
}

void OVDeviceDisplayWidget::switchToOtherMode(int modeCode, int mode, QWidget *shown,
                                              QWidget *hidden)
{
    // Leaving the keypad releases any pressed key, stops sending through m_canSend, stops audio
    // and cancels the upload in progress.
    resetActionCanvasLabelClickState();
    m_canSend = false;
    emit sigStopAudioPlay();
    m_device->cancelUpload();
    // The command is skipped once for a switch the device reported, and the flag is restored for
    // the user's next switch.
    if (m_sendModeCommand)
        m_device->addModeChangedCommand(static_cast<unsigned char>(modeCode));
    else
        m_sendModeCommand = true;
    m_displayMode = mode;
    // The shown area takes the keypad area's size, so the view keeps its size across modes.
    if (shown->size() != m_keypadArea->size())
        shown->setFixedSize(m_keypadArea->size());
    m_keypadArea->hide();
    hidden->hide();
    shown->show();
}

void OVDeviceDisplayWidget::switchToKeypadMode()
{
    m_device->clearAllData();
    // Kept here because m_sendModeCommand is set back to true straight away.
    const bool commandSent = m_sendModeCommand;
    if (commandSent)
        m_device->addModeChangedCommand(kKeypadModeCode);
    else
        m_sendModeCommand = true;
    m_displayMode = DisplayModeKeypad;
    m_canSend = true;
    m_screensaverArea->hide();
    m_animatedImageArea->hide();
    m_keypadArea->show();
    if (m_keypadModeButton->isChecked()) {
        // A switch the device reported still sends the command, once.
        if (!commandSent)
            m_device->addModeChangedCommand(kKeypadModeCode);
        m_canSend = true;
        refreshDisplay();
    } else {
        m_sendModeCommand = true;
        m_keypadModeButton->setChecked(true);
    }
}

bool OVDeviceDisplayWidget::canSendData() const
{
    // Data goes to the device only in keypad mode and while m_canSend is set.
    return m_displayMode == DisplayModeKeypad && m_canSend;
}

void OVDeviceDisplayWidget::resetActionCanvasLabelClickState()
{
    for (OVActionCanvasLabel *slot : qAsConst(m_slots)) {
        // The loop stops at the first slot in click style and releases just that one.
        if (slot->isOnClickStyles()) {
            slot->changeToReleaseStyles();
            emit slot->sigShowSelectActionTipsWidget();
            return;
        }
    }
}

// ---- Mirror client ----

QByteArray OVDeviceDisplayWidget::compactDocument(const QJsonObject &document)
{
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

void OVDeviceDisplayWidget::sendDataToTcpClient(const QByteArray &bytes)
{
    if (!m_tcpClient)
        return;
    // Each message is one compact JSON document ended by a newline, and it is flushed at once.
    m_tcpClient->write(bytes + '\n');
    m_tcpClient->flush();
}

void OVDeviceDisplayWidget::onTcpClientConnected(QTcpSocket *client, const QString &,
                                                 const QString &, const QString &)
{
    // Only one client is kept, so a new connection replaces the old one. The client is greeted and
    // then receives the current page through refreshDisplay.
    m_tcpClient = client;
    sendDataToTcpClient(compactDocument(QJsonObject{{"event", "passHello"}}));
    refreshDisplay();
}

void OVDeviceDisplayWidget::onTcpClientDisconnected()
{
    m_tcpClient = nullptr;
}

void OVDeviceDisplayWidget::clearAllDisplay()
{
    sendDataToTcpClient(compactDocument(QJsonObject{{"event", "clearAllDisplay"}}));
}

void OVDeviceDisplayWidget::onSetImage(const QString &context, int location, int, int,
                                       const QByteArray &image)
{
    if (!m_tcpClient)
        return;
    // The image is sent as text: the data URI built in mirrorPage, the prefix followed by base64.
    const QJsonObject payload{{"actionLocation", location}, {"image", QString::fromUtf8(image)}};
    sendDataToTcpClient(compactDocument(
        QJsonObject{{"context", context}, {"event", "setImage"}, {"payload", payload}}));
}
