/*
 * Builds the mouse-event editor as a column of label-plus-field rows and turns user edits into
 * numeric signals. The event and button selectors forward their index signals unchanged; the three
 * number fields are limited by validators and report through coordinateChanged and
 * amountOfWheelMovementChanged, which turn text into ints with numberOf. The show methods choose
 * which rows are visible and, for click and wheel, reload the button selector's list before
 * selecting an index in it. The setters write text directly, which Qt does not report through
 * textEdited, so they raise no signal.
 */
#include "actioneditors/mouseeventpluginwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "OVCommon/src/utilities.h"
#include "actioneditors/customselectbutton.h"

namespace {

// Zero, or 1 to 99999 without a leading zero; a single digit stands as
// unfinished text.
const char kCoordinatePattern[] = "^0|[1-9][0-9]{1,4}$";
// Zero, or up to three digits without a leading zero, optionally negative.
const char kWheelPattern[] = "^0|-?[1-9][0-9]{1,2}";

QString translated(const char *key)
{
    // The key is both the lookup key and the fallback, so an untranslated key shows as itself.
    return Utilities::getCurrentLanguageSceneName(QLatin1String(key), QLatin1String(key));
}

QStringList translatedList(std::initializer_list<const char *> keys)
{
    QStringList texts;
    for (const char *key : keys)
        texts.append(translated(key));
    return texts;
}

QStringList buttonList()
{
    // Six entries in this order, indexes 0 to 5; the two wheels sit at 2 and 3 here as well.
    return translatedList({"MouseLeftButton", "MouseRightButton", "MouseVerticalWheel",
                           "MouseHorizontalWheel", "MouseSideButton1", "MouseSideButton2"});
}

QStringList wheelList()
{
    // Only the two wheels: 0 vertical, 1 horizontal.
    return translatedList({"MouseVerticalWheel", "MouseHorizontalWheel"});
}

QLabel *rowLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // The object name is what fitLabelColumn searches for, so every label made here is widened
    // together.
    label->setObjectName(QStringLiteral("rowLabel"));
    label->setFixedSize(80, 24);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A row: the label at the left, `field` beside it with `stretch`.
QWidget *row(QWidget *parent, QLabel *label, QWidget *field, int stretch)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    // Zero margins let the rows stack flush in the widget's column.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(field, stretch);
    return holder;
}

CustomSelectButton *selector(const QString &name, const QStringList &items, QWidget *parent)
{
    auto *button = new CustomSelectButton(parent);
    button->setObjectName(name);
    button->setFixedHeight(24);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setItems(items);
    return button;
}

// An empty field is `empty`; text that is no number 0.
int numberOf(const QString &text, int empty)
{
    // E.g. numberOf("", -1) is -1 and numberOf("42", -1) is 42.
    return text.isEmpty() ? empty : text.toInt();
}

} // namespace

MouseEventPluginWidget::MouseEventPluginWidget(QWidget *parent) : QWidget(parent)
{
    // Listed in the order click, double click, move, wheel scroll.
    m_eventSelect = selector(QStringLiteral("mouseEventSelect"),
                             translatedList({"MouseClick", "MouseDoubleClick", "MouseMove",
                                             "MouseWheelScroll"}),
                             this);
    m_buttonSelect = selector(QStringLiteral("mouseButtonSelect"), buttonList(), this);
    // The button row's label is kept apart from its holder so showRows can hide it together with
    // the selector.
    m_buttonLabel = rowLabel(translated("MouseButton_"), this);
    m_xEdit = newNumberField(QStringLiteral("xCoordinateEdit"), QLatin1String(kCoordinatePattern),
                             "xCoordinateToolTips");
    m_yEdit = newNumberField(QStringLiteral("yCoordinateEdit"), QLatin1String(kCoordinatePattern),
                             "yCoordinateToolTips");
    m_wheelEdit = newNumberField(QStringLiteral("wheelEdit"), QLatin1String(kWheelPattern),
                                 "AmountOfWheelMovementToolTips");
    m_currentCoordinate = new QLabel(this);
    m_currentCoordinate->setObjectName(QStringLiteral("currentCoordinate"));
    m_currentCoordinate->setWordWrap(true);
    QFont bold = m_currentCoordinate->font();
    bold.setWeight(QFont::Bold);
    m_currentCoordinate->setFont(bold);
    m_currentCoordinate->setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 255, 255); }"));

    m_xRow = row(this, rowLabel(translated("xCoordinate_"), this), m_xEdit, 1);
    m_yRow = row(this, rowLabel(translated("yCoordinate_"), this), m_yEdit, 1);
    m_wheelRow = row(this, rowLabel(translated("AmountOfWheelMovement_"), this), m_wheelEdit, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row(this, rowLabel(translated("Event_"), this), m_eventSelect, 0));
    layout->addWidget(row(this, m_buttonLabel, m_buttonSelect, 0));
    layout->addWidget(m_xRow);
    layout->addWidget(m_yRow);
    layout->addWidget(m_wheelRow);
    // An empty label keeps the pointer text lined up with the fields in the column.
    layout->addWidget(row(this, rowLabel(QString(), this), m_currentCoordinate, 0));
    // Must run after every row label exists: it widens only the labels it finds at that moment.
    fitLabelColumn();

    connect(m_eventSelect, &CustomSelectButton::sigIndexChanged, this,
            &MouseEventPluginWidget::sigEventChanged);
    connect(m_buttonSelect, &CustomSelectButton::sigIndexChanged, this,
            &MouseEventPluginWidget::sigButtonChanged);
    // Both coordinate fields share one slot, which reads both fields.
    connect(m_xEdit, &QLineEdit::textEdited, this, &MouseEventPluginWidget::coordinateChanged);
    connect(m_yEdit, &QLineEdit::textEdited, this, &MouseEventPluginWidget::coordinateChanged);
    connect(m_wheelEdit, &QLineEdit::textEdited, this,
            &MouseEventPluginWidget::amountOfWheelMovementChanged);
}

// The label column is 80 px wide, wider when a translated label needs it,
// so that no label is cut.
void MouseEventPluginWidget::fitLabelColumn()
{
    // The search is recursive, so it reaches labels that the layouts moved into row holders.
    const QList<QLabel *> labels = findChildren<QLabel *>(QStringLiteral("rowLabel"));
    int width = 80;
    for (const QLabel *label : labels)
        width = qMax(width, label->sizeHint().width());
    for (QLabel *label : labels)
        label->setFixedWidth(width);
}

QLineEdit *MouseEventPluginWidget::newNumberField(const QString &name, const QString &pattern,
                                                  const char *placeholderKey)
{
    auto *field = new QLineEdit(this);
    field->setObjectName(name);
    field->setFixedHeight(24);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    // No context menu and no input-method composition: entry goes through plain key presses.
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { color: rgb(255, 255, 255); border: 1px solid rgb(122, 122, 122); }"));
    field->setPlaceholderText(translated(placeholderKey));
    // The validator is parented to its field and goes with it.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), field));
    return field;
}

void MouseEventPluginWidget::coordinateChanged(const QString &)
{
    // Any edit reports both fields; e.g. x "300" with y empty gives (300, -1).
    emit sigCoordinateChanged(numberOf(m_xEdit->text(), -1), numberOf(m_yEdit->text(), -1));
}

void MouseEventPluginWidget::amountOfWheelMovementChanged(const QString &text)
{
    // An empty field gives 0, and so does a lone "-", since toInt fails on it.
    emit sigAmountOfWheelMovementChanged(numberOf(text, 0));
}

void MouseEventPluginWidget::updateCurrentCoordinateDisplay(int x, int y)
{
    // arg fills the lowest-numbered placeholder first, so %1 gets x and %2 gets y whatever their
    // order in the translated text; e.g. 120, 45 gives "X: 120 Y: 45".
    m_currentCoordinate->setText(Utilities::getCurrentLanguageSceneName(
                                     QStringLiteral("CurrentMouseCoordinate"),
                                     QStringLiteral("当前鼠标位置：X: %1 Y: %2"))
                                     .arg(x)
                                     .arg(y));
}

void MouseEventPluginWidget::setDefaultMouseEvent(int index)
{
    m_eventSelect->setDefaultItem(index);
}

void MouseEventPluginWidget::setDefaultMouseEvent(const QString &text)
{
    m_eventSelect->setDefaultItem(text);
}

void MouseEventPluginWidget::setDefaultMouseButton(int index)
{
    m_buttonSelect->setDefaultItem(index);
}

void MouseEventPluginWidget::setDefaultMouseButton(const QString &text)
{
    m_buttonSelect->setDefaultItem(text);
}

void MouseEventPluginWidget::clearLineEdit()
{
    m_xEdit->clear();
    m_yEdit->clear();
    m_wheelEdit->clear();
}

void MouseEventPluginWidget::setXCoordinate(int x)
{
    m_xEdit->setText(QString::number(x));
}

void MouseEventPluginWidget::setYCoordinate(int y)
{
    m_yEdit->setText(QString::number(y));
}

void MouseEventPluginWidget::setAmountOfWheelMovement(int amount)
{
    m_wheelEdit->setText(QString::number(amount));
}

void MouseEventPluginWidget::showButtonList(const QStringList &items, int index)
{
    // The list goes in first because the index counts within the new list.
    m_buttonSelect->setItems(items);
    m_buttonSelect->setDefaultItem(index);
}

void MouseEventPluginWidget::showRows(bool buttonRow, bool coordinateRows, bool wheelRow)
{
    // Label and selector are hidden one by one, since that row's holder is not stored.
    m_buttonLabel->setVisible(buttonRow);
    m_buttonSelect->setVisible(buttonRow);
    m_xRow->setVisible(coordinateRows);
    m_yRow->setVisible(coordinateRows);
    m_wheelRow->setVisible(wheelRow);
}

void MouseEventPluginWidget::showMouseClickWidget(int buttonIndex)
{
    // Click uses the six-entry list, wheels included.
    showButtonList(buttonList(), buttonIndex);
    showRows(true, true, false);
}

void MouseEventPluginWidget::showMouseMoveWidget()
{
    // Move leaves the button selector's list as it was, only hidden.
    showRows(false, true, false);
}

void MouseEventPluginWidget::showMouseWheelRollWidget(int wheelIndex)
{
    showButtonList(wheelList(), wheelIndex);
    showRows(true, false, true);
}
