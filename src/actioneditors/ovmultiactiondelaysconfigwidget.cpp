/*
 * Builds a right-aligned row of two icon-labelled millisecond spin boxes for a multi-action item's
 * delays. Both boxes share one range and feed one slot, so a change in either one emits the
 * current pair together. The getters read the boxes directly, and setMultiActionDelays clamps to
 * the same range before it writes.
 */
#include "actioneditors/ovmultiactiondelaysconfigwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

#include "OVCommon/src/utilities.h"
#include "actioneditors/ovspinbox.h"

namespace {

// These bounds are shared by each box's range and by the clamp in setMultiActionDelays, so a
// stored 0 shows as 1 and a stored 9000 shows as 5000.
constexpr int kMinimumDelay = 1;
constexpr int kMaximumDelay = 5000;

} // namespace

OVMultiActionDelaysConfigWidget::OVMultiActionDelaysConfigWidget(QWidget *parent)
    : QWidget(parent)
{
    QLabel *pressIcon = iconLabel(
        QStringLiteral(":/images/keydownup.png"),
        Utilities::getCurrentLanguageSceneName("MultiactionClickDelayToolTips", "按键按下到按键释放的延迟"));
    // The start values are 1 ms and 100 ms, and the layout order below decides what is shown.
    m_pressToRelease = delayBox(1);
    m_betweenActions = delayBox(100);
    QLabel *nextIcon = iconLabel(QStringLiteral(":/images/keykey.png"),
                                 Utilities::getCurrentLanguageSceneName("MultiactionKeykeyDelayToolTips", "两个动作之间的延迟"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(pressIcon);
    layout->addWidget(m_pressToRelease);
    layout->addSpacing(5);
    layout->addWidget(nextIcon);
    layout->addWidget(m_betweenActions);
}

void OVMultiActionDelaysConfigWidget::setMultiActionDelays(int pressToRelease, int betweenActions)
{
    // Each box that actually changes emits on its own, so when both values change sigDelaysChanged
    // fires twice, and the first signal carries the new press-to-release value with the old
    // between-actions value.
    m_pressToRelease->setValue(qBound(kMinimumDelay, pressToRelease, kMaximumDelay));
    m_betweenActions->setValue(qBound(kMinimumDelay, betweenActions, kMaximumDelay));
}

int OVMultiActionDelaysConfigWidget::pressToRelease() const
{
    return m_pressToRelease->value();
}

int OVMultiActionDelaysConfigWidget::betweenActions() const
{
    return m_betweenActions->value();
}

void OVMultiActionDelaysConfigWidget::onDelaysChanged(int)
{
    // The int argument is ignored; both values are read again so that the receiver always gets a
    // consistent pair.
    if (sender())
        emit sigDelaysChanged(m_pressToRelease->value(), m_betweenActions->value());
}

OVSpinBox *OVMultiActionDelaysConfigWidget::delayBox(int value)
{
    auto *box = new OVSpinBox(this);
    // The value counts once editing ends or an arrow is used.
    box->setKeyboardTracking(false);
    box->setFixedHeight(24);
    box->setObjectName(QStringLiteral("clickDelaySpinBox"));
    // The range matches the clamp in setMultiActionDelays, so typed values outside 1 to 5000 are
    // refused as well.
    box->setRange(kMinimumDelay, kMaximumDelay);
    box->setSingleStep(1);
    box->setSuffix(QStringLiteral(" ms"));
    box->setStyleSheet(OVSpinBox::editorStyleSheet());
    box->setValue(value);
    // The connection is made after the start value is set, so building the widget emits no
    // sigDelaysChanged.
    connect(box, &QSpinBox::valueChanged, this, &OVMultiActionDelaysConfigWidget::onDelaysChanged);
    return box;
}

QLabel *OVMultiActionDelaysConfigWidget::iconLabel(const QString &image, const QString &toolTip)
{
    auto *label = new QLabel(this);
    // The fixed size together with scaled contents stretches any image to exactly 50 by 24 pixels.
    label->setFixedSize(50, 24);
    label->setScaledContents(true);
    label->setPixmap(QPixmap(image));
    label->setToolTip(toolTip);
    return label;
}
