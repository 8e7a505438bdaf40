#include "actioneditors/mouseeventpluginwidget.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "OVCommon/src/language/languageutilities.h"
#include "widgets/ovbaseselectbutton.h"

namespace {

QString translatedText(const char *key, const char *english)
{
    return LanguageUtilities::instance(nullptr)->getTranslation(
        QLatin1String(key), QString::fromUtf8(english), QString());
}

QWidget *row(QWidget *parent, const QList<QWidget *> &widgets)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    return holder;
}

// An empty box is `empty`; anything else not a number 0.
int numberOf(const QLineEdit *box, int empty)
{
    return box->text().isEmpty() ? empty : box->text().toInt();
}

} // namespace

MouseEventPluginWidget::MouseEventPluginWidget(QWidget *parent) : QWidget(parent)
{
    m_eventSelect = new OVBaseSelectButton(this);
    m_eventSelect->setObjectName(QStringLiteral("mouseEventSelect"));
    for (const char *key : {"MouseClick", "MouseDoubleClick", "MouseMove", "MouseWheelScroll"})
        m_eventSelect->addItem(translatedText(key, key));
    m_eventSelect->setDefaultItem(0);
    m_buttonSelect = new OVBaseSelectButton(this);
    m_buttonSelect->setObjectName(QStringLiteral("mouseButtonSelect"));
    for (const char *key : {"MouseLeftButton", "MouseRightButton", "MouseVerticalWheel",
                            "MouseHorizontalWheel", "MouseSideButton1", "MouseSideButton2"})
        m_buttonSelect->addItem(translatedText(key, key));
    m_buttonSelect->setDefaultItem(0);

    m_xEdit = newNumberBox(QStringLiteral("xCoordinateEdit"));
    m_yEdit = newNumberBox(QStringLiteral("yCoordinateEdit"));
    m_wheelEdit = newNumberBox(QStringLiteral("wheelEdit"));
    m_currentCoordinate = new QLabel(this);
    m_currentCoordinate->setObjectName(QStringLiteral("currentCoordinate"));

    m_buttonRow = row(this, {m_buttonSelect});
    m_coordinateRow = row(this, {m_xEdit, m_yEdit, m_currentCoordinate});
    m_wheelRow = row(this, {m_wheelEdit});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : {static_cast<QWidget *>(m_eventSelect), m_buttonRow, m_coordinateRow,
                            m_wheelRow})
        layout->addWidget(widget);
    showMouseClickWidget(0);

    connect(m_eventSelect, &OVBaseSelectButton::sigIndexChanged, this,
            &MouseEventPluginWidget::sigEventChanged);
    connect(m_buttonSelect, &OVBaseSelectButton::sigIndexChanged, this,
            &MouseEventPluginWidget::sigButtonChanged);
    connect(m_xEdit, &QLineEdit::textEdited, this, &MouseEventPluginWidget::onCoordinateEdited);
    connect(m_yEdit, &QLineEdit::textEdited, this, &MouseEventPluginWidget::onCoordinateEdited);
    connect(m_wheelEdit, &QLineEdit::textEdited, this,
            [this] { emit sigAmountOfWheelMovementChanged(numberOf(m_wheelEdit, 0)); });
}

QLineEdit *MouseEventPluginWidget::newNumberBox(const QString &name)
{
    auto *box = new QLineEdit(this);
    box->setObjectName(name);
    box->setValidator(new QIntValidator(-99999, 99999, box));
    return box;
}

void MouseEventPluginWidget::onCoordinateEdited()
{
    emit sigCoordinateChanged(numberOf(m_xEdit, -1), numberOf(m_yEdit, -1));
}

void MouseEventPluginWidget::setDefaultMouseEvent(int index)
{
    m_eventSelect->setDefaultItem(index);
}

void MouseEventPluginWidget::setDefaultMouseButton(int index)
{
    m_buttonSelect->setDefaultItem(index);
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

void MouseEventPluginWidget::showMouseClickWidget(int button)
{
    m_buttonSelect->setDefaultItem(button);
    m_buttonRow->show();
    m_coordinateRow->show();
    m_wheelRow->hide();
}

void MouseEventPluginWidget::showMouseMoveWidget()
{
    m_buttonRow->hide();
    m_coordinateRow->show();
    m_wheelRow->hide();
}

void MouseEventPluginWidget::showMouseWheelRollWidget(int button)
{
    m_buttonSelect->setDefaultItem(button);
    m_buttonRow->show();
    m_coordinateRow->hide();
    m_wheelRow->show();
}

void MouseEventPluginWidget::updateCurrentCoordinateDisplay(int x, int y)
{
    m_currentCoordinate->setText(QStringLiteral("%1, %2").arg(x).arg(y));
}
