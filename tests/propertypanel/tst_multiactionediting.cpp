// Editing a multi-action's items in the property inspector: a multi-action
// key on a page of the profile store, shown by a device view whose keypad
// is a headless virtual keypad; the editor page bound to the key and wired
// to the inspector as the main window wires them; rows picked with the
// mouse; what is stored is read from the page's manifest.
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <memory>

#include "keyslotfixture.h"
#include "OVCommon/src/language/languageutilities.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "propertypanel/ovactionpropertyinspectorlabel.h"
#include "core/ovcoreconfiguration.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "actioneditors/ovmultiactionconfigwidget.h"
#include "actioneditors/ovmultiactiondelaysconfigwidget.h"
#include "actioneditors/ovmultiactionlistwidget.h"
#include "profiles/ovprofilemanager.h"
#include "propertypanel/ovpropertyinspectorwidget.h"
#include "pagewrites.h"
#include "testsupport.h"
#include "viewkeypad.h"
#include "youtube/youtubepluginwidget.h"

namespace {

// The same key position and model as the key-slot fixture, so ViewPages finds the multi-action
// slot.
const QString kModel = QString::fromLatin1(KeySlotFixture::kModel);
const QString kPosition = QString::fromLatin1(KeySlotFixture::kPosition);
const QString kPrefix = QStringLiteral("com.nevric.orvane.");
const QString kRoutine = kPrefix + "multiactions.routine";
const QString kKeyId = QStringLiteral("6c1f4a8e-93b2-4d57-a0e1-2f7c9b3d5e10");
// Stands for the multi-action itself rather than an item; select() clicks empty space for it, and
// it is the index key and inspector report then.
constexpr int kSummary = -1;

// Row numbers in the order items() lists them; each test picks rows by these names.
enum Row { TextItem, DelayItem, WebSiteItem, PageItem, TouchBarItem, NestedItem, ViewersItem };

// An item gets a States entry only when a title is passed; the default null QString adds none, so
// such an item has no stored title.
QJsonObject item(const QString &name, const QJsonObject &settings, const QString &title = {})
{
    QJsonObject object{{"UUID", kPrefix + name},
                       {"ActionID", QStringLiteral("item-") + name},
                       {"Name", name},
                       {"Settings", settings}};
    if (!title.isNull())
        object.insert("States", QJsonArray{QJsonObject{{"Title", title}}});
    return object;
}

QJsonArray items()
{
    QJsonObject text = item("system.text", {{"pastedText", "hello"}}, "T0");
    // The only item with stored delays, 5 and 250; the others show the editor's defaults, 1 and
    // 100.
    text.insert("MultiActionDelays", QJsonObject{{"Delay1", 5}, {"Delay2", 250}});
    QJsonObject nested = item("multiactions.random", {});
    // A multi-action inside the multi-action, with two items of its own, so its own count (2)
    // differs from the outer one (7).
    nested.insert("Actions", QJsonArray{item("system.text", {}), item("system.text", {})});
    return {text,
            item("multiactions.delay", {}),
            item("system.website", {{"path", "example.org"}}),
            item("page.goto", {{"PageIndex", 2}}),
            item("touchbar.focusonsearch", {}),
            nested,
            item("youtube.viewers", {})};
}

// Whether a press on `label` is taken (a label that ignores it leaves it
// to its parent).
bool takesPresses(QWidget *label)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), label->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Starts unaccepted, so acceptance afterwards means the label itself handled the press instead
    // of leaving it to its parent.
    press.setAccepted(false);
    QCoreApplication::sendEvent(label, &press);
    return press.isAccepted();
}

} // namespace

class TestMultiActionEditing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editorRowsFollowTheKey();
    void selectingARow_data();
    void selectingARow();
    void itemPanelsDifferFromTheKeys();
    void indexWithoutAnItemSelectsNothing_data();
    void indexWithoutAnItemSelectsNothing();
    void delayField_data();
    void delayField();
    void delaysEditor_data();
    void delaysEditor();
    void selectingItemsWritesNoDelays();
    void itemTitleGoesToTheItemAndItsRow();
    void leavingShowsAndEditsTheKeyItself();
    void reenteringEditsTheMultiActionItself();

private:
    void select(int row);
    QJsonObject savedKey() const;
    // Key images the keypad received for the key since the last call.
    int keyImages() { return m_keypad.keyImages(m_view->getCurrentDevice(), m_key->getLocation()); }
    QJsonObject savedItem(int row) const;
    template <typename T> T *child(const QString &name = QString()) const
    {
        // Looks up by object name anywhere under the inspector; with no name, the first child of
        // that type.
        return m_inspector->findChild<T *>(name);
    }
    OVMultiActionListWidget *rows() const { return m_editor->findChild<OVMultiActionListWidget *>(); }
    QString rowTitle(int row) const
    {
        // Reads the title the list keeps for the row, which can differ from what is stored in the
        // page.
        return rows()->item(row)->data(OVMultiActionListWidget::TitleRole).toString();
    }

    ViewKeypad m_keypad;
    std::unique_ptr<OVDeviceDisplayWidget> m_view;
    std::unique_ptr<OVPropertyInspectorWidget> m_inspector;
    std::unique_ptr<OVMultiActionConfigWidget> m_editor;
    ProfileData m_page;
    OVActionCanvasLabel *m_key = nullptr;
};

void TestMultiActionEditing::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
}

// The main window's part: open the editor for the key and wire both.
void TestMultiActionEditing::init()
{
    ProfileData empty;
    // Starts from an empty page so the keypad and view are up before the multi-action page
    // replaces it.
    QVERIFY(ViewPages::stage(m_keypad, m_view, empty, kModel));
    QJsonObject multi = ViewPages::imageAction(kKeyId, Qt::green, kRoutine);
    multi.insert("Actions", items());
    // The multi-action holds the seven items and sits at kPosition, which savedKey() reads back.
    m_page = ViewPages::page(kModel, {{kPosition, multi}});
    ViewPages::show(*m_view, m_page);
    m_key = ViewPages::slotAt(*m_view, kPosition);
    QVERIFY(m_key);

    m_inspector = std::make_unique<OVPropertyInspectorWidget>(nullptr);
    m_editor = std::make_unique<OVMultiActionConfigWidget>(nullptr);
    OVPropertyInspectorWidget *inspector = m_inspector.get();
    OVMultiActionConfigWidget *editor = m_editor.get();
    // Item choice, delay editor visibility and item titles are wired both ways, as the main window
    // does, so the tests only act on one side.
    connect(editor, &OVMultiActionConfigWidget::sigMultiActionCurrentItemChanged, inspector,
            &OVPropertyInspectorWidget::onMultiActionCurrentItemChanged);
    connect(editor, &OVMultiActionConfigWidget::sigShowMultiActionDelaysConfigWidget, inspector,
            &OVPropertyInspectorWidget::onShowMultiActionDelaysConfigWidget);
    connect(editor, &OVMultiActionConfigWidget::sigHideMultiActionDelaysConfigWidget, inspector,
            &OVPropertyInspectorWidget::onHideMultiActionDelaysConfigWidget);
    connect(inspector, &OVPropertyInspectorWidget::sigMultiActionItemTitleChanged, editor,
            &OVMultiActionConfigWidget::setMultiActionTitle);
    connect(editor, &OVMultiActionConfigWidget::sigMultiActionConfigCompleted, inspector,
            [inspector, editor] {
                inspector->onHideMultiActionConfigWidget();
                editor->setMultiActionPointer(nullptr);
            });
    connect(m_key, &OVActionCanvasLabel::sigShowActionPropertyInspectorWidget, inspector,
            &OVPropertyInspectorWidget::showActionPropertyInspectorWidget);

    // The inspector first shows the key, then switches to multi-action editing, and only then is
    // the editor bound to the key and filled with rows.
    m_inspector->showActionPropertyInspectorWidget(m_key);
    m_inspector->onShowMultiActionConfigWidget();
    m_editor->setMultiActionPointer(m_key);
    // Shown with a real size so that row rectangles and the viewport below them are valid click
    // targets.
    m_editor->resize(800, 600);
    m_editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
}

void TestMultiActionEditing::cleanup()
{
    // The editor and inspector hold the key by pointer, so they go before the view that owns it.
    m_editor.reset();
    m_inspector.reset();
    m_view.reset();
    m_keypad.stop();
    OVProfileManager::release();
    TestSupport::clearDataFolder();
}

// A press on the row, or on the empty space below the rows for the
// multi-action itself.
void TestMultiActionEditing::select(int row)
{
    QListWidget *list = rows();
    // For kSummary the click lands 5 pixels above the viewport's bottom, which must be below the
    // last row.
    const QPoint at = row == kSummary
        ? QPoint(10, list->viewport()->height() - 5)
        : list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

QJsonObject TestMultiActionEditing::savedKey() const
{
    // The key's entry in the manifest on disk, so checks see what was saved, not what a widget
    // shows.
    return TestSupport::readManifest(m_page.profilePath)
        .value("Actions").toObject().value(kPosition).toObject();
}

QJsonObject TestMultiActionEditing::savedItem(int row) const
{
    // An index past the stored items gives an empty object, not an error.
    return savedKey().value("Actions").toArray().at(row).toObject();
}

void TestMultiActionEditing::editorRowsFollowTheKey()
{
    QListWidget *list = rows();
    QCOMPARE(list->count(), items().size());
    // The text item's stored title "T0" is shown in its row.
    QVERIFY(rowTitle(TextItem) == "T0");
    QVERIFY(!list->currentItem());

    m_editor->setMultiActionTitle("Renamed", TextItem);
    QCOMPARE(rowTitle(TextItem), QStringLiteral("Renamed"));
    // Row 99 does not exist; the call must leave the rows alone.
    m_editor->setMultiActionTitle("Nowhere", 99);

    QSignalSpy completed(m_editor.get(), &OVMultiActionConfigWidget::sigMultiActionConfigCompleted);
    QSignalSpy selected(m_editor.get(), &OVMultiActionConfigWidget::sigMultiActionCurrentItemChanged);
    m_editor->findChild<QPushButton *>("multiActionReturnButton")->click();
    QCOMPARE(completed.size(), 1);
    // Returning completes the editing without choosing an item; the wired handler unbinds the
    // editor and clears the list.
    QCOMPARE(selected.size(), 0);
    QCOMPARE(list->count(), 0);
}

void TestMultiActionEditing::selectingARow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("delay1");
    QTest::addColumn<int>("delay2");
    QTest::addColumn<bool>("styleButton");
    QTest::addColumn<QString>("title");
    // Delays 0: the delays editor is hidden.
    QTest::newRow("the multi-action") << kSummary << "includePanel" << 0 << 0 << true << "";
    QTest::newRow("item with delays") << int(TextItem) << "textPanel" << 5 << 250 << false << "T0";
    // No stored delays, so the editor shows its defaults, 1 and 100.
    QTest::newRow("item without delays") << int(WebSiteItem) << "webSitePanel" << 1 << 100 << false
                                         << "";
    // A delay item is edited in its own panel, with no delay editor beside it.
    QTest::newRow("delay item") << int(DelayItem) << "multiActionDelayPanel" << 0 << 0 << false
                                << "";
}

void TestMultiActionEditing::selectingARow()
{
    QFETCH(int, row);
    QFETCH(QString, panel);
    QFETCH(int, delay1);
    QFETCH(int, delay2);
    QFETCH(bool, styleButton);
    QFETCH(QString, title);
    // From another item, so that nothing shown is left over.
    select(TextItem);
    select(WebSiteItem);
    select(row);

    // Key and inspector both keep the index of the chosen row, kSummary (-1) for the multi-action.
    QCOMPARE(m_key->m_currentMultiActionItemIndex, row);
    QCOMPARE(m_inspector->m_currentMultiActionItemIndex, row);
    QVERIFY(!child<QWidget>(panel)->isHidden());
    auto *delays = child<OVMultiActionDelaysConfigWidget>();
    QCOMPARE(!delays->isHidden(), delay1 != 0);
    if (delay1 != 0) {
        QCOMPARE(delays->pressToRelease(), delay1);
        QCOMPARE(delays->betweenActions(), delay2);
    }
    QCOMPARE(!child<QPushButton>("titleStyleButton")->isHidden(), styleButton);
    // The image label takes presses only when the multi-action itself is chosen.
    QCOMPARE(takesPresses(m_inspector->getActionPropertyInspectorLabel()), row == kSummary);
    QVERIFY(child<QPushButton>("deleteActionButton")->isHidden());
    QVERIFY(child<QPushButton>("dirButton")->isHidden());
    QCOMPARE(child<QTextEdit>("titleEdit")->toPlainText(), title);
}

void TestMultiActionEditing::itemPanelsDifferFromTheKeys()
{
    select(kSummary);
    const auto countText = [this] { return child<QLabel>("includeCountLabel")->text(); };
    // Counts the seven outer items.
    QCOMPARE(countText(), QStringLiteral("7 Items"));

    // A nested multi-action's row shows the summary; shown as an item, it
    // counts its own items.
    select(NestedItem);
    QCOMPARE(countText(), QStringLiteral("7 Items"));
    m_inspector->showMultiActionItemConfigWidget(NestedItem, kPrefix + "multiactions.random");
    QVERIFY(!child<QWidget>("includePanel")->isHidden());
    QCOMPARE(countText(), QStringLiteral("2 Items"));

    // Navigation is no item's business: no page panel.
    select(PageItem);
    // The page item is selected, but its panel stays hidden.
    QVERIFY(child<QWidget>("pagePanel")->isHidden());

    select(TouchBarItem);
    QVERIFY(!child<QWidget>("touchBarPanel")->isHidden());

    select(ViewersItem);
    auto *youtube = child<YouTubePluginWidget>();
    QVERIFY(!youtube->isHidden());
    // The YouTube item opens the plugin widget on the viewer count page.
    QCOMPARE(youtube->shownPage(), YouTubePluginWidget::Page::ViewersCount);
}

void TestMultiActionEditing::indexWithoutAnItemSelectsNothing_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("uuid");
    // One past the last row, with an item's action.
    QTest::newRow("past the last item") << int(items().size()) << kPrefix + "system.text";
    QTest::newRow("-1 for an item") << -1 << kPrefix + "system.text";
    // A negative index with the multi-action's own action.
    QTest::newRow("far below") << -7 << kRoutine;
}

void TestMultiActionEditing::indexWithoutAnItemSelectsNothing()
{
    QFETCH(int, index);
    QFETCH(QString, uuid);
    select(DelayItem);
    const PageWrites writes(m_page.profilePath);
    QVERIFY(writes.mark());

    // Emitted directly, bypassing the list, with an index that has no row; the inspector must keep
    // what it shows and write nothing.
    emit m_editor->sigMultiActionCurrentItemChanged(index, uuid);
    QCOMPARE(m_key->m_currentMultiActionItemIndex, int(DelayItem));
    QCOMPARE(m_inspector->m_currentMultiActionItemIndex, int(DelayItem));
    QVERIFY(!child<QWidget>("multiActionDelayPanel")->isHidden());
    QVERIFY(!writes.saved());
}

void TestMultiActionEditing::delayField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::newRow("leading zeros") << "0012" << 12;
    QTest::newRow("cleared") << "" << 0;
    QTest::newRow("past the int range") << "99999999999" << 0;
    QTest::newRow("letters refused") << "7a" << 7;
}

// A delay item shown for the first time stores 1000 at once.
void TestMultiActionEditing::delayField()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    select(DelayItem);
    auto *field = child<QLineEdit>("multiActionDelayEdit");
    // The new item gets 1000 both in the field and on disk before any typing.
    QCOMPARE(field->text(), QStringLiteral("1000"));
    QCOMPARE(savedItem(DelayItem).value("Settings").toObject().value("delay").toInt(), 1000);

    // Selecting all first makes typing replace the 1000 instead of adding to it.
    field->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, typed);
    // The -1 default tells a missing "delay" from a stored 0.
    QCOMPARE(savedItem(DelayItem).value("Settings").toObject().value("delay").toInt(-1), stored);
    // The delay belongs to the item; the multi-action's own settings never get one.
    QCOMPARE(savedKey().value("Settings").toObject().contains("delay"), false);
}

void TestMultiActionEditing::delaysEditor_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("delay1");
    QTest::addColumn<int>("delay2");
    QTest::addColumn<QJsonObject>("saved");
    const QJsonObject none;
    // Setting the values already shown writes nothing.
    QTest::newRow("stored values") << int(TextItem) << 5 << 250 << none;
    QTest::newRow("defaults of an item without") << int(WebSiteItem) << 1 << 100 << none;
    // Changing one value stores both, the unchanged one included.
    QTest::newRow("first value") << int(TextItem) << 6 << 250
                                 << QJsonObject{{"Delay1", 6}, {"Delay2", 250}};
    QTest::newRow("second value, item without") << int(WebSiteItem) << 1 << 300
                                                << QJsonObject{{"Delay1", 1}, {"Delay2", 300}};
}

void TestMultiActionEditing::delaysEditor()
{
    QFETCH(int, row);
    QFETCH(int, delay1);
    QFETCH(int, delay2);
    QFETCH(QJsonObject, saved);
    select(row);
    const PageWrites writes(m_page.profilePath);
    QVERIFY(writes.mark());

    child<OVMultiActionDelaysConfigWidget>()->setMultiActionDelays(delay1, delay2);
    // Writes happen only when a value changed.
    QCOMPARE(writes.saved(), !saved.isEmpty());
    if (!saved.isEmpty())
        QCOMPARE(savedItem(row).value("MultiActionDelays").toObject(), saved);
}

// The editor shows each item's delays; showing them is no change of the item.
void TestMultiActionEditing::selectingItemsWritesNoDelays()
{
    select(TextItem);
    const PageWrites writes(m_page.profilePath);
    QVERIFY(writes.mark());
    select(WebSiteItem);
    select(TextItem);
    select(TouchBarItem);
    QVERIFY(!writes.saved());
}

void TestMultiActionEditing::itemTitleGoesToTheItemAndItsRow()
{
    select(TextItem);
    // Discards images sent while selecting, so the check below sees only what the title change
    // causes.
    keyImages();
    child<QTextEdit>("titleEdit")->setPlainText("Renamed");
    // The editor's row shows it; the key's own image is not sent again.
    QCOMPARE(rowTitle(TextItem), QStringLiteral("Renamed"));
    QCOMPARE(keyImages(), 0);
    QCOMPARE(savedItem(TextItem).value("States").toArray().first().toObject().value("Title"),
             QJsonValue("Renamed"));
    // The key's own title stays empty; only the item was renamed.
    QCOMPARE(savedKey().value("States").toArray().first().toObject().value("Title"),
             QJsonValue(""));
}

void TestMultiActionEditing::leavingShowsAndEditsTheKeyItself()
{
    select(TextItem);
    // Leaving the editor turns the inspector back to the key itself.
    m_editor->findChild<QPushButton *>("multiActionReturnButton")->click();

    QVERIFY(!m_inspector->m_multiActionConfigShown);
    // -1 is the same index kSummary stands for: no item chosen.
    QCOMPARE(m_key->m_currentMultiActionItemIndex, -1);
    QVERIFY(!child<QWidget>("includePanel")->isHidden());
    QVERIFY(child<QWidget>("textPanel")->isHidden());
    QVERIFY(child<OVMultiActionDelaysConfigWidget>()->isHidden());
    QVERIFY(!child<QPushButton>("deleteActionButton")->isHidden());
    QVERIFY(!child<QPushButton>("dirButton")->isHidden());
    QVERIFY(!child<QPushButton>("titleStyleButton")->isHidden());
    QVERIFY(takesPresses(m_inspector->getActionPropertyInspectorLabel()));

    // Drain earlier images so the count below is only the title edit's.
    keyImages();
    child<QTextEdit>("titleEdit")->setPlainText("Own");
    // Editing the key's own title sends its image once and stores the title on the key.
    QCOMPARE(keyImages(), 1);
    QCOMPARE(savedKey().value("States").toArray().first().toObject().value("Title"),
             QJsonValue("Own"));
    // The text item keeps its own title.
    QCOMPARE(savedItem(TextItem).value("States").toArray().first().toObject().value("Title"),
             QJsonValue("T0"));
}

// The item picked last time is no selection when the editor opens again:
// the title is the multi-action's own, its image is sent, no row changes.
void TestMultiActionEditing::reenteringEditsTheMultiActionItself()
{
    select(TextItem);
    m_editor->findChild<QPushButton *>("multiActionReturnButton")->click();
    // Reopens the editor the way init() does, without selecting a row.
    m_inspector->onShowMultiActionConfigWidget();
    m_editor->setMultiActionPointer(m_key);

    keyImages();
    child<QTextEdit>("titleEdit")->setPlainText("Own");
    QCOMPARE(keyImages(), 1);
    // The text row, picked before leaving, does not take the title.
    QVERIFY(rowTitle(TextItem) != "Own");
    QCOMPARE(savedKey().value("States").toArray().first().toObject().value("Title"),
             QJsonValue("Own"));
}

QTEST_MAIN(TestMultiActionEditing)
#include "tst_multiactionediting.moc"
