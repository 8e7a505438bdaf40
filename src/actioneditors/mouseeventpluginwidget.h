#pragma once

#include <QWidget>

class OVBaseSelectButton;
class QLabel;
class QLineEdit;

// The mouse-event editor: event kind, button, target coordinates, wheel
// amount, and where the pointer is now. Only a user's change is signalled.
class MouseEventPluginWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MouseEventPluginWidget(QWidget *parent = nullptr);

    void setDefaultMouseEvent(int index);
    void setDefaultMouseButton(int index);
    void clearLineEdit();
    void setXCoordinate(int x);
    void setYCoordinate(int y);
    void setAmountOfWheelMovement(int amount);
    void showMouseClickWidget(int button);
    void showMouseMoveWidget();
    void showMouseWheelRollWidget(int button);
    void updateCurrentCoordinateDisplay(int x, int y);

signals:
    void sigEventChanged(int index);
    void sigButtonChanged(int index);
    void sigCoordinateChanged(int x, int y);
    void sigAmountOfWheelMovementChanged(int amount);

private:
    QLineEdit *newNumberBox(const QString &name);
    void onCoordinateEdited();

    OVBaseSelectButton *m_eventSelect = nullptr;
    OVBaseSelectButton *m_buttonSelect = nullptr;
    QWidget *m_buttonRow = nullptr;
    QWidget *m_coordinateRow = nullptr;
    QWidget *m_wheelRow = nullptr;
    QLineEdit *m_xEdit = nullptr;
    QLineEdit *m_yEdit = nullptr;
    QLineEdit *m_wheelEdit = nullptr;
    QLabel *m_currentCoordinate = nullptr;
};
