#include "ovmultiactiondelaysconfigwidget.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSpinBox>

OVMultiActionDelaysConfigWidget::OVMultiActionDelaysConfigWidget(QWidget *parent)
    : QWidget(parent)
{
    m_pressToRelease = delayBox(1);
    m_betweenActions = delayBox(100);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pressToRelease);
    layout->addWidget(m_betweenActions);
}

void OVMultiActionDelaysConfigWidget::setMultiActionDelays(int pressToRelease, int betweenActions)
{
    const QSignalBlocker first(m_pressToRelease);
    const QSignalBlocker second(m_betweenActions);
    m_pressToRelease->setValue(pressToRelease);
    m_betweenActions->setValue(betweenActions);
}

QSpinBox *OVMultiActionDelaysConfigWidget::delayBox(int value)
{
    auto *box = new QSpinBox(this);
    box->setRange(1, 5000);
    box->setValue(value);
    connect(box, &QSpinBox::valueChanged, this, [this] {
        emit sigDelaysChanged(m_pressToRelease->value(), m_betweenActions->value());
    });
    return box;
}
