#pragma once

#include <QRadioButton>

class QLabel;

// A radio button whose text wraps: the button paints only its indicator, a
// child label beside it shows the text.
class OVRadioButton : public QRadioButton
{
    Q_OBJECT
public:
    explicit OVRadioButton(QWidget *parent = nullptr);
    ~OVRadioButton() override;

    void setText(const QString &text);
    QSize sizeHint() const override;
    QLabel *label() const { return m_textLabel; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &point) const override;

private:
    QLabel *m_textLabel = nullptr;
};
