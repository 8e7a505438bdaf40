#pragma once

#include <QPushButton>

class QListWidgetItem;
class QMouseEvent;

// A scene button of the "L6202L" page bar; a left double click renames its
// scene in place.
class CustomButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    QListWidgetItem *item = nullptr;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
