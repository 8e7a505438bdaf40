/*
 * Builds the frame of the key-editing panel and switches it between the two hints and the editing
 * area. The constructor creates the children in a fixed order, lays them out last and starts on
 * the select-a-key hint. The shown key is whatever canvas label the icon label holds. showHint
 * detaches it, releases the web page and leaves the password panel, and then shows one hint.
 * Input-hook reports are routed to the capture slots, and eventFilter reveals the password while
 * the pointer is over the eye label.
 */
#include "propertypanel/ovpropertyinspectorwidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "actioneditors/fontstylewidget.h"
#include "ovlibrary/system/hook.h"
#include "OVCommon/src/language/languageutilities.h"
#include "OBSWebSocketPlugin/obspropertyinspector.h"
#include "widgets/ovactionlibrarystyle.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "propertypanel/ovactionpropertyinspectorlabel.h"
#include "core/ovcoreconfiguration.h"
#include "actioneditors/ovmultiactiondelaysconfigwidget.h"
#include "youtube/youtubepluginwidget.h"

namespace {

// The label is only created and parented here; buildLayout places it and showHint decides when it
// is visible.
QLabel *hintLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// The order matters: the header, icon and panels are parented to m_columnWidget, so it must exist
// first. buildLayout adds m_titleLayout and allPanels(), so it runs after they are built.
// showSelectActionTipsWidget uses the hints, the icon label and the content widget, so it comes
// last.
OVPropertyInspectorWidget::OVPropertyInspectorWidget(QWidget *parent)
    : QWidget(parent)
{
    applyEditionStyleSheet();
    connectHook();
    buildHints();
    m_contentWidget = new QWidget(this);
    m_columnWidget = new QWidget(m_contentWidget);
    m_columnWidget->setFixedWidth(500);
    buildHeader();
    buildIconLabel();
    buildTitleLine();
    buildPanels();
    buildSubInspectors();
    buildLayout();
    showSelectActionTipsWidget();
}

// Hotkey recording is released first, while the members it touches still exist and before
// QWidget's destructor deletes the children.
OVPropertyInspectorWidget::~OVPropertyInspectorWidget()
{
    releaseHotkeyRecording();
    m_fontStyleWidget->deleteLater();
    releasePropertyInspectorWebView();
}

void OVPropertyInspectorWidget::applyEditionStyleSheet()
{
    // The checkbox sheet is appended after the edition's sheet, which is chosen by the software
    // UUID.
    setStyleSheet(readEditionStyleSheet(QStringLiteral("PropertyInspectorWidget"),
                                        OVCoreConfiguration::getSoftwareUUID())
                  + readStyleSheet(QStringLiteral(":/qss/QCheckBox.qss")));
}

void OVPropertyInspectorWidget::connectHook()
{
    // Key codes go to the hotkey capture slots, and mouse presses and pointer coordinates go to
    // theirs.
    Hook *hook = Hook::instance();
    connect(hook, &Hook::sendKeyDownValue, this, &OVPropertyInspectorWidget::getKeyDownValue);
    connect(hook, &Hook::sendKeyUpValue, this, &OVPropertyInspectorWidget::getKeyUpValue);
    // A modifier's change counts as a key press.
    connect(hook, &Hook::sendFlagsValue, this,
            [this](int code) { getKeyDownValue(static_cast<unsigned int>(code)); });
    connect(hook, &Hook::sendMousePressValue, this,
            &OVPropertyInspectorWidget::getMousePressValue);
    connect(hook, &Hook::sendCurrentMouseCoordinate, this,
            &OVPropertyInspectorWidget::getCurrentMouseCoordinate);
}

void OVPropertyInspectorWidget::buildHints()
{
    // The second argument is the text used when the chosen language has none.
    m_selectActionTips
        = hintLabel(LanguageUtilities::translated("SelectActionTips", "选择要配置其操作的按键。"), this);
    m_addActionTips = hintLabel(
        LanguageUtilities::translated("AddActionTips", "从右侧拖一个操作，将其放入上方的空按键上。"), this);
}

void OVPropertyInspectorWidget::buildHeader()
{
    m_categoryLabel = new QLabel(m_columnWidget);
    m_categoryLabel->setFixedHeight(24);
    m_nameLabel = new QLabel(m_columnWidget);
    m_nameLabel->setFixedHeight(24);
    // The delays editor starts hidden; its changes reach onMultiActionDelaysChanged.
    m_delaysEditor = new OVMultiActionDelaysConfigWidget(m_columnWidget);
    connect(m_delaysEditor, &OVMultiActionDelaysConfigWidget::sigDelaysChanged, this,
            &OVPropertyInspectorWidget::onMultiActionDelaysChanged);
    m_delaysEditor->hide();
    m_deleteButton = new QPushButton(m_columnWidget);
    m_deleteButton->setObjectName(QStringLiteral("deleteActionButton"));
    m_deleteButton->setFixedHeight(24);
    m_deleteButton->setToolTip(LanguageUtilities::translated("DeleteActionToolTips", "删除当前操作"));
    m_deleteButton->setIcon(QIcon(QStringLiteral(":/images/delete.png")));
    connect(m_deleteButton, &QPushButton::clicked, this,
            &OVPropertyInspectorWidget::deleteCurrentAction);
    m_lineLabel = new QLabel(m_columnWidget);
    m_lineLabel->setObjectName(QStringLiteral("lineLabel"));
    // Matches the 500-pixel column width set in the constructor, so the rule spans the whole
    // column.
    m_lineLabel->setFixedSize(500, 1);
    m_lineLabel->setFocusPolicy(Qt::NoFocus);
}

void OVPropertyInspectorWidget::buildIconLabel()
{
    m_iconLabel = new OVActionPropertyInspectorLabel(m_columnWidget);
    // parentWidget() is the parent given to this constructor, because this runs inside it.
    m_iconLabel->setOrvaneWidget(parentWidget());
    m_iconLabel->setFixedSize(76, 76);
    m_iconLabel->setToolTip(
        LanguageUtilities::translated("ChangeActionIconToolTips", "鼠标右键点击可以更换图标"));
}

void OVPropertyInspectorWidget::buildSubInspectors()
{
    // The OBS inspector is parented to this widget and is not placed in any layout here. This
    // widget's private-plugin signals drive it, and its settings and state signals are re-emitted
    // as this widget's own.
    m_obsPropertyInspector = new OBSPropertyInspector(this);
    connect(this, &OVPropertyInspectorWidget::sigKeyDownForPrivatePluginAction,
            m_obsPropertyInspector, &OBSPropertyInspector::keyDown);
    connect(this, &OVPropertyInspectorWidget::sigKeyUpForPrivatePluginAction,
            m_obsPropertyInspector, &OBSPropertyInspector::keyUp);
    connect(this, &OVPropertyInspectorWidget::sigWillAppearForPrivatePluginAction,
            m_obsPropertyInspector, &OBSPropertyInspector::willAppear);
    connect(this, &OVPropertyInspectorWidget::sigWillDisappearForPrivatePluginAction,
            m_obsPropertyInspector, &OBSPropertyInspector::willDisappear);
    connect(m_obsPropertyInspector, &OBSPropertyInspector::sigSetSettings, this,
            &OVPropertyInspectorWidget::sigSetSettings);
    connect(m_obsPropertyInspector, &OBSPropertyInspector::sigSetState, this,
            &OVPropertyInspectorWidget::sigSetState);

    m_youtubePluginWidget = new YouTubePluginWidget(m_columnWidget);
    connect(m_youtubePluginWidget, &YouTubePluginWidget::chatMessageChanged, this,
            &OVPropertyInspectorWidget::youtubeChatMessageChanged);
    connect(m_youtubePluginWidget, &YouTubePluginWidget::viewersCountsChanged, this,
            &OVPropertyInspectorWidget::viewersCountsChanged);
    // Authorisation starts at construction, before any key is shown.
    m_youtubePluginWidget->doOAuth();

    buildNetworkPanel();
    // The web container has no margins and keeps its content at the top, so a plugin page starts
    // right under the title line.
    m_webContainer = new QWidget(m_columnWidget);
    m_webContainerLayout = new QVBoxLayout(m_webContainer);
    m_webContainerLayout->setContentsMargins(0, 0, 0, 0);
    m_webContainerLayout->setAlignment(Qt::AlignTop);
}

void OVPropertyInspectorWidget::buildLayout()
{
    // The two hints and the content area share one row; showHint leaves only one of them visible.
    auto *inspector = new QHBoxLayout(this);
    inspector->setContentsMargins(0, 0, 0, 0);
    inspector->addWidget(m_selectActionTips);
    inspector->addWidget(m_addActionTips);
    inspector->addWidget(m_contentWidget);

    // Equal stretches on both sides centre the fixed-width column in whatever width the panel
    // gets.
    auto *content = new QHBoxLayout(m_contentWidget);
    content->addStretch();
    content->addWidget(m_columnWidget);
    content->addStretch();

    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    header->addWidget(m_categoryLabel);
    // The category ends in a colon; an ASCII one needs room before the name.
    header->addSpacing(4);
    header->addWidget(m_nameLabel, 1);
    header->addWidget(m_delaysEditor);
    header->addWidget(m_deleteButton);

    auto *iconColumn = new QVBoxLayout;
    iconColumn->addSpacing(5);
    iconColumn->addWidget(m_iconLabel);
    iconColumn->addStretch();

    m_panelColumn = new QVBoxLayout;
    m_panelColumn->setContentsMargins(0, 5, 0, 5);
    m_panelColumn->addLayout(m_titleLayout);
    m_panelColumn->addSpacing(5);
    // Every panel is added once here; which of them is visible is decided elsewhere.
    for (QWidget *panel : allPanels())
        m_panelColumn->addWidget(panel);
    // The trailing stretch keeps the title line and panels at the top of the column.
    m_panelColumn->addStretch();

    auto *body = new QHBoxLayout;
    body->addLayout(iconColumn);
    body->addLayout(m_panelColumn);

    auto *column = new QVBoxLayout(m_columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(header);
    column->addWidget(m_lineLabel);
    column->addLayout(body);
}

void OVPropertyInspectorWidget::setOVDeviceProfileManageWidget(QWidget *panel)
{
    // Stored in a QPointer, so it reads as null once that widget is deleted.
    m_deviceProfileManageWidget = panel;
}

OVActionPropertyInspectorLabel *OVPropertyInspectorWidget::getActionPropertyInspectorLabel() const
{
    return m_iconLabel;
}

void OVPropertyInspectorWidget::closePluginInstallerWindows() {}

OVActionCanvasLabel *OVPropertyInspectorWidget::shownKey() const
{
    // Null after showHint, because it clears the icon label's key.
    return m_iconLabel->getActionCanvasLabel();
}

void OVPropertyInspectorWidget::showSelectActionTipsWidget()
{
    showHint(m_selectActionTips, false);
}

void OVPropertyInspectorWidget::showAddActionTipsWidget()
{
    showHint(m_addActionTips, true);
}

// For example, with the add hint the key's context is always cleared. With the select hint it is
// cleared only when the key shows its pressed style, which is reset first; otherwise the key keeps
// its context.
void OVPropertyInspectorWidget::showHint(QLabel *hint, bool clearContextAlways)
{
    if (OVActionCanvasLabel *key = shownKey()) {
        if (clearContextAlways) {
            key->setPropertyInspectorContext(QString());
        } else if (key->isOnClickStyles()) {
            key->changeToReleaseStyles();
            key->setPropertyInspectorContext(QString());
        }
    }
    // Both run before the icon label drops the key, so shownKey still returns it while they run.
    releasePropertyInspectorWebView();
    leavePasswordPanel();
    m_iconLabel->setActionCanvasLabel(nullptr);
    if (m_iconLabel->isOnClickStyles())
        m_iconLabel->changeToReleaseStyles();
    m_contentWidget->hide();
    (hint == m_selectActionTips ? m_addActionTips : m_selectActionTips)->hide();
    hint->show();
}

void OVPropertyInspectorWidget::updatePropertyInspectorActionCanvasLabelPixmap()
{
    // Only a pixmap change sent by the shown key is copied. Signals from other keys and direct
    // calls, where sender() is null, change nothing.
    OVActionCanvasLabel *key = shownKey();
    if (key && sender() == key)
        m_iconLabel->setPixmap(key->pixmap());
}

void OVPropertyInspectorWidget::deleteCurrentAction()
{
    // The panel only raises the key's own deletion signal; whatever is connected to the key
    // performs the deletion. With no key shown, nothing happens.
    if (OVActionCanvasLabel *key = shownKey())
        emit key->sigDeleteThisAction();
}

void OVPropertyInspectorWidget::mousePressEvent(QMouseEvent *event)
{
    // Any press on the panel's own area drops the icon label's pressed style before the default
    // handling runs.
    m_iconLabel->changeToReleaseStyles();
    QWidget::mousePressEvent(event);
}

bool OVPropertyInspectorWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The password is shown in clear only while the pointer is over the eye label. The event is
    // always passed on and never consumed.
    if (watched == m_passwordEye) {
        if (event->type() == QEvent::Enter)
            m_passwordEdit->setEchoMode(QLineEdit::Normal);
        else if (event->type() == QEvent::Leave)
            m_passwordEdit->setEchoMode(QLineEdit::Password);
    }
    return QWidget::eventFilter(watched, event);
}
