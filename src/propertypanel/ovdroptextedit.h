#pragma once

#include <QTextEdit>

// A text box that takes a dropped local file or folder as its whole text.
class OVDropTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit OVDropTextEdit(QWidget *parent);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
