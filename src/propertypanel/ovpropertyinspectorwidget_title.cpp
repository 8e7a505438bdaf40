// The title line: the typed title and the style popup, applied to the
// shown key through its own setters, which save and tell the plugin.
#include "propertypanel/ovpropertyinspectorwidget.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "OVCommon/src/language/languageutilities.h"
#include "actioneditors/fontstylewidget.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "propertypanel/ovactionpropertyinspectorlabel.h"

namespace {

int popupPosition(const QString &alignment)
{
    // Maps the stored alignment text to a popup position; anything other than "bottom" or "top",
    // the empty string included, becomes kMiddle.
    if (alignment == QLatin1String("bottom"))
        return FontStyleWidget::kBottom;
    if (alignment == QLatin1String("top"))
        return FontStyleWidget::kTop;
    return FontStyleWidget::kMiddle;
}

} // namespace

// Builds label, edit and style button into m_titleLayout, which is not placed in any parent here,
// so the caller has to add it. The style popup is a child of this widget but is positioned and
// shown on demand by showTitleStyleDialog; each of its eight signals goes to one setter slot
// below.
void OVPropertyInspectorWidget::buildTitleLine()
{
    m_titleLabel = new QLabel(LanguageUtilities::translated("Title_", "标题："), m_columnWidget);
    m_titleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_titleLabel->setFixedSize(80, 24);
    m_titleEdit = new QTextEdit(m_columnWidget);
    m_titleEdit->setObjectName(QStringLiteral("titleEdit"));
    m_titleEdit->setFixedHeight(24);
    // Same one-line treatment as the audio path box: fixed height, no scrollbar, plain text only.
    m_titleEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_titleEdit->setAcceptRichText(false);
    m_titleStyleButton = new QPushButton(m_columnWidget);
    m_titleStyleButton->setObjectName(QStringLiteral("titleStyleButton"));
    m_titleStyleButton->setIcon(QIcon(QStringLiteral(":/images/title_icon.png")));
    m_titleStyleButton->setToolTip(LanguageUtilities::translated("ChangeTitleStyle", "修改标题样式"));
    m_fontStyleWidget = new FontStyleWidget(this);
    m_titleLayout = new QHBoxLayout;
    m_titleLayout->setContentsMargins(0, 0, 0, 0);
    m_titleLayout->addWidget(m_titleLabel);
    m_titleLayout->addWidget(m_titleEdit, 1);
    m_titleLayout->addWidget(m_titleStyleButton);

    // Also fires when the sound panel puts a file's base name into the box, so choosing a file can
    // retitle the key.
    connect(m_titleEdit, &QTextEdit::textChanged, this, &OVPropertyInspectorWidget::titleChanged);
    connect(m_titleStyleButton, &QPushButton::clicked, this,
            &OVPropertyInspectorWidget::showTitleStyleDialog);
    connect(m_fontStyleWidget, &FontStyleWidget::sendIsShowTitle, this,
            &OVPropertyInspectorWidget::clickedNoShowTitle);
    connect(m_fontStyleWidget, &FontStyleWidget::sendFontPosition, this,
            &OVPropertyInspectorWidget::clickedFontPositionButton);
    connect(m_fontStyleWidget, &FontStyleWidget::sendFontFamily, this,
            &OVPropertyInspectorWidget::changedFontFamily);
    connect(m_fontStyleWidget, &FontStyleWidget::sendFontSize, this,
            &OVPropertyInspectorWidget::changedFontSize);
    connect(m_fontStyleWidget, &FontStyleWidget::sendFontBoldState, this,
            &OVPropertyInspectorWidget::clickedBoldButton);
    connect(m_fontStyleWidget, &FontStyleWidget::sendFontItalicState, this,
            &OVPropertyInspectorWidget::clickedItalicButton);
    connect(m_fontStyleWidget, &FontStyleWidget::sendFontUnderLineState, this,
            &OVPropertyInspectorWidget::clickedUnderLineButton);
    connect(m_fontStyleWidget, &FontStyleWidget::sendFontColor, this,
            &OVPropertyInspectorWidget::changedFontColor);
}

void OVPropertyInspectorWidget::titleChanged()
{
    OVActionCanvasLabel *key = shownKey();
    // A key whose user title is disabled ignores the box entirely.
    if (!key || !key->userTitleEnabled())
        return;
    const QString text = m_titleEdit->toPlainText();
    // Comparing with the stored title keeps a load of the key's own title from being handled as an
    // edit.
    if (text == key->getTitle(0))
        return;
    key->setTitle(text);
    // An index of -1 means no multi-action item is selected, so the edit falls through and
    // repaints the key itself; with an item selected only the signal carries the change and no
    // repaint happens here.
    if (m_multiActionConfigShown && m_currentMultiActionItemIndex != -1) {
        emit sigMultiActionItemTitleChanged(text, m_currentMultiActionItemIndex);
        return;
    }
    key->updateThisPixmap();
    // The typing variant is used here, while style changes go through refreshKey's sendThisPixmap.
    key->sendThisPixmapWhileTyping();
    m_iconLabel->setPixmap(key->pixmap());
}

void OVPropertyInspectorWidget::refreshKey(OVActionCanvasLabel *key)
{
    // Order matters: the pixmap is redrawn first, then sent, then copied to the preview label, so
    // both receive the new image.
    key->updateThisPixmap();
    key->sendThisPixmap();
    m_iconLabel->setPixmap(key->pixmap());
}

void OVPropertyInspectorWidget::showTitleStyleDialog()
{
    if (OVActionCanvasLabel *key = shownKey()) {
        // The popup's box means "hide title", so a key that shows its title opens it Unchecked;
        // without a key the popup keeps its previous state but still opens.
        m_fontStyleWidget->initControlState(
            key->getShowTitleState(0) ? Qt::Unchecked : Qt::Checked,
            popupPosition(key->getTitleAlignment(0)), key->getTitleFontFramily(0),
            key->getTitleFontSize(0), key->getTitleBoldState(0), key->getTitleItalicState(0),
            key->getTitleUnderlineState(0), key->getTitleColor(0));
    }
    // Without a parent window its offset counts as 0.
    const QWidget *window = parentWidget();
    const int windowX = window ? window->x() : 0;
    const int windowY = window ? window->y() : 0;
    // Example: window at (100, 50), this at (0, 0), content 400×600, button 24×24, popup 300×250
    // gives x = 100 + 200 − 12 + 100 = 388 and y = 50 + 300 − 12 − 50 = 288.
    const int x = windowX + this->x() + m_contentWidget->width() / 2
                  - m_titleStyleButton->width() / 2 + m_fontStyleWidget->width() / 3;
    const int y = windowY + this->y() + m_contentWidget->height() / 2
                  - m_titleStyleButton->height() / 2 - m_fontStyleWidget->height() / 5;
    m_fontStyleWidget->move(x, y);
    m_fontStyleWidget->show();
}

void OVPropertyInspectorWidget::applyTitleStyle(
    const std::function<void(OVActionCanvasLabel *)> &write)
{
    // Without a shown key the change is dropped; unlike titleChanged, the multi-action state is
    // not consulted here.
    if (OVActionCanvasLabel *key = shownKey()) {
        write(key);
        refreshKey(key);
    }
}

// The title field's enabled state is not consulted: a key whose title is
// disabled still takes style changes.
void OVPropertyInspectorWidget::clickedNoShowTitle(const Qt::CheckState &hideTitle)
{
    // Capturing by reference works because write runs before applyTitleStyle returns.
    applyTitleStyle([&](OVActionCanvasLabel *key) { key->setShowTitleState(hideTitle); });
}

void OVPropertyInspectorWidget::clickedFontPositionButton(int position)
{
    applyTitleStyle([&](OVActionCanvasLabel *key) { key->setTitleAlignment(position); });
}

void OVPropertyInspectorWidget::changedFontFamily(const QString &family)
{
    applyTitleStyle([&](OVActionCanvasLabel *key) { key->setTitleFontFramily(family); });
}

void OVPropertyInspectorWidget::changedFontSize(int size)
{
    applyTitleStyle([&](OVActionCanvasLabel *key) { key->setTitleFontSize(size); });
}

void OVPropertyInspectorWidget::clickedBoldButton(bool bold)
{
    applyTitleStyle([&](OVActionCanvasLabel *key) { key->setTitleBoldState(bold); });
}

void OVPropertyInspectorWidget::clickedItalicButton(bool italic)
{
    applyTitleStyle([&](OVActionCanvasLabel *key) { key->setTitleItalicState(italic); });
}

void OVPropertyInspectorWidget::clickedUnderLineButton(bool underline)
{
    applyTitleStyle([&](OVActionCanvasLabel *key) { key->setTitleUnderlineState(underline); });
}

void OVPropertyInspectorWidget::changedFontColor(const QColor &colour)
{
    applyTitleStyle([&](OVActionCanvasLabel *key) { key->setTitleColor(colour); });
}
