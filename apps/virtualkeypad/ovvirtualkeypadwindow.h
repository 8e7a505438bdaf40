#pragma once

#include <QHash>
#include <QLabel>
#include <QSize>
#include <QWidget>

class OVVirtualKeypad;

// The face of a virtual keypad: its keys in the model's grid, each showing
// the picture the host sent for it, and a status line.
class OVVirtualKeypadWindow : public QWidget
{
    Q_OBJECT

public:
    explicit OVVirtualKeypadWindow(OVVirtualKeypad *keypad, QWidget *parent = nullptr);

private slots:
    void onImagesChanged();
    void onStateChanged();

private:
    void buildKeys();

    OVVirtualKeypad *m_keypad;
    QSize m_keySize;
    QHash<int, QLabel *> m_keys; // by location
    QLabel *m_status = nullptr;
};
