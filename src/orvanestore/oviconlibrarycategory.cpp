/*
 * A pack header button: arrow, icon and word-wrapped name labels in a row under a fixed dark style
 * sheet. The arrow's image follows two flags: m_expanded, which the icon library sets through
 * onChlicked after showing or hiding the grid, and m_hovered, set on enter and leave; each change
 * redraws it through updateArrowStyle. The button itself toggles nothing; its clicked signal is
 * the only link.
 */
#include "orvanestore/oviconlibrarycategory.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

OVIconLibraryCategory::OVIconLibraryCategory(QWidget *parent) : QPushButton(parent)
{
    m_arrowLabel = new QLabel(this);
    m_arrowLabel->setObjectName(QStringLiteral("arrow"));
    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("icon"));
    m_textLabel = new QLabel(this);
    m_textLabel->setObjectName(QStringLiteral("text"));
    m_textLabel->setWordWrap(true);
    // Draws the collapsed arrow at once, before any click or hover.
    updateArrowStyle();

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_arrowLabel);
    layout->addWidget(m_iconLabel);
    layout->addSpacing(5);
    layout->addWidget(m_textLabel);
    layout->addStretch();

    setStyleSheet(QStringLiteral(
        "QLabel { color: rgb(255, 255, 255); }QPushButton {    background-color: rgb(45, 45, 45); "
        "border-width: 1px;    border-top-width: 0px; border-style: solid; "
        "border-color: rgb(34, 34, 34);}"));
}

void OVIconLibraryCategory::setIcon(const QPixmap &icon)
{
    // Forced to 24 by 24 whatever the aspect ratio; a null pixmap leaves the label empty.
    m_iconLabel->setPixmap(
        icon.scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void OVIconLibraryCategory::setCategory(const QString &category)
{
    m_textLabel->setText(category);
}

QString OVIconLibraryCategory::getCategory() const
{
    return m_textLabel->text();
}

void OVIconLibraryCategory::onChlicked(bool expanded)
{
    m_expanded = expanded;
    updateArrowStyle();
}

void OVIconLibraryCategory::updateArrowStyle()
{
    // Images ending in _dark are used while the pointer is outside.
    const char *image = m_expanded
        ? (m_hovered ? ":/images/arrow_down_icon.png" : ":/images/arrow_down_icon_dark.png")
        : (m_hovered ? ":/images/arrow_right_icon.png" : ":/images/arrow_right_icon_dark.png");
    m_arrowLabel->setPixmap(QPixmap(QLatin1String(image)));
}

void OVIconLibraryCategory::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    updateArrowStyle();
    QPushButton::enterEvent(event);
}

void OVIconLibraryCategory::leaveEvent(QEvent *event)
{
    m_hovered = false;
    updateArrowStyle();
    QPushButton::leaveEvent(event);
}
