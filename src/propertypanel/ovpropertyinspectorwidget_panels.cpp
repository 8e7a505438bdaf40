// The native panels as containers in the panel column, and the loaders
// that showing a key calls. The panels' own editors fill the containers.
#include "propertypanel/ovpropertyinspectorwidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "ovlibrary/system/hook.h"
#include "OVCommon/src/language/languageutilities.h"
#include "OBSWebSocketPlugin/obspropertyinspector.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "youtube/youtubepluginwidget.h"

// Each panel starts hidden, with zero margins and a vertical layout for its rows.
// initAllActionsConfigWidgetDisplay hides them all again, and each loader shows its own.
QWidget *OVPropertyInspectorWidget::newPanel(const QString &objectName)
{
    auto *panel = new QWidget(m_columnWidget);
    panel->setObjectName(objectName);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    panel->hide();
    return panel;
}

// Order matters. buildTextOptions needs the m_textWidget from buildTextPanel, and
// buildPasswordOptions needs the m_passwordEdit and m_passwordWidget from buildPasswordPanel.
void OVPropertyInspectorWidget::buildPanels()
{
    buildIncludePanel();
    buildSelectPanels();
    buildWebSitePanel();
    buildHotkeyPanel();
    buildOpenPanel();
    buildTextPanel();
    buildTextOptions();
    buildPasswordPanel();
    buildPasswordOptions();
    buildMouseEventPanel();
    buildSoundboardPanel();
    buildTouchBarPanel();
    buildMultiActionDelayPanel();
}

void OVPropertyInspectorWidget::buildIncludePanel()
{
    m_includeWidget = newPanel(QStringLiteral("includePanel"));
    m_includeCountLabel = new QLabel(m_includeWidget);
    m_includeCountLabel->setObjectName(QStringLiteral("includeCountLabel"));
    m_includeCountLabel->setFixedHeight(24);
    m_dirButton = new QPushButton(m_includeWidget);
    m_dirButton->setObjectName(QStringLiteral("dirButton"));
    m_dirButton->setFixedSize(16, 16);
    m_dirButton->setIcon(QIcon(QStringLiteral(":/images/arrow_right_icon.png")));
    m_dirButton->setIconSize(QSize(12, 12));
    // The count label and the arrow button sit left in the row, and the stretch pushes the spare
    // space to the right.
    QHBoxLayout *row = addFieldRow(m_includeWidget, LanguageUtilities::translated("Include_", "内含："));
    row->addWidget(m_includeCountLabel);
    row->addWidget(m_dirButton);
    row->addStretch();
    connect(m_dirButton, &QPushButton::clicked, this, &OVPropertyInspectorWidget::showDirWidget);
}

void OVPropertyInspectorWidget::buildPasswordPanel()
{
    m_passwordWidget = newPanel(QStringLiteral("passwordPanel"));
    m_passwordFrame = new QFrame(m_passwordWidget);
    m_passwordFrame->setObjectName(QStringLiteral("passwordframe"));
    m_passwordEdit = new QLineEdit(m_passwordFrame);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEye = new QLabel(m_passwordFrame);
    m_passwordEye->setObjectName(QStringLiteral("passwordEye"));
    m_passwordEye->setFixedSize(24, 24);
    m_passwordEye->setPixmap(QPixmap(QStringLiteral(":/images/password_show.png")));
    // The eye label's events pass through this widget's eventFilter before the label gets them.
    m_passwordEye->installEventFilter(this);
    auto *row = new QHBoxLayout(m_passwordFrame);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_passwordEdit, 1);
    row->addWidget(m_passwordEye);
    addFieldRow(m_passwordWidget, LanguageUtilities::translated("Password_", "密码："))
        ->addWidget(m_passwordFrame, 1);
    // Below the box, in line with it; takes no room while hidden.
    m_passwordError = new QWidget(m_passwordWidget);
    m_passwordError->setObjectName(QStringLiteral("passwordError"));
    auto *errorRow = new QHBoxLayout(m_passwordError);
    errorRow->setContentsMargins(0, 0, 0, 0);
    auto *indent = new QWidget(m_passwordError);
    indent->setFixedWidth(80);
    m_passwordErrorText = new QLabel(m_passwordError);
    m_passwordErrorText->setObjectName(QStringLiteral("passwordErrorText"));
    m_passwordErrorText->setWordWrap(true);
    // The colour applies only to this label, so the refusal text stands out from the rest of the
    // panel.
    m_passwordErrorText->setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 110, 100); }"));
    errorRow->addWidget(indent);
    errorRow->addWidget(m_passwordErrorText, 1);
    m_passwordError->hide();
    m_passwordWidget->layout()->addWidget(m_passwordError);
}

QList<QWidget *> OVPropertyInspectorWidget::allPanels() const
{
    // Every panel must appear here, because initAllActionsConfigWidgetDisplay hides exactly this
    // list. A panel left out would stay visible when another key is shown.
    return {m_includeWidget,         m_sceneWidget,          m_pageWidget,
            m_brightnessWidget,      m_webSiteWidget,        m_hotkeyWidget,
            m_openWidget,            m_textWidget,           m_passwordWidget,
            m_mouseEventWidget,      m_soundboardWidget,     m_touchBarWidget,
            m_multiActionDelayWidget, m_obsPropertyInspector, m_youtubePluginWidget,
            m_networkWidget,         m_webContainer};
}

void OVPropertyInspectorWidget::initAllActionsConfigWidgetDisplay()
{
    // Shown in the panel column, whether or not the window is on screen.
    if (!m_mouseEventWidget->isHidden())
        Hook::instance()->disableMouseHook();
    m_selectActionTips->hide();
    m_addActionTips->hide();
    m_categoryLabel->setText(QString());
    m_nameLabel->setText(QString());
    // Runs before the panels are hidden, so the password writer stops targeting the key being
    // left.
    leavePasswordPanel();
    for (QWidget *panel : allPanels())
        panel->hide();
    releasePropertyInspectorWebView();
    m_contentWidget->show();
}

void OVPropertyInspectorWidget::loadIncludePanel(int count)
{
    // %1 takes the item count, for example 3 gives the count text with 3 in it.
    const QString text = LanguageUtilities::instance(nullptr)->getTranslation(
        QStringLiteral("ActionCount"), QStringLiteral("%1 个项目"), QString());
    m_includeCountLabel->setText(text.arg(count));
    m_includeWidget->show();
}

// A mouse key without an event or button gets both as 0, saved at once.
void OVPropertyInspectorWidget::loadMouseEventPanel(OVActionCanvasLabel *key)
{
    // One settings object serves both checks. If both indexes are negative, the second setSettings
    // carries both zeros.
    QJsonObject settings = key->getSettings();
    if (key->getMouseEventActionEventIndex() < 0) {
        settings.insert(QStringLiteral("mouseEventIndex"), 0);
        key->setSettings(settings);
    }
    if (key->getMouseEventActionButtonIndex() < 0) {
        settings.insert(QStringLiteral("mouseButtonIndex"), 0);
        key->setSettings(settings);
    }
    loadMouseEditor(key);
    m_mouseEventWidget->show();
    // Turned off again the next time any key is shown, before its panels are loaded.
    Hook::instance()->enableMouseHook();
}
