// The scene, page, brightness, text and network panels: their widgets,
// the loading of a shown key and the slots that write a user's change.
#include "propertypanel/ovpropertyinspectorwidget.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTextEdit>

#include "OVCommon/src/language/languageutilities.h"
#include "actioneditors/ovtextedit.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "profiles/ovprofilemanager.h"
#include "propertypanel/ovactionpropertyinspectorlabel.h"
#include "widgets/ovbaseselectbutton.h"

namespace {

// Compared with the stored profile identifier. The same text with ".ovProfile" appended is the
// selector value for index 0.
const QString kPreviousScene = QStringLiteral("PreviousScene");

// One row of `panel`: a field label and `field`.
void addRow(QWidget *panel, const QString &label, QWidget *field)
{
    OVPropertyInspectorWidget::addFieldRow(panel, label)->addWidget(field, 1);
}

QLabel *addCounter(QWidget *panel, int limit)
{
    // The limit is fixed into the counter text when the panel is built. setCounter rewrites that
    // text with the current length.
    auto *counter = new QLabel(QStringLiteral("0 / %1").arg(limit), panel);
    counter->setFixedSize(80, 15);
    counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counter->setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(counter);
    static_cast<QBoxLayout *>(panel->layout())->addLayout(row);
    return counter;
}

void setCounter(QLabel *counter, int length, int limit)
{
    counter->setText(QStringLiteral("%1 / %2").arg(length).arg(limit));
}

} // namespace

// The field label has a fixed 80 by 24 size and is right-aligned, so the fields of all panels line
// up. The caller adds the field to the returned row.
QHBoxLayout *OVPropertyInspectorWidget::addFieldRow(QWidget *panel, const QString &label)
{
    auto *field = new QLabel(label, panel);
    field->setFixedSize(80, 24);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *row = new QHBoxLayout;
    row->addWidget(field);
    static_cast<QBoxLayout *>(panel->layout())->addLayout(row);
    return row;
}

void OVPropertyInspectorWidget::writeSetting(OVActionCanvasLabel *key, const QString &name,
                                             const QJsonValue &value)
{
    QJsonObject settings = key->getSettings();
    // An unchanged value is not written. An absent key reads as undefined, which equals no real
    // value, so the first write always goes through.
    if (settings.value(name) == value)
        return;
    settings.insert(name, value);
    key->setSettings(settings);
}

void OVPropertyInspectorWidget::buildSelectPanels()
{
    m_sceneWidget = newPanel(QStringLiteral("scenePanel"));
    m_sceneSelect = new OVBaseSelectButton(m_sceneWidget);
    m_sceneSelect->setObjectName(QStringLiteral("sceneSelect"));
    addRow(m_sceneWidget, LanguageUtilities::translated("Scene_", "场景："), m_sceneSelect);
    connect(m_sceneSelect, &OVBaseSelectButton::sigIndexChanged, this,
            &OVPropertyInspectorWidget::onSwitchProfileItemChanged);

    m_pageWidget = newPanel(QStringLiteral("pagePanel"));
    m_pageSelect = new OVBaseSelectButton(m_pageWidget);
    m_pageSelect->setObjectName(QStringLiteral("pageSelect"));
    // Six pages, numbered 1 to 6. The item index is the page number minus one.
    for (int page = 1; page <= 6; ++page)
        m_pageSelect->addItem(QString::number(page));
    m_pageSelect->setDefaultItem(0);
    addRow(m_pageWidget, LanguageUtilities::translated("Page_", "页码："), m_pageSelect);
    connect(m_pageSelect, &OVBaseSelectButton::sigIndexChanged, this,
            &OVPropertyInspectorWidget::onPageIndexChanged);

    m_brightnessWidget = newPanel(QStringLiteral("brightnessPanel"));
    m_brightnessSelect = new OVBaseSelectButton(m_brightnessWidget);
    m_brightnessSelect->setObjectName(QStringLiteral("brightnessSelect"));
    m_brightnessSelect->addItem(LanguageUtilities::translated("Brighten", "变亮"));
    m_brightnessSelect->addItem(LanguageUtilities::translated("Darken", "变暗"));
    m_brightnessSelect->setDefaultItem(0);
    addRow(m_brightnessWidget, LanguageUtilities::translated("Operation_", "操作："), m_brightnessSelect);
    connect(m_brightnessSelect, &OVBaseSelectButton::sigIndexChanged, this,
            &OVPropertyInspectorWidget::onDeviceBrightnessActionChanged);
}

void OVPropertyInspectorWidget::buildTextPanel()
{
    m_textWidget = newPanel(QStringLiteral("textPanel"));
    m_textBox = new QTextEdit(m_textWidget);
    m_textBox->setObjectName(QStringLiteral("textBox"));
    m_textBox->setPlaceholderText(LanguageUtilities::translated("TextPlaceholderText", "在此处添加文本。"));
    m_textBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    addRow(m_textWidget, LanguageUtilities::translated("Text_", "文本："), m_textBox);
    // The counter row is placed below the text row.
    m_textCounter = addCounter(m_textWidget, m_textLengthLimit);
    connect(m_textBox, &QTextEdit::textChanged, this,
            &OVPropertyInspectorWidget::textEditContentChanged);
}

void OVPropertyInspectorWidget::buildNetworkPanel()
{
    m_networkWidget = newPanel(QStringLiteral("networkPanel"));
    m_networkWidget->layout()->setAlignment(Qt::AlignTop);
    m_ipEdit = new QLineEdit(m_networkWidget);
    m_ipEdit->setObjectName(QStringLiteral("ipEdit"));
    m_ipEdit->setPlaceholderText(LanguageUtilities::translated("IPPlaceholderText", "请输入IP"));
    m_ipEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    // QRegularExpressionValidator accepts text that could still become a full address.
    // networkIPChanged stores such partial text as typed.
    m_ipEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(
            "\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}"
            "(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b")),
        m_ipEdit));
    addRow(m_networkWidget, LanguageUtilities::translated("IPAddress_", "IP地址："), m_ipEdit);

    // A port is 1 to 65535; a partial number is refused as soon as it can
    // no longer become one.
    m_portEdit = new QLineEdit(m_networkWidget);
    m_portEdit->setObjectName(QStringLiteral("portEdit"));
    m_portEdit->setPlaceholderText(LanguageUtilities::translated("PortPlaceholderText", "请输入端口号"));
    m_portEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_portEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}"
                                          "|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5]")),
        m_portEdit));
    addRow(m_networkWidget, LanguageUtilities::translated("Port_", "端口号："), m_portEdit);

    m_dataBox = new OVTextEdit(m_networkWidget);
    m_dataBox->setObjectName(QStringLiteral("dataBox"));
    m_dataBox->setPlaceholderText(
        LanguageUtilities::translated("DataPlaceholderText", "请输入需要发送的数据"));
    m_dataBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Input methods are switched off on the data box, as on the address and port fields.
    m_dataBox->setAttribute(Qt::WA_InputMethodEnabled, false);
    addRow(m_networkWidget, LanguageUtilities::translated("Data_", "数据："), m_dataBox);
    m_dataCounter = addCounter(m_networkWidget, m_networkDataLengthLimit);

    // The line edits use textEdited, which fires only on user edits. The text boxes use
    // textChanged, which is why the loaders block signals only on the boxes.
    connect(m_ipEdit, &QLineEdit::textEdited, this, &OVPropertyInspectorWidget::networkIPChanged);
    connect(m_portEdit, &QLineEdit::textEdited, this,
            &OVPropertyInspectorWidget::networkPortChanged);
    connect(m_dataBox, &QTextEdit::textChanged, this,
            &OVPropertyInspectorWidget::networkPacketChanged);
}

// Index 0 the previous scene, 1 the next, a separator, then the device's
// profiles; the selection follows "ProfileUUID".
void OVPropertyInspectorWidget::loadScenePanel(OVActionCanvasLabel *key)
{
    m_sceneSelect->clearItems();
    m_sceneSelect->addItem(LanguageUtilities::translated("PreviousScene", "上一个场景"));
    m_sceneSelect->addItem(LanguageUtilities::translated("NextScene", "下一个场景"));
    m_sceneSelect->addSeparatorItem();
    // Maps each selector index to the value to store. Index 1, the next scene, maps to an empty
    // string. The separator at index 2 has no entry, so profile j sits at index j + 3.
    QHash<int, QString> map{{0, kPreviousScene + QStringLiteral(".ovProfile")}, {1, QString()}};
    const QString stored = key->getActionProfileUUID();
    // The next scene is selected when the stored value is empty or matches nothing.
    int selected = 1;
    if (stored == kPreviousScene)
        selected = 0;
    const QList<ProfileInformation> profiles =
        OVProfileManager::instance()->getProfileInformationList(key->getCurrentDeviceUUID());
    for (int j = 0; j < profiles.size(); ++j) {
        m_sceneSelect->addItem(profiles.at(j).name);
        map.insert(j + 3, profiles.at(j).profileName);
        // This is a substring match. When several profile names contain the stored value, the last
        // one wins.
        if (!stored.isEmpty() && stored != kPreviousScene
            && profiles.at(j).profileName.contains(stored))
            selected = j + 3;
    }
    m_sceneSelect->setItemIndexUUID(map);
    m_sceneSelect->setDefaultItem(selected);
    m_sceneWidget->show();
}

// A page past the selector's items shows none rather than the last key's.
void OVPropertyInspectorWidget::loadPagePanel(OVActionCanvasLabel *key)
{
    // A page below 1 counts as page 1. For example, page 7 gives index 6 and leaves the selector
    // text blank.
    const int index = qMax(key->getPageIndex(), 1) - 1;
    if (index < 6)
        m_pageSelect->setDefaultItem(index);
    else
        m_pageSelect->setText(QString());
    m_pageWidget->show();
}

void OVPropertyInspectorWidget::loadBrightnessPanel(OVActionCanvasLabel *key)
{
    const int step = key->getDeviceBrightnessActionIndex();
    // A negative stored index selects the first item.
    m_brightnessSelect->setDefaultItem(qMax(step, 0));
    m_brightnessWidget->show();
}

// Loading writes nothing: a stored text over the limit is cut only when
// the user edits it.
void OVPropertyInspectorWidget::loadTextPanel(OVActionCanvasLabel *key)
{
    {
        // The blocker keeps textEditContentChanged from running, so loading stores nothing and
        // does not cut the text.
        const QSignalBlocker blocker(m_textBox);
        m_textBox->setPlainText(key->getTextActionText());
    }
    // The counter shows the full loaded length, which may be greater than the limit.
    setCounter(m_textCounter, m_textBox->toPlainText().size(), m_textLengthLimit);
    m_textWidget->show();
}

void OVPropertyInspectorWidget::loadNetworkPanel(OVActionCanvasLabel *key)
{
    const OVBuiltInActionSettings settings = key->builtInSettings();
    m_ipEdit->setText(settings.getNetworkIPAddress());
    m_portEdit->setText(settings.getNetworkPort());
    {
        const QSignalBlocker blocker(m_dataBox);
        // The blocker keeps networkPacketChanged from storing the loaded data again.
        m_dataBox->setPlainText(settings.getNetworkPacket());
    }
    setCounter(m_dataCounter, m_dataBox->toPlainText().size(), m_networkDataLengthLimit);
    m_networkWidget->show();
}

void OVPropertyInspectorWidget::onSwitchProfileItemChanged(int index)
{
    OVActionCanvasLabel *key = shownKey();
    if (!key)
        return;
    // For index 0 the suffix is removed, giving the previous-scene value. Index 1 and indexes with
    // no map entry give an empty string. A profile's index gives its name without the suffix.
    QString value = m_sceneSelect->getItemIndexUUID().value(index);
    value.remove(QStringLiteral(".ovProfile"));
    if (value != key->getActionProfileUUID())
        key->setActionProfileUUID(value);
}

void OVPropertyInspectorWidget::onPageIndexChanged(int index)
{
    OVActionCanvasLabel *key = shownKey();
    if (!key)
        return;
    // The stored page is 1-based, while the selector index is 0-based.
    key->setPageIndex(index + 1);
    resendKeyImage(key);
}

void OVPropertyInspectorWidget::onDeviceBrightnessActionChanged(int index)
{
    OVActionCanvasLabel *key = shownKey();
    if (!key || index == key->getDeviceBrightnessActionIndex())
        return;
    // Stored under "actionIdx". The icon is then refreshed for the item being edited or for the
    // slot, depending on what is shown.
    writeSetting(key, QStringLiteral("actionIdx"), index);
    if (m_multiActionConfigShown && m_currentMultiActionItemIndex != -1)
        m_iconLabel->setPixmap(key->getMultiActionItemPixmap(m_currentMultiActionItemIndex));
    else
        resendKeyImage(key);
}

void OVPropertyInspectorWidget::resendKeyImage(OVActionCanvasLabel *key)
{
    // The pixmap is rebuilt first, so both the inspector icon and the sent image show the new
    // settings.
    key->updateThisPixmap();
    m_iconLabel->setPixmap(key->pixmap());
    key->sendThisPixmap();
}

void OVPropertyInspectorWidget::textEditContentChanged()
{
    OVActionCanvasLabel *key = shownKey();
    if (!key)
        return;
    // Only the first m_textLengthLimit characters are counted and stored. The box itself keeps any
    // longer text.
    const QString text = m_textBox->toPlainText().left(m_textLengthLimit);
    setCounter(m_textCounter, text.size(), m_textLengthLimit);
    writeSetting(key, QStringLiteral("pastedText"), text);
}

void OVPropertyInspectorWidget::networkIPChanged(const QString &text)
{
    if (OVActionCanvasLabel *key = shownKey())
        writeSetting(key, QStringLiteral("networkIP"), text);
}

void OVPropertyInspectorWidget::networkPortChanged(const QString &text)
{
    if (OVActionCanvasLabel *key = shownKey())
        writeSetting(key, QStringLiteral("networkPort"), text);
}

void OVPropertyInspectorWidget::networkPacketChanged()
{
    OVActionCanvasLabel *key = shownKey();
    if (!key)
        return;
    // The data is cut to the limit before it is counted and stored, as in textEditContentChanged.
    const QString data = m_dataBox->toPlainText().left(m_networkDataLengthLimit);
    setCounter(m_dataCounter, data.size(), m_networkDataLengthLimit);
    writeSetting(key, QStringLiteral("networkPacket"), data);
}
