#pragma once

#include <QWidget>

class QSpinBox;

// The two delays of a multi-action item, 1 to 5000 ms each: from press to
// release, and before the next item.
class OVMultiActionDelaysConfigWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OVMultiActionDelaysConfigWidget(QWidget *parent);
    // Shows both values, clamped, without raising sigDelaysChanged.
    void setMultiActionDelays(int pressToRelease, int betweenActions);

signals:
    void sigDelaysChanged(int pressToRelease, int betweenActions);

private:
    QSpinBox *delayBox(int value);

    QSpinBox *m_pressToRelease = nullptr;
    QSpinBox *m_betweenActions = nullptr;
};
