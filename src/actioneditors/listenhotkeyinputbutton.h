#pragma once

#include <QPushButton>

class QFocusEvent;

// The field that shows a hotkey; clicking it starts a recording, and
// losing the focus ends one.
class ListenHotKeyInputButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ListenHotKeyInputButton(QWidget *parent = nullptr);

    // Shows `text` cut at the right to the button's width; the whole text
    // is the tooltip.
    void setDisplayText(const QString &text);

signals:
    void listenHotKeyFocusOut();

protected:
    void focusOutEvent(QFocusEvent *event) override;
};
