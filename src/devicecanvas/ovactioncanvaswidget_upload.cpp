// The stored-profile upload into a standalone keypad, and the network
// keypads that mirror a view.
#include "devicecanvas/ovactioncanvaswidget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>
#include <QPointer>
#include <QTcpSocket>

#include "ovlibrary/ui/custommessagebox.h"
#include "ovlibrary/storage/dataformatconversion.h"
#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "core/ovcoreconfiguration.h"
#include "settings/ovdeviceaddress.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "profiles/ovprofilemanager.h"
#include "devicecanvas/ovtestdevicelist.h"
#include "OVCommon/src/utilities.h"

namespace {

// Only this model takes the stored-profile upload; sendSettingsToDevice returns at once for any
// other current device.
const QString kUploadModel = QStringLiteral("Orvane[Q54]");

// Guards the building of an upload list.
QMutex uploadMutex;

// Shows an information box with an Ok button, titled by the "Tips" translation, whose text is the
// translation looked up by key and chineseText.
void showTips(const QString &key, const QString &chineseText)
{
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    CustomMessageBox::showInformation(language, nullptr,
                                      language->getTranslation("Tips", "提示", QString()),
                                      language->getTranslation(key, chineseText, QString()),
                                      QMessageBox::Ok, QMessageBox::NoButton);
}

QByteArray compactValue(const QJsonValue &value)
{
    // QJsonDocument serializes only an object or an array, so the value is wrapped in a
    // one-element array and the brackets are cut off. For example, 3 becomes "[3]", and mid(1, 1)
    // leaves "3"; a string keeps its quotes.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// The keypad reads the members in this order, which QJsonObject would sort.
QByteArray keyActionJson(const ActionData &key)
{
    // Every value is written in compact form, so the record carries no whitespace between members.
    return "{\"Position\":" + compactValue(key.coordinates) + ",\"Name\":"
        + compactValue(key.Name) + ",\"Settings\":" + compactValue(key.Settings)
        + ",\"State\":" + compactValue(key.State) + ",\"States\":" + compactValue(key.States)
        + ",\"UUID\":" + compactValue(key.UUID) + '}';
}

// Loads the named profile from the given path through the profile manager and converts it to the
// list of key actions.
QList<ActionData> keysOf(const QString &profileName, const QString &profilePath)
{
    return ProfileDataToActionDataList(
        OVProfileManager::instance()->getProfileData(profileName, profilePath));
}

} // namespace

// Loads the key into the shared composer so its image can be rendered. The record's location comes
// from the key's coordinates on the current device model, and its rect is the empty QRect(0, 0,
// -1, -1).
ImageStruct OVActionCanvasWidget::profileKeyRecord(OVActionCanvasLabel *composer,
                                                   const ActionData &key, int index)
{
    composer->setActionData(key);
    ImageStruct record;
    record.type = ImageStruct::ProfileKey;
    record.index = index;
    record.keyLocation =
        Utilities::getLocationByCoordinates(Utilities::getCurrentDevice(), key.coordinates);
    record.rect = QRect(0, 0, -1, -1);
    const QPixmap image = composer->getThisPixmap();
    // If rendering fails, the record is still sent, with only its JSON and no image data; the
    // failure is logged.
    if (image.isNull())
        emit sigPrintLog(QStringLiteral("Cannot get the icon data"));
    else
        record.data = DataFormatConversion::QPixmapToQByteArrayUseQBuffer(image, "JPG", -1,
                                                                          false, 0.0);
    record.jsonData = keyActionJson(key);
    return record;
}

// One hidden composer label is reused for every key. Top-level keys get index 1. The keys inside a
// folder get the folder key's location plus one: a folder key at location 4 gives its child keys
// index 5.
QList<ImageStruct> OVActionCanvasWidget::profileKeyRecords(OVDevice *device,
                                                           const QList<ActionData> &keys,
                                                           const QString &mainProfilePath)
{
    auto *composer = new OVActionCanvasLabel(device, nullptr);
    composer->hide();
    composer->setLocation(OVActionCanvasLabel::kDetachedLocation);
    QList<ImageStruct> records;
    for (const ActionData &key : keys) {
        records.append(profileKeyRecord(composer, key, 1));
        if (key.UUID != OVBuiltInActions::kOpenChild)
            continue;
        // One level only: a folder's own folder keys add nothing more.
        const QString child = key.Settings.value("ProfileUUID").toString();
        // An empty path means the child profile's folder was not found, so the folder key is sent
        // alone.
        const QString childPath = OVProfileManager::childFolderPath(mainProfilePath, child);
        if (childPath.isEmpty())
            continue;
        // records.last() is the folder key's record, appended just above.
        const int index = records.last().keyLocation + 1;
        for (const ActionData &childKey : keysOf(child, childPath))
            records.append(profileKeyRecord(composer, childKey, index));
    }
    // The records hold copied bytes rather than the label, so the composer can go once the list is
    // built.
    composer->deleteLater();
    return records;
}

void OVActionCanvasWidget::sendSettingsToDevice()
{
    // The model check comes first, so other devices never see the connection tip.
    if (Utilities::getCurrentDevice() != kUploadModel)
        return;
    OVDeviceDisplayWidget *view = getCurrentDisplayWidget();
    if (!view) {
        showTips("MakeSureDeviceConnedted", "请确保设备已连接！");
        return;
    }
    OVDevice *device = view->getCurrentDevice();
    if (!device || !device->isHidDeviceOpen())
        return;

    // The lock is held until return, covering both the building of the list and the hand-over to
    // insertSettings.
    QMutexLocker locker(&uploadMutex);
    OVProfileManager *profiles = OVProfileManager::instance();
    const QString mainPath = profiles->getCurrentMainOVProfilePath();
    const QList<ActionData> keys = keysOf(profiles->getCurrentMainOVProfileName(), mainPath);
    // An empty profile sends nothing and asks the user to configure actions first.
    if (keys.isEmpty()) {
        showTips("PleaseSetOperations", "请先配置相关操作，再保存！");
        return;
    }
    QList<ImageStruct> records = profileKeyRecords(device, keys, mainPath);
    const QJsonDocument address = OVDeviceAddress::getDeviceAddress();
    // The network address record is added only when the stored address document holds a non-empty
    // object or array.
    if (!address.object().isEmpty() || !address.array().isEmpty()) {
        ImageStruct record;
        record.type = ImageStruct::NetworkAddress;
        record.rect = QRect(0, 0, -1, -1);
        record.jsonData = address.toJson(QJsonDocument::Compact);
        records.append(record);
    }
    // The finish command goes last. The progress total therefore counts the key records, the
    // optional address record and this command.
    records.append(device->getUploadFinishedCommand());
    emit sigShowUploadProgressDialog(device, int(records.size()));
    device->insertSettings(records);
}

OVTestDeviceList *OVActionCanvasWidget::testDeviceList()
{
    // Created on first use and parented to this widget. Its log lines are forwarded through this
    // widget's sigPrintLog.
    if (!m_testDevices) {
        m_testDevices = new OVTestDeviceList(this);
        connect(m_testDevices, &OVTestDeviceList::sigPrintLog, this,
                &OVActionCanvasWidget::sigPrintLog);
    }
    return m_testDevices;
}

// The list decides who may press keys that type text and run programs; it
// comes from the network, so the client waits for it, never the GUI thread.
void OVActionCanvasWidget::onTcpClientConnected(QTcpSocket *client, const QString &vid,
                                                const QString &pid, const QString &deviceId)
{
    if (!client)
        return;
    // The socket may be destroyed before the list arrives; the QPointer then reads null.
    const QPointer<QTcpSocket> guarded(client);
    testDeviceList()->request(this, [=](const QList<OVTestDeviceList::Entry> &list) {
        // A client that disconnected or was deleted while waiting is dropped without a log line.
        if (!guarded || guarded->state() != QAbstractSocket::ConnectedState)
            return;
        if (OVTestDeviceList::contains(list, vid, pid, deviceId)) {
            // Who may press keys that type text and run programs is on record.
            emit sigPrintLog(QStringLiteral("Network keypad %1:%2 (%3) is in the test-device "
                                            "list: admitted")
                                 .arg(vid, pid, deviceId));
            admitTcpClient(guarded, vid, pid, deviceId);
            return;
        }
        emit sigPrintLog(QStringLiteral("Network keypad %1:%2 (%3) is not in the test-device "
                                        "list: closed")
                             .arg(vid, pid, deviceId));
        // A keypad not on the list is closed rather than given to a view.
        guarded->close();
    });
}

void OVActionCanvasWidget::admitTcpClient(QTcpSocket *client, const QString &vid,
                                          const QString &pid, const QString &deviceId)
{
    // vid and pid are parsed as hex, so "1A2B" becomes 0x1A2B; text that is not hex gives 0.
    const QString model = OVCoreConfiguration::getDeviceByVidPid(vid.toInt(nullptr, 16),
                                                                 pid.toInt(nullptr, 16));
    // The first view already showing this model takes the client.
    for (OVDeviceDisplayWidget *view : std::as_const(m_views)) {
        if (view->getCurrentDeviceUUID() == model) {
            view->onTcpClientConnected(client, vid, pid, deviceId);
            return;
        }
    }
    OVDeviceDisplayWidget *view = createDeviceWidget(model, QString());
    // If no view can be created, the admitted client stays unassigned.
    if (!view)
        return;
    view->onTcpClientConnected(client, vid, pid, deviceId);
    // The new view stays visible only when the current device equals deviceId.
    if (Utilities::getCurrentDevice() != deviceId)
        view->hide();
}

void OVActionCanvasWidget::onTcpClientDisconnected(QTcpSocket *client)
{
    if (!client)
        return;
    // Only the first view holding this socket is told; a socket no view holds is ignored.
    for (OVDeviceDisplayWidget *view : std::as_const(m_views)) {
        if (view->getCurrentTcpClient() == client) {
            view->onTcpClientDisconnected();
            return;
        }
    }
}
