// The main window's slots: the exit question, the sub-windows, plugins and
// icon packs from the store, the wiring of new keys to the inspector, and
// the switch between the device canvas and the multi-action editor.
#include "orvane.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ovactioncanvaslabel.h"
#include "ovactioncanvaswidget.h"
#include "ovactionpropertyinspectorlabel.h"
#include "ovactiontreewidget.h"
#include "ovcoreconfiguration.h"
#include "ovdebugger.h"
#include "ovpropertyinspectorwidget.h"
#include "ovsetting.h"
#include "utilities.h"

namespace {

// Shows a parentless window in front, restored if it was minimised.
void bringToFront(QWidget *window)
{
    window->show();
    window->activateWindow();
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
}

} // namespace

void Orvane::closeSubWindows()
{
    if (m_inspector)
        m_inspector->closePluginInstallerWindows();
    if (m_setting)
        m_setting->close();
}

// ---- Exit ------------------------------------------------------------------------

void Orvane::exitOrvane()
{
    if (Utilities::getShowQueryExitApplicationDialogFlag() && !askExitQuestion())
        return;
    closeSubWindows();
    QCoreApplication::exit(0);
}

bool Orvane::askExitQuestion()
{
    const QString softwareName = OVCoreConfiguration::getSoftwareName();
    const bool nenora = OVCoreConfiguration::getSoftwareUUID() == QLatin1String("nenora");
    const QString title = nenora ? translated("Warning", QStringLiteral("警告")) : softwareName;
    const QString text =
        nenora ? translated("ExitAppInfo_1", QStringLiteral("%1 将在退出软件后失去每个键的功能。"))
               : translated("ExitAppInfo",
                            QStringLiteral("确定要退出 %1？\r\n再次启动此应用之前，按下按键不会有任何反应。"));

    QDialog dialog(nullptr);
    dialog.setObjectName(QStringLiteral("exitQuestionDialog"));
    dialog.setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(title);
    dialog.setMinimumSize(200, 120);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(10, 5, 10, 5);
    auto *label = new QLabel(text.arg(softwareName), &dialog);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    auto *askNoMore = new QCheckBox(translated("AskNoMore", QStringLiteral("不再询问")), &dialog);
    askNoMore->setObjectName(QStringLiteral("askNoMoreBox"));
    askNoMore->setStyleSheet(QStringLiteral("QCheckBox:focus { outline: none; }"));
    layout->addWidget(askNoMore);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    auto *exitButton = new QPushButton(translated("Exit", QStringLiteral("退出")), &dialog);
    exitButton->setObjectName(QStringLiteral("exitButton"));
    auto *cancelButton = new QPushButton(translated("Cancel", QStringLiteral("取消")), &dialog);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(exitButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(exitButton, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, &dialog, &QDialog::reject);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (askNoMore->isChecked())
        Utilities::setShowQueryExitApplicationDialogFlag(false);
    return true;
}

// ---- Sub-windows -----------------------------------------------------------------

void Orvane::showDebuggerWindow()
{
    if (m_debugger)
        bringToFront(m_debugger);
}

void Orvane::showSettingWindow()
{
    if (m_setting)
        bringToFront(m_setting);
}

void Orvane::showStoreWindow(const QString &page)
{
    Q_UNUSED(page)
}

void Orvane::showIconLibraryWindow()
{
}

// ---- Plugins and icon packs ------------------------------------------------------

void Orvane::loadPlugin(const QString &name, const QString &path)
{
    if (m_actionTree)
        m_actionTree->requestShowPlugin(name, path);
}

void Orvane::uninstallPlugin(const QString &name, const QString &path)
{
    Q_UNUSED(name)
    Q_UNUSED(path)
}

void Orvane::onUninstallUpdateOrvaneStoreDownloadedData(const QString &module,
                                                        const QString &fileName)
{
    Q_UNUSED(module)
    Q_UNUSED(fileName)
}

void Orvane::loadIconPack(const QString &name, const QString &folder)
{
    Q_UNUSED(name)
    Q_UNUSED(folder)
}

void Orvane::uninstallIconPack(const QString &name, const QString &folder)
{
    Q_UNUSED(name)
    Q_UNUSED(folder)
}

// ---- Keys ------------------------------------------------------------------------

void Orvane::onConnectActionCanvasLabelSignal(const QList<OVActionCanvasLabel *> &keys)
{
    using Key = OVActionCanvasLabel;
    using Inspector = OVPropertyInspectorWidget;
    for (Key *key : keys) {
        connect(key, &Key::sigKeyDownForPrivatePluginAction, m_inspector,
                &Inspector::sigKeyDownForPrivatePluginAction);
        connect(key, &Key::sigKeyUpForPrivatePluginAction, m_inspector,
                &Inspector::sigKeyUpForPrivatePluginAction);
        connect(key, &Key::sigWillAppearForPrivatePluginAction, m_inspector,
                &Inspector::sigWillAppearForPrivatePluginAction);
        connect(key, &Key::sigWillDisappearForPrivatePluginAction, m_inspector,
                &Inspector::sigWillDisappearForPrivatePluginAction);
        connect(key, &Key::sigShowSelectActionTipsWidget, m_inspector,
                &Inspector::showSelectActionTipsWidget);
        connect(key, &Key::sigShowAddActionTipsWidget, m_inspector,
                &Inspector::showAddActionTipsWidget);
        connect(key, &Key::sigShowActionPropertyInspectorWidget, m_inspector,
                &Inspector::showActionPropertyInspectorWidget);
        connect(key, &Key::tryToUpdateChoosingLabelPixmap, m_inspector,
                &Inspector::updatePropertyInspectorActionCanvasLabelPixmap);
        connect(key, &Key::sigSendYouTubeChatMessage, m_inspector,
                &Inspector::sendYouTubeChatMessage);
        connect(key, &Key::sigGetYouTubeViewersCounts, m_inspector,
                &Inspector::getYouTubeViewersCounts);
        connect(m_inspector, &Inspector::viewersCountsChanged, key, &Key::setYouTubeViewersCounts);
        connect(key, &Key::doubleClickedMultiAction, this, &Orvane::showMultiActionConfigWidget);
    }
}

void Orvane::showMultiActionConfigWidget()
{
    m_canvas->hide();
    m_inspector->show();
    m_actionTree->onMulticationsSetup();
}

void Orvane::showActionCanvasWidget()
{
    showNormalEditing();
}

void Orvane::showNormalEditing()
{
    m_canvas->show();
    m_inspector->show();
    m_actionTree->onNormalSetup();
}
