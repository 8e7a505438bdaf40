#pragma once

#include <QTextEdit>

// A text box for one file or folder path: it takes a dropped local file or
// folder as its whole text, and keeps to one line (Return adds no line
// break, and of a pasted or dropped text only the first line that holds
// anything is taken).
class OVDropTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit OVDropTextEdit(QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
