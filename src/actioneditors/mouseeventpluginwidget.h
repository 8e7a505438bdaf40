#pragma once

#include <QWidget>

class CustomSelectButton;
class QLabel;
class QLineEdit;

// The mouse-event editor: event kind, button or wheel, target coordinates,
// wheel amount, and where the pointer is now. It stores nothing; only a
// user's change is signalled, and the property panel says which rows show.
class MouseEventPluginWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MouseEventPluginWidget(QWidget *parent = nullptr);

    void setDefaultMouseEvent(int index);
    void setDefaultMouseEvent(const QString &text);
    // An index into the list the button selector holds now.
    void setDefaultMouseButton(int index);
    void setDefaultMouseButton(const QString &text);
    void clearLineEdit();
    void setXCoordinate(int x);
    void setYCoordinate(int y);
    void setAmountOfWheelMovement(int amount);
    // The button list: click and double click.
    void showMouseClickWidget(int buttonIndex);
    void showMouseMoveWidget();
    // The wheel list: wheel scroll.
    void showMouseWheelRollWidget(int wheelIndex);

signals:
    void sigEventChanged(int index);
    void sigButtonChanged(int index);
    // An empty field is -1.
    void sigCoordinateChanged(int x, int y);
    void sigAmountOfWheelMovementChanged(int amount);

public slots:
    void coordinateChanged(const QString &text);
    void amountOfWheelMovementChanged(const QString &text);
    void updateCurrentCoordinateDisplay(int x, int y);

private:
    QLineEdit *newNumberField(const QString &name, const QString &pattern,
                              const char *placeholderKey);
    void fitLabelColumn();
    void showButtonList(const QStringList &items, int index);
    void showRows(bool buttonRow, bool coordinateRows, bool wheelRow);

    CustomSelectButton *m_eventSelect = nullptr;
    CustomSelectButton *m_buttonSelect = nullptr;
    QLabel *m_buttonLabel = nullptr;
    QWidget *m_xRow = nullptr;
    QWidget *m_yRow = nullptr;
    QWidget *m_wheelRow = nullptr;
    QLineEdit *m_xEdit = nullptr;
    QLineEdit *m_yEdit = nullptr;
    QLineEdit *m_wheelEdit = nullptr;
    QLabel *m_currentCoordinate = nullptr;
};
