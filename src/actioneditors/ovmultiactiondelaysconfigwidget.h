#pragma once

#include <QWidget>

class OVSpinBox;
class QLabel;

// The two delays of a multi-action item, 1 to 5000 ms each: from press to
// release, and before the next item.
class OVMultiActionDelaysConfigWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OVMultiActionDelaysConfigWidget(QWidget *parent);
    // Shows both values clamped to 1..5000. Signals are not blocked: a box
    // whose value changes reports as a user's change does.
    void setMultiActionDelays(int pressToRelease, int betweenActions);
    int pressToRelease() const;
    int betweenActions() const;

public slots:
    // Reports both values when a box signalled; a direct call does nothing.
    void onDelaysChanged(int);

signals:
    void sigDelaysChanged(int pressToRelease, int betweenActions);

private:
    OVSpinBox *delayBox(int value);
    QLabel *iconLabel(const QString &image, const QString &toolTip);

    OVSpinBox *m_pressToRelease = nullptr;
    OVSpinBox *m_betweenActions = nullptr;
};
