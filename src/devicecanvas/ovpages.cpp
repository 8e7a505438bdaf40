/*
 * Builds and drives the keypad's page bar: six page buttons, each tagged with a page profile name
 * in its "PageID" property. A click sets the current page, emits sigPageChanged and saves the
 * choice into the main profile's page list. On the "L6202L" model it also builds a scene row of
 * CustomButtons filled from the scene source, shown six at a time by the arrow buttons and opened
 * or closed by a toggle. The scene row lives in file-scope state shared by every OVPages, and the
 * instance that built it owns the widgets. GetInstance returns the page bar constructed last.
 */
#include "devicecanvas/ovpages.h"

#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>

#include "ovlibrary/ui/custommessagebox.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/utilities.h"

namespace {

// Only a device whose current model equals this gets the scene form.
const QString kSceneModel = QStringLiteral("L6202L");
// How many scene buttons show at once; showSceneGroup pages through groups of this size.
constexpr int kScenesPerGroup = 6;
// Number of page buttons, each backed by its own page profile.
constexpr int kPageCount = 6;

const QString kPlainStyle = QStringLiteral(
    "QWidget { background-color: rgb(45, 45, 45); }QPushButton {  color: rgb(150, 150, 150); "
    "background-color: rgb(50, 50, 50); border: 1px solid rgb(71, 71, 71); border-radius: 5px "
    "5px 0px 0px;}QPushButton:hover { background-color: rgb(60, 60, 60); }QPushButton:focus { "
    "outline: none; }");
const QString kSceneStyle = QStringLiteral(
    "QWidget { background-color: rgb(45, 45, 45);border: none; }QPushButton {  color: white; "
    "background-color: rgb(50, 50, 50);outline: none;border: none;  border-radius: 5px 5px 0px "
    "0px;}QPushButton:hover { background-color: rgb(60, 60, 60); border: 1px solid "
    "#6699ff;}QPushButton:focus { outline: none;border: none; }");
// Base sheet for page buttons; kPageButtonStyle appends the look of the current one.
const QString kReleaseStyle = QStringLiteral(
    "QPushButton {  color: rgb(150, 150, 150); background-color: rgb(50, 50, 50); border: 1px "
    "solid rgb(71, 71, 71); border-radius: 5px 5px 0px 0px;}QPushButton:hover { "
    "background-color: rgb(60, 60, 60); }QPushButton:focus { outline: none; }");
// One sheet for every page button, the current one picked by a property:
// turning a page then re-matches two buttons instead of parsing new sheets.
const QString kPageButtonStyle =
    kReleaseStyle
    + QStringLiteral("QPushButton[current=\"true\"] { color: rgb(45, 45, 45); "
                     "background-color: rgb(200, 200, 200); }");
// Replaces a scene button's sheet to mark it selected; kSceneStyle restores the plain look.
const QString kCurrentSceneStyle = QStringLiteral("border: 1px solid #6699ff;");
// A 7px radius on a 15x15 button makes it nearly round.
const QString kRoundStyle = QStringLiteral("QPushButton {    border-radius: ") + QString::number(7)
                            + QStringLiteral("px;}");

// The scene row is shared by every page bar of the process; the page bar
// that built it owns its widgets.
QList<CustomButton *> vecbtn;
// The profile each scene button selects; entries leave with their buttons.
QHash<QPushButton *, ProfileInformation> profileButtonInformation2;
// The selected scene button, or null when none is selected.
QPushButton *currentClickedButton2 = nullptr;
// Row holding the scene buttons; while it is null, UpdateChangJing does nothing.
QHBoxLayout *pagesLayout2 = nullptr;
QPushButton *sepage2 = nullptr;
QPushButton *sepage = nullptr;
QPushButton *spacerBar = nullptr; // stands in for the scene row while it is closed
// The page bar that built the scene row; its destructor only drops the shared pointers, since the
// widgets die with it.
OVPages *sceneRowOwner = nullptr;
// Supplies the scenes; set through setSceneSource and shared by every page bar.
OVPages::SceneSource sceneSource;

// Empties the scene row and drops the selection; each button is hidden at once so the row looks
// empty before deletion.
void clearSceneButtons()
{
    for (CustomButton *button : std::as_const(vecbtn)) {
        button->hide();
        if (pagesLayout2)
            pagesLayout2->removeWidget(button);
        // Later: the button may be the sender of the call that got here.
        button->deleteLater();
    }
    vecbtn.clear();
    profileButtonInformation2.clear();
    currentClickedButton2 = nullptr;
}

} // namespace

// The page bar constructed last; only that same instance's destructor clears it.
OVPages *OVPages::ovpage = nullptr;

// ---- OVPages: construction ----

OVPages::OVPages(QWidget *parent) : QWidget(parent)
{
    // A later page bar replaces an earlier one as the instance.
    ovpage = this;
    // The form is chosen once, from the device current at construction.
    if (isSceneForm())
        buildSceneForm();
    else
        buildPlainForm();
}

OVPages::~OVPages()
{
    if (ovpage == this)
        ovpage = nullptr;
    // As parent, the owner deletes the scene widgets itself, so here the shared pointers are only
    // reset.
    if (sceneRowOwner == this) {
        vecbtn.clear();
        profileButtonInformation2.clear();
        currentClickedButton2 = nullptr;
        pagesLayout2 = nullptr;
        sepage2 = sepage = spacerBar = nullptr;
        sceneRowOwner = nullptr;
        return;
    }
    // Scene buttons another page bar rebuilt under this one die with it.
    for (int i = vecbtn.size() - 1; i >= 0; --i) {
        // Only buttons parented to this bar die with it; buttons of other bars stay listed.
        if (vecbtn.at(i)->parent() != this)
            continue;
        if (currentClickedButton2 == vecbtn.at(i))
            currentClickedButton2 = nullptr;
        profileButtonInformation2.remove(vecbtn.at(i));
        vecbtn.removeAt(i);
    }
}

OVPages *OVPages::GetInstance()
{
    return ovpage;
}

void OVPages::setSceneSource(SceneSource source)
{
    sceneSource = std::move(source);
}

bool OVPages::isSceneForm()
{
    return Utilities::getCurrentDevice() == kSceneModel;
}

// Adds six page buttons after a leading stretch, recording them in m_pageButtons in page order;
// initPageWidget gives them their "PageID" later.
QHBoxLayout *OVPages::buildPageRow(const QSize &buttonSize, const QString &buttonStyle)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    for (int i = 1; i <= kPageCount; ++i) {
        auto *button = new QPushButton(QString::number(i), this);
        button->setFixedSize(buttonSize);
        // With an empty style the button follows the bar's sheet until markCurrent sets
        // kPageButtonStyle.
        if (!buttonStyle.isEmpty())
            button->setStyleSheet(buttonStyle);
        connect(button, &QPushButton::clicked, this, &OVPages::onPageClicked);
        m_pageButtons.append(button);
        row->addWidget(button);
    }
    return row;
}

void OVPages::buildPlainForm()
{
    // The trailing stretch added below, with the leading one, centres the buttons.
    m_pageLayout = buildPageRow(QSize(32, 32), QString());
    m_pageLayout->setSpacing(10);
    m_pageLayout->addStretch();
    m_layout = new QVBoxLayout(this);
    m_layout->addLayout(m_pageLayout);
    m_layout->addSpacing(15);
    setStyleSheet(kPlainStyle);
}

void OVPages::buildSceneForm()
{
    sceneRowOwner = this;
    // Hidden at first; showandhideclick shows it in place of a closed scene row that has scenes.
    spacerBar = new QPushButton(this);
    spacerBar->setFixedHeight(18);
    spacerBar->setStyleSheet(QStringLiteral("background-color: #000000;border: none;"));
    spacerBar->hide();

    pagesLayout2 = new QHBoxLayout;
    pagesLayout2->setSpacing(1);
    auto *sceneRow = new QHBoxLayout;
    sceneRow->addLayout(pagesLayout2);
    sepage2 = new QPushButton(QStringLiteral("<"), this);
    sepage = new QPushButton(QStringLiteral(">"), this);
    for (QPushButton *arrow : {sepage2, sepage}) {
        arrow->setFixedSize(15, 15);
        arrow->setStyleSheet(kRoundStyle);
        sceneRow->addWidget(arrow);
    }
    connect(sepage2, &QPushButton::clicked, this, &OVPages::backWards);
    connect(sepage, &QPushButton::clicked, this, &OVPages::next);
    // Fills the scene row now, if a scene source is already set.
    UpdateChangJing();
    // Only the first group stays visible; with 14 scenes, buttons 6 to 13 are hidden.
    for (int i = kScenesPerGroup; i < vecbtn.size(); ++i)
        vecbtn.at(i)->hide();

    m_pageLayout = buildPageRow(QSize(32, 21), QStringLiteral("QPushButton{outline: none;border: none;}"));
    m_pageLayout->setSpacing(0);
    auto *add = new QPushButton(QStringLiteral("+"), this);
    add->setFixedSize(15, 15);
    add->setStyleSheet(QStringLiteral("QPushButton {    border-radius: ") + QString::number(7)
                       + QStringLiteral("px; background-color: #bbbab9; color: #000000;}"));
    connect(add, &QPushButton::clicked, this, &OVPages::addProfile);
    // Starts with the caption and up-arrow icon that showandhideclick uses for an open row.
    m_toggle = new QPushButton(QIcon(QStringLiteral(":/images/arrow_up_icon.png")),
                               QStringLiteral("设计场景"), this);
    m_toggle->setStyleSheet(QStringLiteral("background-color: #595756; border: none;"));
    connect(m_toggle, &QPushButton::clicked, this, &OVPages::showandhideclick);
    auto *remove = new QPushButton(QStringLiteral("-"), this);
    remove->setFixedSize(15, 15);
    remove->setStyleSheet(kRoundStyle);
    connect(remove, &QPushButton::clicked, this, &OVPages::delProfile);
    for (QPushButton *button : {add, m_toggle, remove})
        m_pageLayout->addWidget(button);
    m_pageLayout->addStretch();

    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(spacerBar);
    m_layout->addLayout(sceneRow);
    m_layout->addLayout(m_pageLayout);
    m_layout->addSpacing(15);
    setStyleSheet(kSceneStyle);
}

// ---- Page list ----

bool OVPages::resolveMainProfile(QString &name, QString &path)
{
    // Tries three sources in turn: the cached name and path, then the device config, then the
    // profile store. The store gives the device's first profile, or a new one when it has none.
    if (m_mainProfileName.isEmpty() || m_mainProfilePath.isEmpty())
        Utilities::getDeviceConfig(m_deviceUUID, m_mainProfileName, m_mainProfilePath);
    if (m_mainProfileName.isEmpty() || m_mainProfilePath.isEmpty()) {
        OVProfileManager *store = OVProfileManager::instance();
        const QList<ProfileInformation> profiles = store->getProfileInformationList(m_deviceUUID);
        if (profiles.isEmpty()) {
            const ProfileData created = store->createProfile(m_deviceUUID, m_serialNumber);
            m_mainProfileName = created.profileName;
            m_mainProfilePath = created.profilePath;
        } else {
            m_mainProfileName = profiles.first().profileName;
            m_mainProfilePath = profiles.first().profilePath;
        }
        // Saving back means the next resolution stops at the device config.
        if (!m_mainProfileName.isEmpty())
            Utilities::saveDeviceConfig(m_deviceUUID, m_mainProfileName, m_mainProfilePath);
    }
    name = m_mainProfileName;
    path = m_mainProfilePath;
    // False when no step yields both a name and a path; getPages then returns an empty object and
    // updatePages saves nothing.
    return !name.isEmpty() && !path.isEmpty();
}

QJsonObject OVPages::getPages()
{
    QString name;
    QString path;
    if (!resolveMainProfile(name, path))
        return QJsonObject();
    return OVProfileManager::getProfilePages(name, path);
}

void OVPages::updatePages(const QJsonObject &pages)
{
    QString name;
    QString path;
    if (resolveMainProfile(name, path))
        OVProfileManager::saveProfilePages(pages, name, path);
}

void OVPages::initPageWidget()
{
    QJsonObject pages = getPages();
    QJsonArray list = pages.value(QStringLiteral("Pages")).toArray();
    bool created = false;
    // An empty list starts with the main profile as page one and as the current page.
    if (list.isEmpty()) {
        m_currentPage = m_mainProfileName;
        pages[QStringLiteral("Current")] = m_currentPage;
        list.append(m_mainProfileName);
        created = true;
    } else {
        // The saved current page is not checked against the list; currentPageIndex gives -1 if no
        // button carries it.
        m_currentPage = pages.value(QStringLiteral("Current")).toString();
    }
    for (int i = 0; i < m_pageButtons.size(); ++i) {
        // Missing entries get new page profiles: a saved list of 2 gains 4 more for six buttons.
        if (i >= list.size()) {
            const ProfileData page = OVProfileManager::instance()->createPageProfile(
                m_deviceUUID, m_mainProfileName);
            list.append(page.profileName);
            created = true;
        }
        m_pageButtons.at(i)->setProperty("PageID", list.at(i).toString());
    }
    // Only a list that changed is written back.
    if (created) {
        pages[QStringLiteral("Pages")] = list;
        updatePages(pages);
    }
    changedCurrentPageButtonStyle();
    // Emitted even when nothing changed, so the keypad loads the page at startup.
    emit sigPageChanged(m_currentPage);
}

void OVPages::onPageClicked()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const QString page = button->property("PageID").toString();
    // Clicking the current page does nothing, so clickPage on it sends no signal either.
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    // The keypad first; the page bar's look and the saved page can follow.
    emit sigPageChanged(page);
    changedCurrentPageButtonStyle();
    // The saved pages are read again so that only "Current" changes in what is written back.
    QJsonObject pages = getPages();
    pages[QStringLiteral("Current")] = page;
    updatePages(pages);
}

void OVPages::changedCurrentPageButtonStyle()
{
    for (QPushButton *button : std::as_const(m_pageButtons)) {
        if (button->property("PageID").toString() == m_currentPage)
            setClickStyle(button);
        else
            setReleaseStyle(button);
    }
}

void OVPages::setClickStyle(QPushButton *button)
{
    markCurrent(button, true);
}

void OVPages::setReleaseStyle(QPushButton *button)
{
    markCurrent(button, false);
}

// Only a button whose mark changes is polished again: a page turn pays for
// two buttons.
void OVPages::markCurrent(QPushButton *button, bool current)
{
    if (!button)
        return;
    // A button without the shared sheet gets the property and the sheet together; setting a sheet
    // restyles it, so no repolish is needed then.
    const bool sheetSet = button->styleSheet() == kPageButtonStyle;
    if (sheetSet && button->property("current").toBool() == current)
        return;
    button->setProperty("current", current);
    if (!sheetSet) {
        button->setStyleSheet(kPageButtonStyle);
        return;
    }
    // A changed dynamic property does not restyle a widget by itself; unpolish and polish make the
    // [current="true"] selector match again.
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

// ---- Page navigation ----

int OVPages::currentPageIndex() const
{
    for (int i = 0; i < m_pageButtons.size(); ++i) {
        if (m_pageButtons.at(i)->property("PageID").toString() == m_currentPage)
            return i;
    }
    // -1 when no button's "PageID" equals the current page.
    return -1;
}

void OVPages::clickPage(int index)
{
    if (index >= 0 && index < m_pageButtons.size())
        m_pageButtons.at(index)->click();
}

void OVPages::previousPage()
{
    const int i = currentPageIndex();
    // Wraps: from the first page it goes to the last.
    if (i >= 0)
        clickPage(i == 0 ? m_pageButtons.size() - 1 : i - 1);
}

void OVPages::nextPage()
{
    const int i = currentPageIndex();
    // Wraps: from the last page it goes to the first.
    if (i >= 0)
        clickPage(i == m_pageButtons.size() - 1 ? 0 : i + 1);
}

void OVPages::gotoPage(int number)
{
    // Numbers are 1-based: 1 clicks the first button, while 0 or 7 does nothing.
    clickPage(number - 1);
}

void OVPages::moveleftevent()
{
    const int i = currentPageIndex();
    // Stops at the first page instead of wrapping.
    if (i > 0)
        clickPage(i - 1);
}

void OVPages::moverightevent()
{
    const int i = currentPageIndex();
    // On the last page, i + 1 equals the button count and clickPage ignores it.
    if (i >= 0)
        clickPage(i + 1);
}

// ---- Scene row ----

QList<CustomButton *> OVPages::sceneButtons()
{
    // Returns the shared list by value.
    return vecbtn;
}

QPushButton *OVPages::currentSceneButton()
{
    return currentClickedButton2;
}

void OVPages::UpdateChangJing()
{
    if (!pagesLayout2 || !sceneSource)
        return;
    const std::optional<QList<OVSceneEntry>> scenes = sceneSource();
    // An empty optional means the source has no answer, and the current buttons stay.
    if (!scenes)
        return;
    clearSceneButtons();
    const QString current = OVProfileManager::instance()->getCurrentMainOVProfileName();
    // Stops at the first scene with an empty name; entries after it get no button.
    for (int row = 0; row < scenes->size() && !scenes->at(row).name.isEmpty(); ++row) {
        const OVSceneEntry &scene = scenes->at(row);
        auto *button = new CustomButton(scene.name, this);
        button->setStyleSheet(kSceneStyle);
        button->installEventFilter(this);
        vecbtn.append(button);
        pagesLayout2->addWidget(button);
        button->m_item = scene.item;
        profileButtonInformation2.insert(button, scene.information);
        // The scene whose profile is the current main profile starts selected.
        if (scene.information.profileName == current) {
            currentClickedButton2 = button;
            button->setStyleSheet(kCurrentSceneStyle);
        }
        connect(button, &QPushButton::clicked, this, &OVPages::onClickProfileItem);
        connect(button, &CustomButton::sigRenamed, this, &OVPages::sigRenameScene);
    }
}

void OVPages::onClickProfileItem(bool)
{
    auto *button = qobject_cast<QPushButton *>(sender());
    // Reclicking the selected scene emits nothing.
    if (!button || button == currentClickedButton2)
        return;
    if (currentClickedButton2)
        currentClickedButton2->setStyleSheet(kSceneStyle);
    currentClickedButton2 = button;
    button->setStyleSheet(kCurrentSceneStyle);
    emit sigSelectScene(profileButtonInformation2.value(button));
}

void OVPages::moveupevent()
{
    // With nothing selected, indexOf gives -1 and nothing is clicked.
    const int i = vecbtn.indexOf(static_cast<CustomButton *>(currentClickedButton2));
    if (currentClickedButton2 && i > 0)
        vecbtn.at(i - 1)->click();
}

void OVPages::movedownevent()
{
    const int i = vecbtn.indexOf(static_cast<CustomButton *>(currentClickedButton2));
    if (currentClickedButton2 && i >= 0 && i + 1 < vecbtn.size())
        vecbtn.at(i + 1)->click();
}

void OVPages::showSceneGroup(int step)
{
    // Rounds up: 14 scenes make 3 groups.
    const int groups = (vecbtn.size() + kScenesPerGroup - 1) / kScenesPerGroup;
    if (groups == 0)
        return;
    // The double modulo keeps the group non-negative: from group 0 with step -1 and 3 groups, (-1
    // % 3 + 3) % 3 is 2, the last group.
    m_sceneGroup = ((m_sceneGroup + step) % groups + groups) % groups;
    for (CustomButton *button : std::as_const(vecbtn))
        button->hide();
    const int first = kScenesPerGroup * m_sceneGroup;
    // The last group may be short: group 2 of 14 scenes shows buttons 12 and 13.
    const int end = qMin(first + kScenesPerGroup, int(vecbtn.size()));
    for (int i = first; i < end; ++i)
        vecbtn.at(i)->show();
}

void OVPages::next()
{
    showSceneGroup(1);
}

void OVPages::backWards()
{
    showSceneGroup(-1);
}

void OVPages::showandhideclick()
{
    const bool open = !m_sceneRowOpen;
    for (CustomButton *button : std::as_const(vecbtn))
        button->setVisible(open);
    // With no scene buttons only the state flips; the spacer, caption and arrows stay as they are.
    if (!vecbtn.isEmpty()) {
        if (spacerBar)
            spacerBar->setVisible(!open);
        if (m_toggle) {
            m_toggle->setText(open ? QStringLiteral("设计场景") : QStringLiteral("默认场景"));
            m_toggle->setIcon(QIcon(open ? QStringLiteral(":/images/arrow_up_icon.png")
                                         : QStringLiteral(":/images/arrow_right_icon.png")));
        }
        if (sepage2)
            sepage2->setVisible(open);
        if (sepage)
            sepage->setVisible(open);
    }
    m_sceneRowOpen = open;
}

void OVPages::addProfile()
{
    // Adding and removing act only while the scene row is open.
    if (!m_sceneRowOpen)
        return;
    emit sigCreateScene();
    // Rebuilds after the signal, so a scene that directly connected receivers create appears.
    UpdateChangJing();
}

void OVPages::delProfile()
{
    if (!m_sceneRowOpen)
        return;
    if (!currentClickedButton2) {
        CustomMessageBox::showInformation(nullptr, this, QStringLiteral("提示对话框"),
                                          QStringLiteral("请先选择一个场景"));
        return;
    }
    const ProfileInformation information = profileButtonInformation2.value(currentClickedButton2);
    emit sigRemoveScene(information);
    // Every button whose text equals the removed scene's name goes, duplicates included.
    for (int i = vecbtn.size() - 1; i >= 0; --i) {
        CustomButton *button = vecbtn.at(i);
        if (button->text() != information.name)
            continue;
        profileButtonInformation2.remove(button);
        vecbtn.removeAt(i);
        button->deleteLater();
    }
    currentClickedButton2 = nullptr;
    // The rebuild lists whatever the scene source still reports.
    UpdateChangJing();
}

// ---- Painting and events ----

void OVPages::paintEvent(QPaintEvent *event)
{
    // Scene form only: a dark band from y 30 to 60 runs across the width, then a rounded panel and
    // the page caption are placed from x0. For a width of 893, x0 is 100 and the panel starts at x
    // 200, 450 wide.
    if (isSceneForm()) {
        QPainter painter(this);
        painter.fillRect(QRect(0, 30, 99999, 30), QColor(QStringLiteral("#161616")));
        painter.setRenderHint(QPainter::Antialiasing);
        const int x0 = (width() - 1 - 692) / 2;
        painter.setPen(QPen(QColor(QStringLiteral("#595756")), 2));
        painter.setBrush(QColor(QStringLiteral("#595756")));
        painter.drawRoundedRect(QRect(x0 + 100, 30, 450, 28), 5, 5);
        QFont font(QStringLiteral("黑体"));
        font.setPixelSize(16);
        painter.setFont(font);
        painter.setPen(QColor(QStringLiteral("#000000")));
        painter.drawText(QRect(x0 + 150, 35, 100, 100), QStringLiteral("页码: "));
    }
    QWidget::paintEvent(event);
}

bool OVPages::eventFilter(QObject *object, QEvent *event)
{
    // Passes every event on; scene buttons install this filter, but nothing is intercepted.
    return QWidget::eventFilter(object, event);
}
