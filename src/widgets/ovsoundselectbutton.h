#pragma once

#include <QIcon>
#include <QPushButton>
#include <QString>

class QMenu;
class QMouseEvent;

// The soundboard's drop-down buttons: a push button that opens its menu,
// at least as wide as the button, on a left click.
class OVSoundSelectButton : public QPushButton
{
    Q_OBJECT

public:
    ~OVSoundSelectButton() override;

    virtual void showMenu() = 0;

protected:
    // `extraMenuWidth`: how much wider than the button the menu opens.
    OVSoundSelectButton(QWidget *parent, int extraMenuWidth);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    QIcon m_checkIcon;
    QMenu *m_menu = nullptr;

private:
    int m_extraMenuWidth = 0;
};
