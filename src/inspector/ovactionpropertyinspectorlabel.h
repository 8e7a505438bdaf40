#pragma once

#include <QLabel>
#include <QPointer>

class OVActionCanvasLabel;
class QMouseEvent;

// The key icon in the property inspector's header. It holds the key slot
// the inspector shows (the inspector keeps no other reference to it),
// shows that key's image, and takes clicks: a left click selects it, a
// right click opens the icon menu, a double click picks an image file.
class OVActionPropertyInspectorLabel : public QLabel
{
    Q_OBJECT

public:
    explicit OVActionPropertyInspectorLabel(QWidget *parent);
    ~OVActionPropertyInspectorLabel() override;

    // Off while a multi-action item is edited: presses are then left unaccepted.
    void setClickable(bool clickable);
    // The window minimised during a screen capture.
    void setOrvaneWidget(QWidget *window);
    // Normal style; shows the key's current image.
    void setActionCanvasLabel(OVActionCanvasLabel *key);
    // Null also once the key slot itself is gone.
    OVActionCanvasLabel *getActionCanvasLabel() const;

    void changeToClickStyles();
    void changeToReleaseStyles();
    bool isOnClickStyles() const;

public slots:
    // The icon sources; the icon chooser fills them.
    void selectIconFromFile();
    void showMenu();

signals:
    void sigShowOrvaneIconLibrary();
    void sigScreenshotCompleted();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void applyStyle(bool pressed);
    bool opensSourcesFor() const;

    QWidget *m_orvaneWidget = nullptr;
    QPointer<OVActionCanvasLabel> m_key;
    bool m_clickable = true;
    bool m_doubleClicked = false;
    bool m_leftPressed = false;
    bool m_rightPressed = false;
    bool m_pressedStyle = false;
};
