/*
 * Wraps QSpinBox around its own inner line edit, fetched once at construction. Validator calls are
 * forwarded to that line edit, and deselect mode ties its selectionChanged signal to a slot that
 * clears the selection again.
 */
#include "actioneditors/ovspinbox.h"

#include <QLineEdit>

OVSpinBox::OVSpinBox(QWidget *parent)
    : QSpinBox(parent),
      m_lineEdit(lineEdit())
{
    setContextMenuPolicy(Qt::NoContextMenu);
}

OVSpinBox::~OVSpinBox() = default;

QString OVSpinBox::editorStyleSheet()
{
    return QStringLiteral(
        "QSpinBox { color: white; background-color: rgb(85, 85, 85); border-radius: 3px; }"
        "QSpinBox::up-button { image: url(:/images/arrow_up_icon.png);"
        " background-color: rgb(85, 85, 85); border-width: 2px; }"
        "QSpinBox::down-button { image: url(:/images/arrow_down_icon.png);"
        " background-color: rgb(85, 85, 85); border-width: 2px; }"
        "QSpinBox::up-button:hover, QSpinBox::down-button:hover { background-color: rgb(100, 100, 100); }"
        "QSpinBox::up-button:pressed, QSpinBox::down-button:pressed { background-color: rgb(90, 90, 90); }");
}

void OVSpinBox::enableDeselect(bool enable)
{
    if (enable)
        connect(m_lineEdit, &QLineEdit::selectionChanged, this, &OVSpinBox::onSelectionChanged);
    else
        disconnect(m_lineEdit, &QLineEdit::selectionChanged, this, &OVSpinBox::onSelectionChanged);
}

void OVSpinBox::setValidator(const QValidator *validator)
{
    // Goes to the inner line edit and replaces any validator it held; the spin box's own value
    // range is not changed by it.
    m_lineEdit->setValidator(validator);
}

const QValidator *OVSpinBox::validator() const
{
    return m_lineEdit->validator();
}

void OVSpinBox::onSelectionChanged()
{
    m_lineEdit->deselect();
}
