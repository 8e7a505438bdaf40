#pragma once

#include <QListWidgetItem>
#include <QPushButton>

class QMouseEvent;

// A scene button of the "L6202L" page bar; a left double click renames its
// scene in place.
class CustomButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    // The scene's row in the profile list.
    QListWidgetItem *m_item = nullptr;

signals:
    // The user gave the scene a new name; the profile list is to take it.
    void sigRenamed(QListWidgetItem *item, const QString &name);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
