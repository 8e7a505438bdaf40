/*
 * Draws only the radio indicator itself, vertically centred, and leaves the text to a
 * word-wrapping child label laid out to the right of it. The layout's left margin comes from the
 * style's contents rectangle, so the label starts where the style would put the button's text.
 * setText feeds both the label and the base button.
 */
#include "widgets/ovradiobutton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

OVRadioButton::OVRadioButton(QWidget *parent) : QRadioButton(parent)
{
    setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred,
                              QSizePolicy::RadioButton));
    m_textLabel = new QLabel(this);
    m_textLabel->setWordWrap(true);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this);
    auto *layout = new QHBoxLayout(this);
    // The left margin is the style's text position plus 2, matching the other three margins of 2.
    layout->setContentsMargins(contents.left() + 2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(m_textLabel);
    setStyleSheet(QStringLiteral("OVRadioButton { color: rgb(255, 255, 255); border: none; }"
                                 "QLabel { color: rgb(255, 255, 255); border: none; }"));
}

OVRadioButton::~OVRadioButton() = default;

void OVRadioButton::setText(const QString &text)
{
    m_textLabel->setText(text);
    // The base text is set too, so text() still returns it; paintEvent never draws it.
    QAbstractButton::setText(text);
}

QSize OVRadioButton::sizeHint() const
{
    // Returns an invalid size instead of QRadioButton's text-based hint.
    return QSize();
}

void OVRadioButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QStyleOptionButton option;
    initStyleOption(&option);
    QStyleOptionButton indicator = option;
    QRect rect = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    // Centres the indicator vertically: height 40 and indicator 16 give top + 20 - 8 = top + 12.
    rect.moveTop(option.rect.top() + height() / 2 - rect.height() / 2);
    indicator.rect = rect;
    style()->proxy()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &indicator, &painter, this);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = style()->subElementRect(QStyle::SE_RadioButtonFocusRect, &option, this);
        style()->proxy()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

bool OVRadioButton::hitButton(const QPoint &point) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    // The whole widget rectangle, label area included, counts as the button, so clicking the text
    // toggles it.
    return option.rect.contains(point);
}
