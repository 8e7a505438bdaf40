// A password leaves the keychain with the last stored record that names its
// ActionID, whichever way the record goes: its key deleted or replaced, its
// multi-action item deleted, its page, folder or profile deleted. Entries
// of other keys stay, and so do those whose ActionID another record still
// names: a page only on disk, a record only in the store's memory.
// Real parts: the profile store in the test's data folder, key slots and the
// multi-action list on its page, the keychain of the headless environment.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QStringList>
#include <QTest>

#include <memory>

#include "actioneditors/ovmultiactionlistwidget.h"
#include "keychainentry.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "keyslotfixture.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovcontroller.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "profiles/ovprofilemanager.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

using namespace KeySlotFixture;

namespace {

// Action UUIDs: the two password kinds store a secret under their ActionID, text and routine do
// not.
const QString kPassword = QStringLiteral("com.nevric.orvane.system.password");
const QString kHardwarePassword = QStringLiteral("com.nevric.orvane.hardware.system.password");
const QString kText = QStringLiteral("com.nevric.orvane.system.text");
const QString kRoutine = QStringLiteral("com.nevric.orvane.multiactions.routine");
const QString kOpenChild = QStringLiteral("com.nevric.orvane.profile.openchild");
// Scaled so sanitizer runs, which are slower, get the same margin.
constexpr int kWait = 5000 * TestSupport::kSanitizerSlowdown;
// A second key of the page, beside kLocation.
constexpr int kNeighbourLocation = 9;

// Named by records outside the page under test: one on a page that is only
// on disk, one held only in the store's memory.
const QString kOnDisk = QStringLiteral("shared-on-disk");
const QString kInMemory = QStringLiteral("shared-in-memory");
// ActionID of the second key's password.
const QString kNeighbour = QStringLiteral("neighbour");

// What the key at kLocation holds before it is removed.
enum class Content { PasswordKey, HardwarePasswordKey, Routine, FolderKey };
enum class Removal { DeleteKey, DeleteFirstItem, DropOver, PasteOver, DeletePage, DeleteProfile };

// Distinct per ActionID, so a read shows which entry survived.
QString secretOf(const QString &actionId)
{
    return QStringLiteral("s3cret of ") + actionId;
}

QJsonObject item(const QString &uuid, const QString &actionId)
{
    return QJsonObject{{"UUID", uuid}, {"ActionID", actionId}, {"Settings", QJsonObject()}};
}

// The first item is the one under test; the second has no password; the last two name kOnDisk and
// kInMemory, which other records also name.
ActionData routine(const QString &firstItem)
{
    ActionData action = pluginAction(kRoutine, QStringLiteral("routine-id"));
    action.Actions = QJsonArray{item(kPassword, firstItem), item(kText, "text-id"),
                                item(kHardwarePassword, kOnDisk), item(kPassword, kInMemory)};
    return action;
}

ActionData at(ActionData action, const QString &position)
{
    action.coordinates = position;
    return action;
}

// Records the action in the store for the profile; returns whether the store took it.
bool insert(const ProfileData &profile, const ActionData &action)
{
    return OVProfileManager::instance()->onInsertAction(profile.profileName, profile.profilePath,
                                                        action);
}

// What the action library puts on a drag.
std::unique_ptr<QMimeData> libraryPayload(const QJsonObject &action)
{
    auto payload = std::make_unique<QMimeData>();
    payload->setObjectName("ovAction");
    payload->setProperty("ovActionData", action);
    return payload;
}

// Both events are sent at once, so the result is known on return; the drop counts only if both are
// accepted.
bool dropOnto(OVActionCanvasLabel &slot, const QMimeData *payload)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&slot, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&slot, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

// Writes every entry, then waits until each answer has come; false on a timeout or on any failed
// write.
bool writeEntries(const QStringList &actionIds)
{
    int answered = 0;
    bool allStored = true;
    for (const QString &actionId : actionIds)
        OVController::instance(nullptr, nullptr)->writeKey(
            actionId, secretOf(actionId), nullptr, [&](bool ok, const QString &) {
                ++answered;
                allStored = allStored && ok;
            });
    return QTest::qWaitFor([&] { return answered == actionIds.size(); }, kWait) && allStored;
}

} // namespace

class TestPasswordSweeper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lastRecordTakesThePassword_data();
    void lastRecordTakesThePassword();

private:
    // The records outside the page under test that name kOnDisk and kInMemory.
    bool storeOtherProfile();
    // The page's key at kLocation; a folder key's child holds the passwords.
    ActionData contentOf(Content content);
    // Performs the removal on the key, or on the page or profile holding it.
    void remove(Removal removal, OVActionCanvasLabel &key, OVActionCanvasLabel &neighbour);

    Setup m_setup;
    // ActionIDs written to the keychain, removed again in cleanup so no entry carries into the
    // next row.
    QStringList m_entries;
};

void TestPasswordSweeper::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
}

void TestPasswordSweeper::init()
{
    QVERIFY(m_setup.begin());
    // Stops drop and paste from asking before they replace the key's action.
    Utilities::setShowQueryReplaceActionDialogFlag(false);
}

void TestPasswordSweeper::cleanup()
{
    for (const QString &actionId : std::as_const(m_entries))
        KeychainEntry::remove(actionId);
    m_entries.clear();
    OVPluginServer::release();
    m_setup.end();
}

bool TestPasswordSweeper::storeOtherProfile()
{
    OVProfileManager *store = OVProfileManager::instance();
    // Made for the same model as the page under test.
    const ProfileData other = store->createProfile(kModel, QString());
    const ProfileData page = store->createPageProfile(kModel, other.profileName);
    ActionData onDisk = at(pluginAction(kHardwarePassword, kOnDisk), "0,0");
    if (other.profileName.isEmpty() || page.profileName.isEmpty() || !insert(page, onDisk))
        return false;
    // Only the file names it now; the main profile only in memory.
    return store->removeTemporaryProfileData(page)
           && store->onUpdateActionTmpData(other.profileName, other.profilePath,
                                           at(pluginAction(kPassword, kInMemory), "0,0"));
}

ActionData TestPasswordSweeper::contentOf(Content content)
{
    switch (content) {
    case Content::PasswordKey:
        return pluginAction(kPassword, "gone");
    case Content::HardwarePasswordKey:
        return pluginAction(kHardwarePassword, "gone");
    case Content::Routine:
        return routine("gone");
    case Content::FolderKey:
        break;
    }
    // The child holds the routine at "1,1"; the key only points to it through ProfileUUID.
    const ProfileData child =
        OVProfileManager::instance()->createFolderActionProfile(kModel, m_setup.page.main.profileName);
    insert(child, at(routine("gone"), "1,1"));
    return pluginAction(kOpenChild, "folder-id", {{"ProfileUUID", child.profileName}});
}

void TestPasswordSweeper::remove(Removal removal, OVActionCanvasLabel &key,
                                 OVActionCanvasLabel &neighbour)
{
    OVProfileManager *store = OVProfileManager::instance();
    const Page &page = m_setup.page;
    switch (removal) {
    case Removal::DeleteKey:
        return key.deleteAction();
    case Removal::DeleteFirstItem: {
        OVMultiActionListWidget list;
        list.setMultiActionPointer(&key);
        // Item 0 is the password named "gone".
        return list.removeMultiActionItemData(0);
    }
    case Removal::DropOver: {
        // A text action, which holds no password, replaces the key.
        const auto payload = libraryPayload(QJsonObject{
            {"UUID", kText}, {"Name", "Text"}, {"States", QJsonArray{QJsonObject{{"Image", ""}}}}});
        QVERIFY(dropOnto(key, payload.get()));
        return;
    }
    case Removal::PasteOver:
        // The neighbour's action is pasted over the key, so "gone" loses its record and kNeighbour
        // stays, as the row expects.
        neighbour.copyAction();
        return key.pasteAction();
    case Removal::DeletePage:
        // Both keys sit on this page, so this row also expects kNeighbour to go.
        QVERIFY(store->deletePageProfile(page.page.profileName, page.main.profileName));
        return;
    case Removal::DeleteProfile:
        QVERIFY(store->deleteProfile(page.main.profileName));
        return;
    }
}

void TestPasswordSweeper::lastRecordTakesThePassword_data()
{
    QTest::addColumn<int>("content");
    QTest::addColumn<int>("removal");
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<QStringList>("kept");
    // Rows whose content names kOnDisk and kInMemory keep them, since the other profile still
    // names both.
    const QStringList shared{kOnDisk, kInMemory};
    const QStringList neighbourAndShared{kNeighbour, kOnDisk, kInMemory};
    const QStringList gone{"gone"};
    const QStringList goneWithNeighbour{"gone", kNeighbour};
    auto row = [](const char *name, Content content, Removal removal, const QStringList &gone,
                  const QStringList &kept) {
        QTest::newRow(name) << int(content) << int(removal) << gone << kept;
    };
    // A plain password key has no shared items, so only the neighbour's entry is written to be
    // kept.
    row("key deleted", Content::PasswordKey, Removal::DeleteKey, gone, {kNeighbour});
    row("multi-action key deleted", Content::Routine, Removal::DeleteKey, gone, neighbourAndShared);
    row("multi-action item deleted", Content::Routine, Removal::DeleteFirstItem, gone,
        neighbourAndShared);
    row("replaced by a dropped action", Content::PasswordKey, Removal::DropOver, gone, {kNeighbour});
    row("replaced by a paste", Content::HardwarePasswordKey, Removal::PasteOver, gone,
        {kNeighbour});
    row("folder key deleted", Content::FolderKey, Removal::DeleteKey, gone, neighbourAndShared);
    row("page deleted", Content::Routine, Removal::DeletePage, goneWithNeighbour, shared);
    row("page with a folder deleted", Content::FolderKey, Removal::DeletePage, goneWithNeighbour,
        shared);
    row("profile deleted", Content::FolderKey, Removal::DeleteProfile, goneWithNeighbour, shared);
}

void TestPasswordSweeper::lastRecordTakesThePassword()
{
    QFETCH(int, content);
    QFETCH(int, removal);
    QFETCH(QStringList, gone);
    QFETCH(QStringList, kept);
    // The other profile must exist first, or removing the page could take the shared entries with
    // it.
    QVERIFY(storeOtherProfile());
    auto key = m_setup.placedSlot();
    auto neighbour = m_setup.placedSlot(kNeighbourLocation);
    key->setActionData(contentOf(Content(content)));
    neighbour->setActionData(pluginAction(kPassword, kNeighbour));
    QVERIFY(insert(m_setup.page.page, key->getActionData()));
    QVERIFY(insert(m_setup.page.page, neighbour->getActionData()));
    // Only the entries a row checks are written.
    m_entries = gone + kept;
    QVERIFY(writeEntries(m_entries));

    remove(Removal(removal), *key, *neighbour);
    // A QVERIFY inside remove() returns only from that helper, so the failure is checked here.
    if (QTest::currentTestFailed())
        return;

    // Removal runs asynchronously, so each entry gets up to kWait to vanish.
    for (const QString &actionId : std::as_const(gone))
        QVERIFY2(QTest::qWaitFor([&] { return KeychainEntry::read(actionId).isEmpty(); }, kWait),
                 qPrintable(actionId + " is still in the keychain"));
    // The keychain runs its jobs in order: a read now comes after any
    // removal the same check started.
    for (const QString &actionId : std::as_const(kept))
        QCOMPARE(KeychainEntry::read(actionId), secretOf(actionId));
}

QTEST_MAIN(TestPasswordSweeper)
#include "tst_passwordsweeper.moc"
