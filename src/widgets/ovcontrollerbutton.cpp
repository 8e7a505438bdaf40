/*
 * A push button whose face is made of two child labels, an icon and a text, set side by side in a
 * centred row, each hidden until it has content. changeStyles swaps the whole style sheet between
 * the selected and unselected colour sets and records the state. paintEvent reads that state to
 * choose the arrow it draws on the L6202L device.
 */
#include "widgets/ovcontrollerbutton.h"

#include "OVCommon/src/utilities.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

// The device is asked on every call, so styles and painting follow the current device.
bool isL6202L()
{
    return Utilities::getCurrentDevice() == QLatin1String("L6202L");
}

// The arguments fill %1 to %6 in order: button background, text, hover background, hover text,
// label colour and hover label colour.
QString tabStyleSheet(const QString &background, const QString &text,
                      const QString &hoverBackground, const QString &hoverText,
                      const QString &label, const QString &hoverLabel)
{
    return QStringLiteral("QPushButton {border: none; border-radius: 10px; background-color: %1; "
                          "color: %2;}"
                          "QPushButton:hover {border: none; border-radius: 10px; "
                          "background-color: %3; color: %4;}"
                          "QLabel {border: none; background-color: transparent; color: %5;}"
                          "QLabel:hover {border: none; background-color: transparent; color: %6;}")
        .arg(background, text, hoverBackground, hoverText, label, hoverLabel);
}

} // namespace

OVControllerButton::OVControllerButton(QWidget *parent) : QPushButton(parent)
{
    m_iconLabel = new QLabel(this);
    m_iconLabel->hide();
    m_textLabel = new QLabel(this);
    m_textLabel->setWordWrap(true);
    m_textLabel->hide();
    auto *layout = new QHBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_iconLabel);
    layout->addWidget(m_textLabel);
}

void OVControllerButton::changeStyles(bool selected)
{
    m_selectedStyle = selected;
    const QString grey = QStringLiteral("rgb(150, 150, 150)");
    const QString light = QStringLiteral("rgb(170, 170, 170)");
    const QString dark = QStringLiteral("rgb(55, 55, 55)");
    if (selected) {
        // On L6202L a selected tab turns half-transparent grey under the mouse; elsewhere its
        // hover colour is the same dark grey, so it does not change.
        const QString hover =
            isL6202L() ? QStringLiteral("rgba(128, 128, 128, 128)") : dark;
        setStyleSheet(tabStyleSheet(dark, grey, hover, grey, grey, grey));
    } else {
        // An unselected tab shows backgroundColor and turns dark, with lighter text, under the
        // mouse.
        setStyleSheet(tabStyleSheet(backgroundColor, grey, dark, light, grey, light));
    }
}

void OVControllerButton::setDisplayIcon(const QString &path)
{
    const QPixmap picture(path);
    m_iconLabel->setPixmap(picture);
    // A path that does not load gives a null pixmap, which hides the label so it leaves no empty
    // space in the row.
    m_iconLabel->setVisible(!picture.isNull());
}

QPixmap OVControllerButton::displayIcon() const
{
    return m_iconLabel->pixmap();
}

void OVControllerButton::setDisplayText(const QString &text)
{
    m_textLabel->setText(text);
    m_textLabel->setToolTip(text);
    // Empty text hides the label, so an icon-only tab keeps its icon centred.
    m_textLabel->setVisible(!text.isEmpty());
}

QString OVControllerButton::displayText() const
{
    return m_textLabel->text();
}

void OVControllerButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!isL6202L())
        return;
    // Drawn after the base paint so the arrow sits on top of the face: down when selected, right
    // otherwise. It is inset 2 pixels from the right edge and centred vertically, so a 16-pixel
    // arrow on a 50-pixel tab sits at y = 17.
    const QPixmap arrow(m_selectedStyle ? QStringLiteral(":/images/arrow_down_icon_dark.png")
                                      : QStringLiteral(":/images/arrow_right_icon_dark.png"));
    QPainter painter(this);
    painter.drawPixmap(width() - arrow.width() - 2, (height() - arrow.height()) / 2, arrow);
}
