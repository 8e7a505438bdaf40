#include "actioneditors/ovspinbox.h"

#include <QLineEdit>

OVSpinBox::OVSpinBox(QWidget *parent)
    : QSpinBox(parent),
      m_lineEdit(lineEdit())
{
    setContextMenuPolicy(Qt::NoContextMenu);
}

OVSpinBox::~OVSpinBox() = default;

void OVSpinBox::enableDeselect(bool enable)
{
    if (enable)
        connect(m_lineEdit, &QLineEdit::selectionChanged, this, &OVSpinBox::onSelectionChanged);
    else
        disconnect(m_lineEdit, &QLineEdit::selectionChanged, this, &OVSpinBox::onSelectionChanged);
}

void OVSpinBox::setValidator(const QValidator *validator)
{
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
