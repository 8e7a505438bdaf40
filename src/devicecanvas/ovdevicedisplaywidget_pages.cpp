// Pages and folders of the device view, and the plugin notices and profile
// strings of its slots.
#include "devicecanvas/ovdevicedisplaywidget.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <utility>

#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovpages.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "OVCommon/src/utilities.h"

namespace {


// The folder of the page or folder child `name` of the main profile at
// `mainPath` when the store holds it or it holds a manifest; empty, and
// logged, otherwise. Names come from manifests, so one that would leave the
// main profile's "profiles" folder counts as missing.
QString existingChildFolder(const QString &mainPath, const QString &name)
{
    // childFolderPath can return an empty path, which skips both checks below and falls through to
    // the log with a path built by hand from mainPath and name.
    const QString folder = OVProfileManager::childFolderPath(mainPath, name);
    // A page the store loaded is shown from memory, without asking the disk.
    if (!folder.isEmpty() && OVProfileManager::instance()->hasProfileData(name, folder))
        return folder;
    // A page the store has not loaded must exist on disk as a folder that also holds a
    // manifest.json; a bare folder without a manifest counts as missing.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()
        && QFileInfo::exists(folder + QDir::separator() + QStringLiteral("manifest.json")))
        return folder;
    // The log names the folder that was looked for. When childFolderPath gave none, the joined
    // path is logged with native separators, so mainPath "C:/p" and name "x" log as
    // C:\p\profiles\x on Windows.
    const QString shown = folder.isEmpty()
        ? QDir::toNativeSeparators(mainPath + QStringLiteral("/profiles/") + name)
        : folder;
    qCritical().noquote() << "Profile is not exists:" << shown;
    return QString();
}

} // namespace

// ---- Folders ----

void OVDeviceDisplayWidget::displayChildWidget(const ActionData &action)
{
    // m_folderMutex is taken by both folder entry and folder exit, so two folder actions cannot
    // interleave their changes to the shown profile.
    QMutexLocker locker(&m_folderMutex);
    // Only the open-child action goes on. Any other action is still logged and still shows the
    // action canvas, but leaves the page as it is.
    if (!beginChange(Q_FUNC_INFO, QStringLiteral("displayChildWidget"),
                     action.UUID == OVBuiltInActions::kOpenChild))
        return;
    const PageLoad load(this);

    // The child page is named by the action's ProfileUUID setting. If that setting is empty, there
    // is no main profile yet, or the folder is missing, the shown profile is kept, but the display
    // below is still refreshed.
    const QString child = action.Settings.value(QStringLiteral("ProfileUUID")).toString();
    const QString mainPath = m_pages->getCurrentMainProfilePath();
    if (!child.isEmpty() && !mainPath.isEmpty()) {
        const QString folder = existingChildFolder(mainPath, child);
        if (!folder.isEmpty())
            showKeptProfile(OVProfileManager::instance()->getProfileData(child, folder));
    }
    refreshUnlessModeKeypad();
}

void OVDeviceDisplayWidget::displayParentWidget(const ActionData &action)
{
    QMutexLocker locker(&m_folderMutex);
    // Only the back-to-parent action goes on; any other action stops after the log and the canvas
    // signal.
    if (!beginChange(Q_FUNC_INFO, QStringLiteral("displayParentWidget"),
                     action.UUID == OVBuiltInActions::kBackToParent))
        return;
    const PageLoad load(this);

    OVProfileManager *store = OVProfileManager::instance();
    // The store looks for the page that holds the folder now on show, inside the current main
    // profile's path.
    ProfileData data = store->getFolderProfileData(m_pages->getCurrentProfileName(),
                                                   m_pages->getCurrentMainProfilePath());
    if (data.profileName.isEmpty()) {
        // Without a shown profile every later edit of a key would be saved
        // nowhere; the main page is always there to return to.
        qWarning().noquote() << "No page holds the folder on show, back to the main page:"
                             << m_pages->getCurrentProfileName();
        // The fallback reads the main profile from its own path, so the store is sure to hold it.
        data = store->getProfileData(m_pages->getCurrentMainProfileName(),
                                     m_pages->getCurrentMainProfilePath());
    }
    showKeptProfile(data);
    refreshUnlessModeKeypad();
}

// ---- Pages ----

void OVDeviceDisplayWidget::gotoPreviousPage()
{
    // Each of the three navigation calls is dropped while m_pages is null.
    if (m_pages)
        m_pages->previousPage();
}

void OVDeviceDisplayWidget::gotoNextPage()
{
    if (m_pages)
        m_pages->nextPage();
}

void OVDeviceDisplayWidget::gotoPage(int page)
{
    if (m_pages)
        m_pages->gotoPage(page);
}

void OVDeviceDisplayWidget::onPageChanged(const QString &pageName)
{
    // The snapshot is declared before the locker, so it is destroyed after the lock is released
    // and lasts for the whole page change.
    const OVPluginManager::PresenceSnapshot pluginPresence;
    QMutexLocker locker(&m_pageMutex);
    // An empty page name stops here, after the log.
    if (!beginChange(Q_FUNC_INFO, QStringLiteral("onPageChanged"), !pageName.isEmpty()))
        return;
    const PageLoad load(this);

    const QString mainName = m_pages->getCurrentMainProfileName();
    const QString mainPath = m_pages->getCurrentMainProfilePath();
    OVProfileManager *store = OVProfileManager::instance();
    // The main page is read from the main profile's own path. Every other page is looked up as a
    // child folder under that path.
    if (pageName == mainName) {
        showKeptProfile(store->getProfileData(mainName, mainPath));
    } else if (const QString folder = existingChildFolder(mainPath, pageName);
               !folder.isEmpty()) {
        showKeptProfile(store->getProfileData(pageName, folder));
    } else {
        // A missing page leaves the slots empty and the shown profile as it was.
        updateActionData(QList<ActionData>(), true);
    }
    refreshUnlessModeKeypad();
}

void OVDeviceDisplayWidget::initPageWidget()
{
    if (!m_pages)
        return;
    QString name;
    QString path;
    // The saved main profile is used only when both its name and its path are set. Otherwise the
    // store's first profile for this model is used, or a new one is created for this serial
    // number, and the choice is saved for the next start.
    Utilities::getDeviceConfig(m_deviceModel, name, path);
    if (name.isEmpty() || path.isEmpty()) {
        OVProfileManager *store = OVProfileManager::instance();
        const QList<ProfileInformation> profiles = store->getProfileInformationList(m_deviceModel);
        if (profiles.isEmpty()) {
            const ProfileData created = store->createProfile(m_deviceModel, m_serialNumber);
            name = created.profileName;
            path = created.profilePath;
        } else {
            name = profiles.first().profileName;
            path = profiles.first().profilePath;
        }
        Utilities::saveDeviceConfig(m_deviceModel, name, path);
    }
    // The main profile is set before m_pages->initPageWidget and show, so the page widget starts
    // from it.
    m_pages->setCurrentMainProfileName(name);
    m_pages->setCurrentMainProfilePath(path);
    m_pages->initPageWidget();
    m_pages->show();
}

bool OVDeviceDisplayWidget::beginChange(const char *signature, const QString &logName,
                                        bool goesAhead)
{
    // The log line and both signals are emitted whatever goesAhead is. Only when the change goes
    // ahead and a page widget exists is a pressed key released and the old page's disappear
    // notices queued.
    qInfo() << signature;
    emit sigPrintLog(logName);
    emit sigShowActionCanvasWidget();
    if (!goesAhead || !m_pages)
        return false;
    resetActionCanvasLabelClickState();
    // The notices are queued rather than sent, so the old page's plugins hear that it is leaving
    // only when postNotices runs after the new page has gone out.
    queueDisappearNotices();
    return true;
}

void OVDeviceDisplayWidget::setShownProfile(const ProfileData &profile)
{
    // The page widget holds the shown profile. The slots copy it from there, so both always agree.
    m_pages->setCurrentProfileName(profile.profileName);
    m_pages->setCurrentProfilePath(profile.profilePath);
    updateProfileInfo(m_pages->getCurrentProfileName(), m_pages->getCurrentProfilePath(),
                      m_pages->getCurrentMainProfileName(), m_pages->getCurrentMainProfilePath());
}

void OVDeviceDisplayWidget::showKeptProfile(const ProfileData &profile)
{
    // An empty profile name still clears every slot, so a missing page never leaves the previous
    // page's keys on show.
    setShownProfile(profile);
    // The store has logged a profile it does not hold.
    updateActionData(profile.profileName.isEmpty()
                         ? QList<ActionData>()
                         : OVProfileManager::instance()->getActionDataList(profile.profileName,
                                                                           profile.profilePath),
                     true);
}

void OVDeviceDisplayWidget::refreshUnlessModeKeypad()
{
    // A mode keypad's page went out with updateActionData already.
    if (isModeKeypad(m_deviceModel))
        return;
    // The device data is cleared first, then refreshDisplay sends the newly loaded page.
    m_device->clearAllData();
    refreshDisplay();
}

void OVDeviceDisplayWidget::updateProfileInfo(const QString &profileName,
                                              const QString &profilePath,
                                              const QString &mainProfileName,
                                              const QString &mainProfilePath)
{
    // Every other slot follows the page on show and its main profile.
    for (OVActionCanvasLabel *slot : qAsConst(m_slots)) {
        // A "btn" slot keeps the button profile its layout gave it.
        if (slot->getController() == QLatin1String("btn"))
            continue;
        slot->setCurrentProfileName(profileName);
        slot->setCurrentProfilePath(profilePath);
        slot->setCurrentMainProfileName(mainProfileName);
        slot->setCurrentMainProfilePath(mainProfilePath);
    }
}

// ---- Plugin notices ----

bool OVDeviceDisplayWidget::takesPartInNotices(OVActionCanvasLabel *slot)
{
    // A slot takes part only while it has an action whose plugin has not been removed for the
    // slot's device.
    return slot->haveAction()
        && !OVPluginManager::isPluginRemoved(slot->getCurrentDeviceUUID(), slot->getActionUUID());
}

void OVDeviceDisplayWidget::willAppear(const QList<QString> &actionUuids)
{
    // What a page change still holds goes first, so each key's notices stay paired.
    sendNotices();
    for (OVActionCanvasLabel *slot : qAsConst(m_slots)) {
        // Only slots whose action is listed in actionUuids get willAppear, followed by a title
        // parameters notice.
        if (takesPartInNotices(slot) && actionUuids.contains(slot->getActionUUID())) {
            slot->willAppear();
            slot->titleParametersDidChange();
        }
    }
}

void OVDeviceDisplayWidget::willDisappear()
{
    // Notices still pending go out first, so this disappear cannot overtake an earlier appear.
    sendNotices();
    for (OVActionCanvasLabel *slot : qAsConst(m_slots)) {
        if (!takesPartInNotices(slot))
            continue;
        // Private plugin actions are told through the signal, and then the slot's own
        // willDisappear runs.
        emit slot->sigWillDisappearForPrivatePluginAction(slot->getActionUUID(),
                                                          slot->getContext());
        slot->willDisappear();
    }
}

void OVDeviceDisplayWidget::holdNotices(bool held)
{
    // While held, each slot hands its notices to m_notices instead of sending them. Passing an
    // empty callback lets the notices go out directly again.
    for (OVActionCanvasLabel *slot : qAsConst(m_slots)) {
        if (held)
            slot->holdNotices([this](OVActionCanvasLabel::Notice notice) {
                m_notices.append(std::move(notice));
            });
        else
            slot->holdNotices({});
    }
}

void OVDeviceDisplayWidget::queueDisappearNotices()
{
    // Each slot that takes part adds its disappear notice, in slot order, to m_notices until
    // sendNotices runs it.
    for (OVActionCanvasLabel *slot : qAsConst(m_slots)) {
        if (takesPartInNotices(slot))
            m_notices.append(slot->disappearNotice());
    }
}

// Queued, so the page leaves before a plugin hears of it; turns made before
// they go out add theirs behind, so every plugin still gets its pairs.
void OVDeviceDisplayWidget::postNotices()
{
    // At most one send is posted at a time. std::exchange sets m_noticesPosted and returns its old
    // value, so a call made before the posted send runs only adds to m_notices. An empty queue
    // posts nothing.
    if (m_notices.isEmpty() || std::exchange(m_noticesPosted, true))
        return;
    QMetaObject::invokeMethod(this, &OVDeviceDisplayWidget::sendNotices, Qt::QueuedConnection);
}

void OVDeviceDisplayWidget::sendNotices()
{
    // The flag is cleared first, so a notice that queues more notices can post another send.
    m_noticesPosted = false;
    // The list is swapped out before the notices run. Notices appended meanwhile wait for the next
    // send and do not change the list under the loop.
    const QList<std::function<void()>> notices = std::exchange(m_notices, {});
    for (const std::function<void()> &notice : notices)
        notice();
}

void OVDeviceDisplayWidget::privatePluginActionWillAppear()
{
    // Pending notices go first, so every queued disappear reaches its plugin before this appear.
    sendNotices();
    for (OVActionCanvasLabel *slot : qAsConst(m_slots)) {
        if (takesPartInNotices(slot))
            emit slot->sigWillAppearForPrivatePluginAction(slot->getActionUUID(),
                                                           slot->getContext(),
                                                           slot->getSettings());
    }
}

void OVDeviceDisplayWidget::propertyInspectorDidAppear(const QString &context)
{
    // A context that no slot with an action holds is ignored.
    if (OVActionCanvasLabel *slot = slotOfPropertyInspector(context))
        slot->propertyInspectorDidAppear();
}

void OVDeviceDisplayWidget::propertyInspectorDidDisappear(const QString &context)
{
    if (OVActionCanvasLabel *slot = slotOfPropertyInspector(context))
        slot->propertyInspectorDidDisappear();
}

OVActionCanvasLabel *OVDeviceDisplayWidget::slotOfPropertyInspector(const QString &context) const
{
    for (OVActionCanvasLabel *slot : m_slots) {
        // The first slot that has an action and a matching property inspector context is returned;
        // nullptr when none matches.
        if (slot->haveAction() && slot->getPropertyInspectorContext() == context)
            return slot;
    }
    return nullptr;
}
