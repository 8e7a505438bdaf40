/*
 * Runs a simulated keypad session against a device view, plus helpers for pages. ViewKeypad starts
 * the session, opens the view's device and reads the keypad's command log. `settle` waits until
 * the view has nothing pending, sends a keyboard-up marker and returns the log lines that came
 * before it. It then advances `m_seen` past them, so each call returns only new commands.
 * ViewPages builds profiles whose manifest carries given actions and shows them on a view. `stage`
 * sets up, in order, a new data folder, a view, the keypad and an empty page.
 */
#include "viewkeypad.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include "keypadcontrol.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "devicecanvas/ovpagecomposer.h"
#include "profiles/ovprofilemanager.h"
#include "testsupport.h"

namespace {

const QString kSerial = QStringLiteral("VIEW01");

} // namespace

bool ViewKeypad::start(const QString &model)
{
    // `m_seen` counts the log lines already returned. It is reset so the new session's log is read
    // from its first line.
    m_seen = 0;
    return m_session.start(model, kVid, kPid, kSerial, kWait);
}

bool ViewKeypad::open(OVDeviceDisplayWidget &view, QStringList *sent)
{
    QSignalSpy started(&view, &OVDeviceDisplayWidget::sigWriteThreadHasStarted);
    view.openDevice(kVid, kPid, QString(), -1, -1);
    // Fails when the write thread did not start in time or the device is not open.
    if (!started.wait(kWait) || !view.getCurrentDevice()->isHidDeviceOpen())
        return false;
    const QStringList lines = settle(view.getCurrentDevice());
    if (sent)
        *sent = lines;
    // The opening commands are consumed here, so later calls see only what follows. A timeout
    // makes `open` fail.
    return !lines.contains(QStringLiteral("<timeout>"));
}

void ViewKeypad::stop()
{
    m_session.stop();
}

QStringList ViewKeypad::log()
{
    QStringList lines;
    for (const QString &line : KeypadControl::commandLog(m_session.control, kWait)) {
        if (!line.isEmpty())
            lines.append(line.section(QLatin1Char(' '), 0, 2));
    }
    return lines;
}

int ViewKeypad::keyImages(OVDevice *device, int location)
{
    // The trailing space stops location 1 from counting images for location 10.
    const QString prefix = "KEY_IMAGE " + QString::number(location) + " ";
    int count = 0;
    for (const QString &command : settle(device))
        count += command.startsWith(prefix) ? 1 : 0;
    return count;
}

// A device view sends a page once its keys are composed, off the GUI thread,
// and a key whose title is typed within 50 ms of its last send a little later.
static bool sendsSettled(const OVDevice *device)
{
    // A device with no parent has no view whose sends could be pending.
    if (!device->parent())
        return true;
    const auto composers = device->parent()->findChildren<OVPageComposer *>();
    const auto keys = device->parent()->findChildren<OVActionCanvasLabel *>();
    return std::none_of(composers.begin(), composers.end(),
                        [](const OVPageComposer *composer) { return composer->isComposing(); })
        && std::none_of(keys.begin(), keys.end(),
                        [](const OVActionCanvasLabel *key) { return key->hasDeferredSend(); });
}

QStringList ViewKeypad::settle(OVDevice *device)
{
    static const QString marker = QStringLiteral("KEYBOARD_UP 0 0");
    // If the view is still composing or deferring after `kWait`, a single marker string is
    // returned and nothing is sent.
    if (!QTest::qWaitFor([&] { return sendsSettled(device); }, kWait))
        return {QStringLiteral("<sends still pending>")};
    // Its line in the log serves as the end marker for the commands sent before it.
    device->addKeyboardUpCommand({});
    QStringList lines;
    const bool arrived = QTest::qWaitFor([&] {
        // Rereads the whole log on each poll, starting after the lines already returned.
        lines = log().mid(m_seen);
        return lines.contains(marker);
    }, kWait);
    if (!arrived)
        return lines << QStringLiteral("<timeout>");
    lines = lines.mid(0, lines.indexOf(marker));
    // The +1 skips the marker itself. With `m_seen` 5 and 3 lines before the marker, it becomes 9.
    m_seen += int(lines.size()) + 1;
    return lines;
}

QByteArray ViewKeypad::image(int location)
{
    // The keypad answers an image query with base64 text, which is decoded here.
    return QByteArray::fromBase64(
        KeypadControl::command(m_session.control, QStringLiteral("image %1").arg(location), kWait)
            .toLatin1());
}

QList<QByteArray> ViewKeypad::lampCommands()
{
    return KeypadControl::lampCommands(m_session.control, kWait);
}

QString ViewKeypad::runtimeDir() const
{
    return m_session.runtimeDir();
}

QString ViewKeypad::command(const QString &text)
{
    return KeypadControl::command(m_session.control, text, kWait);
}

namespace ViewPages {

QString pictureDataUri(Qt::GlobalColor colour)
{
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QJsonObject plainState(Qt::GlobalColor colour)
{
    return QJsonObject{{"Image", pictureDataUri(colour)}, {"Title", ""}};
}

QJsonObject imageAction(const QString &actionId, Qt::GlobalColor colour, const QString &uuid)
{
    const QJsonObject state = plainState(colour);
    // Both states are the same picture, and state 0 is the one selected.
    return QJsonObject{{"ActionID", actionId}, {"Name", "View test action"}, {"State", 0},
                       {"States", QJsonArray{state, state}}, {"UUID", uuid}};
}

ProfileData page(const QString &model, const QJsonObject &actions)
{
    ProfileData profile = OVProfileManager::instance()->createProfile(model, QString());
    // An empty path means the profile was not created, and it is returned as is.
    if (profile.profilePath.isEmpty())
        return profile;
    QJsonObject manifest = TestSupport::readManifest(profile.profilePath);
    manifest.insert("Actions", actions);
    if (!TestSupport::writeManifest(profile.profilePath, manifest))
        return ProfileData();
    profile.manifest = QJsonDocument(manifest);
    return profile;
}

void show(OVDeviceDisplayWidget &view, const ProfileData &page)
{
    // Each slot gets both its main and current profile set to the page before the update.
    for (OVActionCanvasLabel *slot : view.getActionCanvasLabelList()) {
        slot->setCurrentMainProfileName(page.profileName);
        slot->setCurrentMainProfilePath(page.profilePath);
        slot->setCurrentProfileName(page.profileName);
        slot->setCurrentProfilePath(page.profilePath);
    }
    QSignalSpy ready(&view, &OVDeviceDisplayWidget::sigPageReady);
    view.updateActionData(page, false);
    view.refreshDisplay();
    // A page not composed at once is finished on the pool, and its plugin
    // notices after it: a busy machine must not let them come late.
    const OVDevice *device = view.getCurrentDevice();
    // Waits only when the page was not ready at once and a device is open. Without an open device
    // no page is sent.
    if (ready.isEmpty() && device && device->isHidDeviceOpen())
        ready.wait(ViewKeypad::kWait);
}

bool stage(ViewKeypad &keypad, std::unique_ptr<OVDeviceDisplayWidget> &view, ProfileData &page,
           const QString &model)
{
    // Removing and remaking the data folder makes each stage start with no profiles.
    TestSupport::clearDataFolder();
    if (!TestSupport::makeDataFolders())
        return false;
    view = std::make_unique<OVDeviceDisplayWidget>(model, QString(), nullptr);
    view->initWidget(model, OVDeviceDisplayWidget::DisplayDirection0);
    if (!keypad.start(model) || !keypad.open(*view))
        return false;
    page = ViewPages::page(model, QJsonObject());
    if (page.profilePath.isEmpty())
        return false;
    show(*view, page);
    // Consumes the commands for the empty page, so the test sees only the ones it causes.
    keypad.settle(view->getCurrentDevice());
    return true;
}

OVActionCanvasLabel *slotAt(const OVDeviceDisplayWidget &view, const QString &position)
{
    for (OVActionCanvasLabel *slot : view.getActionCanvasLabelList()) {
        // Slots are matched by their coordinate string. The result is null when no slot matches.
        if (slot->getActionData().coordinates == position)
            return slot;
    }
    return nullptr;
}

} // namespace ViewPages
