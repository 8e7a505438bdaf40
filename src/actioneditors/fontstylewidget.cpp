/*
 * A popup panel for a title's text style: whether the title shows, where it sits, and its family,
 * size, bold, italic, underline and colour. initControlState loads stored values into the
 * controls. After that, each user change becomes one send signal carrying the new value. The bold,
 * italic and underline flags are kept in step with the checked state of their toggles, and the
 * colour swatch's sheet is rebuilt from m_colour. The colour dialog can be swapped for a test
 * function through a function-local static chooser.
 */
#include "actioneditors/fontstylewidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include "OVCommon/src/utilities.h"
#include "actioneditors/fontfamilyselectbutton.h"
#include "actioneditors/ovspinbox.h"

namespace {

// Empty until a test sets one; while it is empty, changedFontColor opens QColorDialog.
FontStyleWidget::ColourChooser &colourChooser()
{
    static FontStyleWidget::ColourChooser chooser;
    return chooser;
}

} // namespace

// Qt::Popup makes the panel close when the user clicks outside it.
FontStyleWidget::FontStyleWidget(QWidget *parent)
    : QWidget(parent, Qt::Popup)
{
    initWidget();
}

void FontStyleWidget::initWidget()
{
    setFixedSize(300, 150);
    setObjectName(QStringLiteral("fontStyleWidget"));
    setStyleSheet(QStringLiteral("#fontStyleWidget { background-color: rgb(61, 61, 61); }"));
    setAttribute(Qt::WA_StyledBackground);

    // Each control is built before the rows that place it. The group widgets get their layout in
    // buttonGroupWidget before toggle adds buttons into it.
    buildHideTitleBox();
    QWidget *positionGroup = buildPositionGroup();
    m_family = new FontFamilySelectButton(this);
    m_family->setFixedHeight(26);
    connect(m_family, &FontFamilySelectButton::selectFontFamily, this,
            &FontStyleWidget::changedFontFamily);
    buildSizeBox();
    QWidget *styleGroup = buildStyleGroup();
    buildColourButton();

    auto *firstRow = new QHBoxLayout;
    firstRow->addWidget(m_hideTitle);
    firstRow->addWidget(positionGroup);
    auto *thirdRow = new QHBoxLayout;
    thirdRow->addWidget(m_size);
    thirdRow->addSpacing(50);
    thirdRow->addWidget(styleGroup);
    thirdRow->addWidget(m_colourButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->addLayout(firstRow);
    layout->addWidget(m_family);
    layout->addLayout(thirdRow);
    hide();
}

void FontStyleWidget::buildHideTitleBox()
{
    m_hideTitle = new QCheckBox(Utilities::getCurrentLanguageSceneName("DoNotShowTitle", "不显示标题"), this);
    m_hideTitle->setObjectName(QStringLiteral("hideTitleCheckBox"));
    m_hideTitle->setToolTip(Utilities::getCurrentLanguageSceneName("DoNotShowTitleToolTips", "是否显示标题"));
    m_hideTitle->setFixedHeight(26);
    m_hideTitle->setStyleSheet(QStringLiteral(
        "QCheckBox { color: rgb(255, 255, 255); background: transparent; outline: none; }"
        "QCheckBox::indicator { width: 18px; height: 18px; }"));
    // stateChanged also fires on a programmatic setCheckState, so loading a different state
    // through initControlState emits sendIsShowTitle.
    connect(m_hideTitle, &QCheckBox::stateChanged, this, &FontStyleWidget::clickedNoShowTitle);
}

QWidget *FontStyleWidget::buildPositionGroup()
{
    QWidget *group = buttonGroupWidget();
    m_positions = new QButtonGroup(this);
    // The button group ids are the position values, so m_positions->button(position) finds a
    // toggle from a stored position.
    const struct
    {
        int position;
        const char *name;
        const char *icon;
        const char *tipKey;
        const char *tip;
    } positions[] = {{kBottom, "bottom", "bottom", "Bottom", "底部居中"},
                     {kMiddle, "middle", "center", "Center", "居中"},
                     {kTop, "top", "top", "Top", "顶部居中"}};
    for (const auto &position : positions) {
        QPushButton *button = toggle(QLatin1String(position.name) + QStringLiteral("PositionButton"),
                                     QLatin1String(position.icon),
                                     Utilities::getCurrentLanguageSceneName(position.tipKey, position.tip), group);
        m_positions->addButton(button, position.position);
        connect(button, &QPushButton::clicked, this, &FontStyleWidget::clickedFontPositionButton);
    }
    // Bottom stays checked until initControlState selects a stored position.
    changedBottomCenterStytle();
    return group;
}

void FontStyleWidget::buildSizeBox()
{
    m_size = new OVSpinBox(this);
    m_size->enableDeselect(true);
    m_size->setFocusPolicy(Qt::NoFocus);
    m_size->setFixedSize(64, 26);
    m_size->setToolTip(Utilities::getCurrentLanguageSceneName("FontSize", "字体大小"));
    // The box clamps sizes outside 6 to 42; showSize reports a clamped size.
    m_size->setRange(6, 42);
    m_size->setSingleStep(1);
    m_size->setValue(16);
    m_size->setSuffix(QStringLiteral(" pt"));
    m_size->setStyleSheet(OVSpinBox::editorStyleSheet());
    // valueChanged fires for programmatic changes as well, so setValue in showSize reports any
    // change it makes.
    connect(m_size, &QSpinBox::valueChanged, this, &FontStyleWidget::changedFontSize);
}

QWidget *FontStyleWidget::buildStyleGroup()
{
    QWidget *group = buttonGroupWidget();
    m_bold = toggle(QStringLiteral("boldButton"), QStringLiteral("bold"), Utilities::getCurrentLanguageSceneName("Bold", "加粗"),
                    group);
    connect(m_bold, &QPushButton::clicked, this, &FontStyleWidget::clickedBoldButton);
    m_italic = toggle(QStringLiteral("italicButton"), QStringLiteral("italic"),
                      Utilities::getCurrentLanguageSceneName("Italic", "斜体"), group);
    connect(m_italic, &QPushButton::clicked, this, &FontStyleWidget::clickedItalicButton);
    m_underline = toggle(QStringLiteral("underlineButton"), QStringLiteral("underline"),
                         Utilities::getCurrentLanguageSceneName("UnderLine", "下划线"), group);
    connect(m_underline, &QPushButton::clicked, this, &FontStyleWidget::clickedUnderLineButton);
    return group;
}

void FontStyleWidget::buildColourButton()
{
    m_colourButton = new QPushButton(this);
    m_colourButton->setObjectName(QStringLiteral("colourButton"));
    m_colourButton->setFixedSize(36, 26);
    m_colourButton->setToolTip(Utilities::getCurrentLanguageSceneName("Color", "颜色"));
    changedColorStyle();
    connect(m_colourButton, &QPushButton::clicked, this, &FontStyleWidget::changedFontColor);
}

// Three 36 x 26 buttons side by side on one grey strip.
QWidget *FontStyleWidget::buttonGroupWidget()
{
    auto *group = new QWidget(this);
    group->setFixedSize(108, 26);
    group->setAttribute(Qt::WA_StyledBackground);
    // The checked rule turns a toggle blue, which is how the selected position and the active
    // styles show.
    group->setStyleSheet(QStringLiteral(
        "QWidget { background-color: rgb(85, 85, 85); }"
        "QPushButton { border: none; }"
        "QPushButton:hover { background-color: rgb(100, 100, 100); }"
        "QPushButton:checked { background-color: rgb(0, 120, 255); }"
        "QPushButton:pressed { background-color: rgb(40, 40, 40); }"));
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return group;
}

void FontStyleWidget::initControlState(Qt::CheckState hideTitle, int position,
                                       const QString &family, int size, bool bold, bool italic,
                                       bool underline, const QColor &colour)
{
    m_hideTitle->setCheckState(hideTitle);
    // setChecked emits no clicked, so loading a position sends nothing.
    selectPosition(position);
    // The family button takes its text as current when it next opens, so the loaded family is the
    // one marked.
    m_family->setText(family);
    showSize(size);
    m_isBold = bold;
    changedBoldStytle();
    m_isItalic = italic;
    changedItalicStyle();
    m_isUnderline = underline;
    changedUnderLineStyle();
    // An invalid colour leaves the last colour on the swatch.
    if (colour.isValid()) {
        m_colour = colour;
        changedColorStyle();
    }
}

// A change of the shown size is reported like the user's; so is a size the
// box had to clamp, so that the key takes the size the popup shows.
void FontStyleWidget::showSize(int size)
{
    const int shown = m_size->value();
    m_size->setValue(size);
    // Example: box at 42, stored 50: setValue clamps to 42 without a valueChanged, so this line
    // emits 42. Box at 16, stored 50: valueChanged has already reported 42, and nothing more is
    // sent.
    if (m_size->value() == shown && m_size->value() != size)
        emit sendFontSize(m_size->value());
}

// ---- Restyling ----

void FontStyleWidget::selectPosition(int position)
{
    // The group is exclusive: the other two lose their mark.
    if (QAbstractButton *button = m_positions->button(position))
        button->setChecked(true);
}

// These helpers only set the check state; none of them emits a signal of this panel.
void FontStyleWidget::changedBottomCenterStytle() { selectPosition(kBottom); }

void FontStyleWidget::changedCenterStytle() { selectPosition(kMiddle); }

void FontStyleWidget::changedTopCenterStytle() { selectPosition(kTop); }

// A toggle's selected look is its checked state.
void FontStyleWidget::changedBoldStytle() { m_bold->setChecked(m_isBold); }

void FontStyleWidget::changedItalicStyle() { m_italic->setChecked(m_isItalic); }

void FontStyleWidget::changedUnderLineStyle() { m_underline->setChecked(m_isUnderline); }

// The only place the button's sheet is made: it looks the same before and
// after a colour is picked.
void FontStyleWidget::changedColorStyle()
{
    // Only red, green and blue go into the sheet; alpha is not shown.
    m_colourButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: rgb(%1, %2, %3); border: none; }")
            .arg(m_colour.red())
            .arg(m_colour.green())
            .arg(m_colour.blue()));
}

// ---- What the controls report ----

void FontStyleWidget::clickedNoShowTitle(int)
{
    // Sends the check box's Qt::CheckState rather than the int the signal carried.
    emit sendIsShowTitle(m_hideTitle->checkState());
}

void FontStyleWidget::clickedFontPositionButton()
{
    // One slot serves all three position toggles; sender() tells which toggle was clicked.
    QObject *button = sender();
    if (button == m_positions->button(kMiddle)) {
        changedCenterStytle();
        emit sendFontPosition(kMiddle);
    } else if (button == m_positions->button(kTop)) {
        changedTopCenterStytle();
        emit sendFontPosition(kTop);
    } else {
        // Any other sender, or a direct call with no sender, reports bottom.
        if (button == m_positions->button(kBottom))
            changedBottomCenterStytle();
        emit sendFontPosition(kBottom);
    }
}

void FontStyleWidget::changedFontFamily(const QString &family)
{
    emit sendFontFamily(family);
}

void FontStyleWidget::changedFontSize(int size)
{
    emit sendFontSize(size);
}

// A click has toggled the button's look already; the flag follows it.
void FontStyleWidget::clickedBoldButton()
{
    m_isBold = !m_isBold;
    changedBoldStytle();
    emit sendFontBoldState(m_isBold);
}

void FontStyleWidget::clickedItalicButton()
{
    m_isItalic = !m_isItalic;
    changedItalicStyle();
    emit sendFontItalicState(m_isItalic);
}

void FontStyleWidget::clickedUnderLineButton()
{
    m_isUnderline = !m_isUnderline;
    changedUnderLineStyle();
    emit sendFontUnderLineState(m_isUnderline);
}

QPushButton *FontStyleWidget::toggle(const QString &objectName, const QString &icon,
                                     const QString &toolTip, QWidget *group)
{
    auto *button = new QPushButton(group);
    // The group must already have a layout, which buttonGroupWidget gives it.
    group->layout()->addWidget(button);
    button->setObjectName(objectName);
    // For example, the icon name "bold" loads :/images/bold.png.
    button->setIcon(QIcon(QStringLiteral(":/images/%1.png").arg(icon)));
    button->setToolTip(toolTip);
    button->setFixedSize(36, 26);
    // Checkable, so a click toggles the button and the sheet's checked rule applies.
    button->setCheckable(true);
    return button;
}

void FontStyleWidget::setColourChooserForTesting(ColourChooser chooser)
{
    // Passing an empty function brings back the real dialog.
    colourChooser() = std::move(chooser);
}

void FontStyleWidget::changedFontColor()
{
    const QString title = Utilities::getCurrentLanguageSceneName("SelectColor", "选择颜色");
    // QColorDialog::getColor returns an invalid colour when the dialog is cancelled, which leaves
    // the colour as it was and sends nothing.
    const QColor colour = colourChooser() ? colourChooser()(m_colour, title)
                                          : QColorDialog::getColor(m_colour, nullptr, title);
    if (colour.isValid()) {
        m_colour = colour;
        changedColorStyle();
        emit sendFontColor(colour);
    }
    // The dialog closed the popup; it opens again where it was.
    show();
}
