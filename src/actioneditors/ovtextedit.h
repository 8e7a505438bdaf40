#pragma once

#include <QTextEdit>

class QKeyEvent;

// A text edit for hexadecimal bytes: typed digits are grouped into pairs
// separated by single spaces, any other typed character is refused with an
// error box, and Ctrl+V does nothing. Text set by the owner passes as is.
class OVTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit OVTextEdit(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void insertHexDigit(const QString &digit);
};
