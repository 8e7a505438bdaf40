#pragma once

#include <QString>
#include <QSystemTrayIcon>

class QAction;
class QMenu;

// The edition's icon in the system tray. Closing the main window only
// minimises it, so this menu is the way back to the window and out of the
// program. The store and settings entries exist only when asked for.
class OVSystemTrayIcon : public QSystemTrayIcon
{
    Q_OBJECT

public:
    OVSystemTrayIcon(bool showStore, bool showSetting, QObject *parent);
    ~OVSystemTrayIcon() override;

    // <application folder>/../Resources/<edition's icon file>, native separators.
    static QString iconPath();

    QMenu *menu() const { return m_menu; }

signals:
    void sigShowOrvane();
    void sigShowStore(const QString &page);
    void sigShowSetting();
    void sigExitOrvane();

public slots:
    void activatedSystemTrayIcon(QSystemTrayIcon::ActivationReason reason);

private:
    QMenu *m_menu = nullptr;
    QAction *m_showAction = nullptr;
    QAction *m_storeAction = nullptr;
    QAction *m_settingAction = nullptr;
    QAction *m_exitAction = nullptr;
};
