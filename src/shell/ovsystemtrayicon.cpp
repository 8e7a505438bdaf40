/*
 * Builds the tray icon's context menu from translated entries and turns each entry's trigger into
 * a signal of its own, which the caller connects to the window and quit logic. The menu's order
 * follows construction: show, store if asked for, settings if asked for, exit, with a separator
 * after every entry but exit.
 */
#include "shell/ovsystemtrayicon.h"

#include "OVCommon/src/language/languageutilities.h"
#include "core/ovcoreconfiguration.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QMenu>

namespace {

} // namespace

// The menu is made without a parent, so the icon is what frees it, in the destructor.
OVSystemTrayIcon::OVSystemTrayIcon(bool showStore, bool showSetting, QObject *parent)
    : QSystemTrayIcon(parent), m_menu(new QMenu)
{
    setIcon(QIcon(iconPath()));
    setToolTip(OVCoreConfiguration::getSoftwareName());

    // Each label is looked up by its key, with the Chinese text as the fallback.
    m_showAction = m_menu->addAction(LanguageUtilities::translated("ShowApp", QStringLiteral("显示主界面")));
    connect(m_showAction, &QAction::triggered, this, &OVSystemTrayIcon::sigShowOrvane);
    m_menu->addSeparator();
    if (showStore) {
        m_storeAction = m_menu->addAction(LanguageUtilities::translated("Store", QStringLiteral("商店")));
        connect(m_storeAction, &QAction::triggered, this,
                [this] { emit sigShowStore(QStringLiteral("discover")); });
        m_menu->addSeparator();
    }
    if (showSetting) {
        m_settingAction = m_menu->addAction(LanguageUtilities::translated("Setting", QStringLiteral("设置")));
        connect(m_settingAction, &QAction::triggered, this, &OVSystemTrayIcon::sigShowSetting);
        m_menu->addSeparator();
    }
    m_exitAction = m_menu->addAction(LanguageUtilities::translated("Exit", QStringLiteral("退出")));
    connect(m_exitAction, &QAction::triggered, this, &OVSystemTrayIcon::sigExitOrvane);

    setContextMenu(m_menu);
    connect(this, &QSystemTrayIcon::activated, this, &OVSystemTrayIcon::activatedSystemTrayIcon);
}

OVSystemTrayIcon::~OVSystemTrayIcon()
{
    m_menu->deleteLater();
}

QString OVSystemTrayIcon::iconPath()
{
    // For an application folder "/opt/app/bin" this gives "/opt/app/bin/../Resources/<icon>"; the
    // ".." is not resolved. On Windows the separators become backslashes.
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/" + ".." + "/"
                                    + "Resources" + "/" + OVCoreConfiguration::getSoftwareIcon());
}

void OVSystemTrayIcon::activatedSystemTrayIcon(QSystemTrayIcon::ActivationReason)
{
}
