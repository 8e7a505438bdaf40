#pragma once

#include <QLabel>
#include <QPointer>

class OVActionCanvasLabel;
class QMouseEvent;
class QNetworkAccessManager;
class QNetworkReply;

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

    // Web icons: at most this many bytes and milliseconds per request.
    static constexpr qint64 kMaxWebIconBytes = 2 * 1024 * 1024;
    static constexpr int kWebIconTimeoutMs = 10000;

public slots:
    void tryToGetWebUrlIcon(const QString &address, QString previousScheme, bool appendFavicon);
    void tryToGetWebUrlIconUseZizi(const QString &address, QString previousScheme);
    void loadPixmap(const QPixmap &image, const QString &format);
    void loadMotionGraph(const QString &path);
    void loadCustomImage(const QString &path);
    void selectIconFromFile();
    void showMenu();
    void startScreenCapture();
    void resetToDefaultIcon();
    void showOrvaneIconLibrary();

signals:
    void sigShowOrvaneIconLibrary();
    void sigScreenshotCompleted();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    enum class Lookup { Page, Favicon };

    void applyStyle(bool pressed);
    bool opensSourcesFor() const;
    bool hasAnimatedKeyImages() const;
    void runScreenCapture();
    void onScreenCaptureFinished();
    // Web icon lookups (ovactionpropertyinspectorlabel_webicon.cpp).
    void startWebRequest(Lookup lookup, const QString &address, const QString &previousScheme);
    void onWebReply(QNetworkReply *reply, Lookup lookup, const QString &previousScheme);
    void onPageBody(const QString &url, const QByteArray &body, const QString &previousScheme);
    void fallBackToFavicon(const QString &url, const QString &previousScheme);
    bool retryLookup(Lookup lookup, const QString &url, const QString &previousScheme);
    void decodeWebBody(const QString &url, const QByteArray &body);
    void dropWebFetcher();

    QWidget *m_orvaneWidget = nullptr;
    QPointer<OVActionCanvasLabel> m_key;
    bool m_clickable = true;
    bool m_doubleClicked = false;
    bool m_leftPressed = false;
    bool m_rightPressed = false;
    bool m_pressedStyle = false;
    QNetworkAccessManager *m_webFetcher = nullptr;
};
