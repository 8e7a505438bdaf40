#pragma once

#include <QLabel>

class QMouseEvent;

// Shows the screensaver picture; a right click may offer to change it.
class OVScreensaverLabel : public QLabel
{
    Q_OBJECT
public:
    explicit OVScreensaverLabel(QWidget *parent = nullptr, bool canUpdateImage = true);

    void setCanUpdateImage(bool canUpdateImage);

public slots:
    void updateImage();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void showMenu();

    bool m_canUpdateImage = true;
};
