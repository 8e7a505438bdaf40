#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

class QPaintEvent;

// The round frame painted behind a knob slot.
class OVKnobBackground : public QWidget
{
    Q_OBJECT
public:
    explicit OVKnobBackground(const QColor &colour, QWidget *parent = nullptr);

    // Where the inner disc is drawn for a frame of `size`.
    static QRect innerDiscRect(const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QColor m_colour;
};
