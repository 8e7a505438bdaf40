// The main window's slots: the exit question, the sub-windows, plugins and
// icon packs from the store, the wiring of new keys to the inspector, and
// the switch between the device canvas and the multi-action editor.
#include "shell/orvane.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "actioneditors/ovmultiactionconfigwidget.h"
#include "actionlibrary/ovactiontreewidget.h"
#include "core/ovcoreconfiguration.h"
#include "devicecanvas/ovactioncanvaswidget.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "orvanestore/oviconlibrary.h"
#include "orvanestore/ovstore.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "propertypanel/ovactionpropertyinspectorlabel.h"
#include "propertypanel/ovpropertyinspectorwidget.h"
#include "settings/ovsetting.h"
#include "settings/ovuploaddialog.h"
#include "shell/ovdebugger.h"
#include "widgets/windowplacement.h"

namespace {

// Shows a parentless window in front, restored if it was minimised.
void bringToFront(QWidget *window)
{
    window->show();
    window->activateWindow();
    // Clears only the minimised bit and keeps others such as maximised, so a minimised window
    // comes back in its former state.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
}

// The first record of `records` for `fileName`; empty when none is.
QJsonObject recordNamed(const QJsonArray &records, const QString &fileName)
{
    for (const QJsonValue &record : records) {
        if (record.toObject().value(QStringLiteral("fileName")).toString() == fileName)
            return record.toObject();
    }
    // Callers that read "title" from this get an empty string, which the uninstall code below
    // checks for.
    return QJsonObject();
}

// Only plugins are looked up for the current device. An unknown module gives an empty array, so
// recordNamed then finds nothing.
QJsonArray downloadedRecords(const QString &module)
{
    if (module == QLatin1String("plugins"))
        return OVStoreCacheHandler::getDownloadedPluginsData(Utilities::getCurrentDevice());
    if (module == QLatin1String("icons"))
        return OVStoreCacheHandler::getDownloadedIconsData(QString());
    if (module == QLatin1String("music"))
        return OVStoreCacheHandler::getDownloadedMusicData(QString());
    if (module == QLatin1String("sounds"))
        return OVStoreCacheHandler::getDownloadedSoundsData(QString());
    return QJsonArray();
}

// A name from the store or a panel is joined to a folder only when it is
// one plain item name of the module.
bool isUsableItemName(const char *module, const QString &name)
{
    // Every caller does nothing further when this returns false; the warning is the only trace of
    // a refused name.
    if (OVStoreCacheHandler::isStoreItemName(QLatin1String(module), name))
        return true;
    qWarning().noquote() << "Refused" << module << "item name:" << name;
    return false;
}

} // namespace

// Closes without deleting, so each window can be shown again. Each pointer is checked because any
// of these windows may not exist.
void Orvane::closeSubWindows()
{
    if (m_uploadDialog)
        m_uploadDialog->close();
    if (m_inspector)
        m_inspector->closePluginInstallerWindows();
    if (m_iconLibrary)
        m_iconLibrary->close();
    if (m_setting) {
        m_setting->closeUpdateWindow();
        m_setting->close();
    }
    if (m_store)
        m_store->close();
}

void Orvane::releaseSubWindows()
{
    if (m_uploadDialog) {
        // A close now must neither cancel an upload nor touch the device.
        m_uploadDialog->setSoftwareRelease(true);
        m_uploadDialog->close();
        delete m_uploadDialog;
    }
    // Without a close: its close would ask to be released again.
    delete m_iconLibrary;
    // Nulled so that a later loadIconPack or uninstallIconPack does nothing instead of reaching
    // the deleted library.
    m_iconLibrary = nullptr;
    if (m_store) {
        m_store->close();
        delete m_store;
    }
    if (m_setting) {
        m_setting->closeUpdateWindow();
        m_setting->close();
        delete m_setting;
    }
}

// ---- Exit ------------------------------------------------------------------------

void Orvane::exitOrvane()
{
    // The question is asked only while the flag is set; a refusal returns before anything is
    // closed.
    if (Utilities::getShowQueryExitApplicationDialogFlag() && !askExitQuestion())
        return;
    closeSubWindows();
    // The event loop ends with code 0, which runEventLoop in the main program returns once the
    // keychain wait is done.
    QCoreApplication::exit(0);
}

bool Orvane::askExitQuestion()
{
    const QString softwareName = OVCoreConfiguration::getSoftwareName();
    const bool nenora = OVCoreConfiguration::getSoftwareUUID() == QLatin1String("nenora");
    // The "nenora" edition gets a warning title and its own text. Every other edition is titled
    // with the software name.
    const QString title
        = nenora ? LanguageUtilities::translated("Warning", QStringLiteral("警告")) : softwareName;
    const QString text = nenora
        ? LanguageUtilities::translated("ExitAppInfo_1",
                                        QStringLiteral("%1 将在退出软件后失去每个键的功能。"))
        : LanguageUtilities::translated(
            "ExitAppInfo", QStringLiteral("确定要退出 %1？\r\n再次启动此应用之前，按下按键不会有任何反应。"));

    // A local, parentless dialog run modally by exec; the widgets given &dialog as parent are
    // deleted with it when this method returns.
    QDialog dialog(nullptr);
    dialog.setObjectName(QStringLiteral("exitQuestionDialog"));
    // Leaves only a close button in the title bar. Closing there rejects the dialog, the same as
    // Cancel.
    dialog.setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(title);
    dialog.setMinimumSize(200, 120);
    WindowPlacement::placeWhenShown(&dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(10, 5, 10, 5);
    auto *label = new QLabel(text.arg(softwareName), &dialog);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    auto *askNoMore
        = new QCheckBox(LanguageUtilities::translated("AskNoMore", QStringLiteral("不再询问")), &dialog);
    askNoMore->setObjectName(QStringLiteral("askNoMoreBox"));
    askNoMore->setStyleSheet(QStringLiteral("QCheckBox:focus { outline: none; }"));
    layout->addWidget(askNoMore);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    auto *exitButton
        = new QPushButton(LanguageUtilities::translated("Exit", QStringLiteral("退出")), &dialog);
    exitButton->setObjectName(QStringLiteral("exitButton"));
    auto *cancelButton
        = new QPushButton(LanguageUtilities::translated("Cancel", QStringLiteral("取消")), &dialog);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(exitButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(exitButton, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, &dialog, &QDialog::reject);

    // Anything but the Exit button, including Escape and the close button, keeps the application
    // running and leaves the flag as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // "Ask no more" is saved only on exit, so checking it and then cancelling still asks next
    // time.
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
    // Nothing is shown when settingWindow() gives no window.
    if (OVSetting *setting = settingWindow())
        bringToFront(setting);
}

void Orvane::showStoreWindow(const QString &page)
{
    if (!m_store)
        return;
    // A visible store is only brought forward. In both cases loadStore then gets the requested
    // page.
    if (m_store->isVisible()) {
        m_store->activateWindow();
        m_store->raise();
    }
    m_store->loadStore(page);
}

void Orvane::showIconLibraryWindow()
{
    // Each call makes a new library, and m_iconLibrary points to the newest one.
    auto *library = new OVIconLibrary(nullptr);
    m_iconLibrary = library;
    // The library is deleted after its signal handler returns. The pointer is cleared only if it
    // still names this library, so an older library's release leaves a newer one in place.
    connect(library, &OVIconLibrary::sigReleaseIconLibrary, this, [this, library] {
        library->deleteLater();
        if (m_iconLibrary == library)
            m_iconLibrary = nullptr;
    });
    connect(library, &OVIconLibrary::sigUninstallIconLibrary, this,
            &Orvane::onUninstallUpdateOrvaneStoreDownloadedData);
    // m_inspector is used here without a check, so it must exist before this is called.
    connect(library, &OVIconLibrary::sigUpdateActionIcon,
            m_inspector->getActionPropertyInspectorLabel(),
            &OVActionPropertyInspectorLabel::loadCustomImage);
    library->show();
}

// ---- Plugins and icon packs ------------------------------------------------------

void Orvane::loadPlugin(const QString &name, const QString &path)
{
    // Does nothing without an action tree or when the name is refused.
    if (m_actionTree && isUsableItemName("plugins", name))
        m_actionTree->requestShowPlugin(name, path);
}

void Orvane::uninstallPlugin(const QString &name, const QString &path)
{
    if (!m_actionTree || !isUsableItemName("plugins", name))
        return;
    // The title is read before onUninstallUpdateOrvaneStoreDownloadedData updates the cache with
    // "uninstall". A missing record gives an empty title.
    const QString title = recordNamed(downloadedRecords(QStringLiteral("plugins")), name)
                              .value(QStringLiteral("title"))
                              .toString();
    onUninstallUpdateOrvaneStoreDownloadedData(QStringLiteral("plugins"), name);
    // Depending on isDeletePluginDir for this title and name, the plugin's folder is either
    // removed through requestUninstallPlugin or the plugin is only hidden.
    if (OVStoreCacheHandler::isDeletePluginDir(title, name))
        m_actionTree->requestUninstallPlugin(name, path);
    else
        m_actionTree->requestHidePlugin(name, path);
}

// Also reached from a library's sigUninstallIconLibrary, with the module that signal carries.
void Orvane::onUninstallUpdateOrvaneStoreDownloadedData(const QString &module,
                                                        const QString &fileName)
{
    // Without a store object, even the cache is left unchanged.
    if (!m_store)
        return;
    // When no record matches, the cache update gets empty title, localFile and serverFile.
    const QJsonObject record = recordNamed(downloadedRecords(module), fileName);
    const QString title = record.value(QStringLiteral("title")).toString();
    OVStoreCacheHandler::updateStoreCacheData(module, title, fileName,
                                              record.value(QStringLiteral("localFile")).toString(),
                                              record.value(QStringLiteral("serverFile")).toString(),
                                              QStringLiteral("uninstall"));
    // The store page is told only while it is visible and a title was found. For the "plugins"
    // module the message is {"orvaneStoreModule":"plugins", "orvaneStoreEvent":"uninstall",
    // "payload":{"title":…}}.
    if (m_store->isVisible() && !title.isEmpty()) {
        m_store->sendMessage(QJsonObject{
            {QStringLiteral("orvaneStoreModule"), module},
            {QStringLiteral("orvaneStoreEvent"), QStringLiteral("uninstall")},
            {QStringLiteral("payload"), QJsonObject{{QStringLiteral("title"), title}}}});
    }
}

void Orvane::loadIconPack(const QString &name, const QString &folder)
{
    // m_iconLibrary is set only while a library from showIconLibraryWindow exists, so without one
    // the pack is not loaded.
    if (m_iconLibrary && isUsableItemName("icons", name))
        m_iconLibrary->loadIconPack(name, folder, false);
}

void Orvane::uninstallIconPack(const QString &name, const QString &folder)
{
    if (m_iconLibrary && isUsableItemName("icons", name))
        m_iconLibrary->requestUninstallIconPack(name, folder);
}

// ---- Keys ------------------------------------------------------------------------

void Orvane::onConnectActionCanvasLabelSignal(const QList<OVActionCanvasLabel *> &keys)
{
    using Key = OVActionCanvasLabel;
    using Inspector = OVPropertyInspectorWidget;
    // Call this once per key. The connections are not unique, so a second call for the same key
    // makes each signal arrive twice.
    for (Key *key : keys) {
        // The four private plugin events are forwarded signal to signal, so they are re-emitted by
        // the inspector itself.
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
        // This runs the other way: one viewer count from the inspector reaches every key connected
        // here.
        connect(m_inspector, &Inspector::viewersCountsChanged, key, &Key::setYouTubeViewersCounts);
        // The double-clicked key becomes sender() in showMultiActionConfigWidget.
        connect(key, &Key::doubleClickedMultiAction, this, &Orvane::showMultiActionConfigWidget);
    }
}

void Orvane::showMultiActionConfigWidget()
{
    m_canvas->hide();
    m_inspector->onShowMultiActionConfigWidget();
    m_inspector->show();
    // sender() is the key that emitted doubleClickedMultiAction. When this is called directly and
    // not through a signal, it is null.
    m_multiActionEditor->setMultiActionPointer(sender());
    // The editor gets its key before it is shown. The action tree is then set up for multi-actions
    // last, after the canvas has been replaced.
    m_multiActionEditor->show();
    m_actionTree->onMulticationsSetup();
}

void Orvane::showActionCanvasWidget()
{
    // Returning from the multi-action editor restores the normal editing layout.
    showNormalEditingLayout();
}
