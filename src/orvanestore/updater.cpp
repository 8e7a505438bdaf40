/*
 * Builds the update window and routes each check's outcome into it. The constructor lays out a
 * label, a progress bar and six buttons that all start hidden; showButtons later picks which ones
 * appear, and a release-notes view is added to the upper layout only when notes must be shown.
 * UpdateCheck's three signals land in showUpdate, showUpToDate or showCheckFailure, which set the
 * label and buttons through isShowUpdateWidget and then raise and show the window. m_silent, set
 * by checkForUpdates, keeps the window hidden for "up to date" and for failures. Closing the
 * window cancels any download and check and destroys the notes view.
 */
#include "orvanestore/updater.h"

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "core/ovcoreconfiguration.h"
#include "orvanebuildconfig.h"
#include "orvanestore/updatecheck.h"
#include "ovlibrary/ovlibrary.h"
#include "ovlibrary/storage/downloader.h"
#include "ovlibrary/ui/webengineview.h"
#include "widgets/windowplacement.h"

#include <QCloseEvent>
#include <QColor>
#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <QWebEngineSettings>

namespace {

// Fallback for the AlreadyIsLastVersion text; showUpToDate fills %1 with the software name and %2
// with ORVANE_APPLICATION_VERSION.
const QString kUpToDateText =
    QStringLiteral("你当前使用的版本已经是最新版本了！\n%1 %2 是最新版本。");
// Set once on the window in the constructor, so it applies to every child label and button; the
// release-notes view gets the same grey through setBackgroundColor instead.
const char kWindowStyle[] =
    "QWidget { background-color: rgb(212, 208, 200); }"
    "QLabel { background-color: rgb(212, 208, 200); }"
    "QPushButton { background-color: rgb(212, 208, 200); border: 1px solid rgb(122, 122, 122); "
    "border-radius: 5px 5px 0px 0px; }"
    "QPushButton:hover { background-color: rgb(225, 225, 225); }";

// Every button is made hidden; only showButtons and showDownloadFailure make them visible, so a
// new window shows no buttons until a check result arrives.
QPushButton *makeButton(QWidget *parent, const QString &text, int width)
{
    auto *button = new QPushButton(text, parent);
    // At least the given width, wider where a translation needs it.
    button->setMinimumWidth(width);
    button->setFixedHeight(24);
    button->hide();
    return button;
}

} // namespace

Updater::Updater(QWidget *parent) : QWidget(parent)
{
    // The window is modal whenever it is shown, which blocks the rest of the application while a
    // check result or download is on screen.
    setAttribute(Qt::WA_ShowModal);
    // With CustomizeWindowHint and only the title and close hints, the frame has no minimize or
    // maximize buttons; its close button goes through closeEvent just like Ok, Not now and Close
    // do.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(LanguageUtilities::translated("AppUpdates", QStringLiteral("应用更新")));
    setMinimumSize(480, 320);
    WindowPlacement::placeWhenShown(this);

    m_label = new QLabel(LanguageUtilities::translated("HaveNewVersion_", QStringLiteral("检测到新版本：V")),
                         this);
    m_label->setObjectName(QStringLiteral("updateMessageLabel"));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A member because releaseNotesView adds the notes view to this layout later, below the label.
    m_upperLayout = new QVBoxLayout;
    m_upperLayout->setContentsMargins(0, 0, 0, 0);
    m_upperLayout->addWidget(m_label);
    m_upperLayout->addSpacing(5);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setAlignment(Qt::AlignCenter);
    m_progressBar->setMinimum(0);
    // Stays hidden until startUpdate shows it; isShowUpdateWidget hides it again for every check
    // result.
    m_progressBar->hide();
    buildButtons();

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    // Only some of these are visible at any moment; the stretches on both sides keep the visible
    // ones centred.
    for (QPushButton *button : {m_okButton, m_startButton, m_notNowButton, m_cancelButton,
                                m_retryButton, m_closeButton})
        buttonRow->addWidget(button);
    buttonRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    // Stretch factor 1 gives the upper part all extra height, so the notes view grows with the
    // window.
    layout->addLayout(m_upperLayout, 1);
    layout->addSpacing(5);
    layout->addWidget(m_progressBar);
    layout->addSpacing(5);
    layout->addLayout(buttonRow);
    setStyleSheet(QLatin1String(kWindowStyle));
    m_check = new UpdateCheck(this);
    connectCheck();
}

void Updater::connectCheck()
{
    connect(m_check, &UpdateCheck::sigUpdateAvailable, this, &Updater::showUpdate);
    connect(m_check, &UpdateCheck::sigUpToDate, this, &Updater::showUpToDate);
    connect(m_check, &UpdateCheck::sigFailed, this, &Updater::showCheckFailure);
}

void Updater::buildButtons()
{
    m_okButton = makeButton(this, LanguageUtilities::translated("Ok", QStringLiteral("确定")), 40);
    m_startButton
        = makeButton(this, LanguageUtilities::translated("StartUpdate", QStringLiteral("开始更新")), 80);
    m_notNowButton
        = makeButton(this, LanguageUtilities::translated("NotUpdate", QStringLiteral("暂不更新")), 80);
    m_cancelButton = makeButton(this, LanguageUtilities::translated("Cancel", QStringLiteral("取消")), 40);
    m_retryButton = makeButton(this, LanguageUtilities::translated("Retry", QStringLiteral("重试")), 80);
    m_closeButton = makeButton(this, LanguageUtilities::translated("Close", QStringLiteral("关闭")), 80);
    m_okButton->setObjectName(QStringLiteral("updateOkButton"));
    m_retryButton->setObjectName(QStringLiteral("updateRetryButton"));
    m_closeButton->setObjectName(QStringLiteral("updateCloseButton"));
    m_startButton->setObjectName(QStringLiteral("updateStartButton"));
    m_notNowButton->setObjectName(QStringLiteral("updateNotNowButton"));
    m_cancelButton->setObjectName(QStringLiteral("updateCancelButton"));
    // Ok, Not now and Close only close the window; Retry runs startUpdate again with the manifest
    // of the last check rather than starting a new check.
    connect(m_okButton, &QPushButton::clicked, this, &Updater::doNotUpdate);
    connect(m_startButton, &QPushButton::clicked, this, &Updater::startUpdate);
    connect(m_notNowButton, &QPushButton::clicked, this, &Updater::doNotUpdate);
    connect(m_cancelButton, &QPushButton::clicked, this, &Updater::cancelUpdate);
    connect(m_retryButton, &QPushButton::clicked, this, &Updater::startUpdate);
    connect(m_closeButton, &QPushButton::clicked, this, &Updater::doNotUpdate);
}

Updater::~Updater()
{
    // The folder is being opened: that thread must not outlive the window.
    if (m_folderOpener)
        m_folderOpener->wait();
    // The downloader has no parent and may be inside one of its own signals
    // when the window goes: it is deleted once control is back in the loop.
    if (m_downloader) {
        // Disconnecting before cancelDownload keeps any signal the downloader still sends from
        // reaching a window that is being destroyed.
        m_downloader->disconnect(this);
        m_downloader->cancelDownload();
        m_downloader->deleteLater();
    }
}

Downloader *Updater::downloader()
{
    // Made on first use and without a parent, so only the destructor frees it; its four signals
    // drive the label, progress bar and the final hand-over.
    if (!m_downloader) {
        m_downloader = new Downloader(nullptr);
        connect(m_downloader, &Downloader::sigDownloadCompleted, this,
                &Updater::downloadCompleted);
        connect(m_downloader, &Downloader::sigGetContentLength, this,
                &Updater::updateTotalLength);
        connect(m_downloader, &Downloader::sigUpdateDownloadProgress, this,
                &Updater::updateDownloadProgress);
        connect(m_downloader, &Downloader::sigDownloadError, this, &Updater::downloadError);
    }
    return m_downloader;
}

bool Updater::checkIsNetworkOnline()
{
    // Asking whether the network is online creates the downloader if there is none yet.
    return downloader()->checkIsNetworkOnline();
}

bool Updater::isChecking() const
{
    return m_check->isRunning();
}

bool Updater::isDownloading() const
{
    // Unlike checkIsNetworkOnline, this does not create a downloader: with none, nothing is
    // downloading.
    return m_downloader && m_downloader->isDownloading();
}

WebEngineView *Updater::releaseNotesView()
{
    // Built once and reused; closeEvent deletes it and clears the pointer, so the next update
    // shown builds a new one.
    if (m_releaseNotesView)
        return m_releaseNotesView;
    const QString iconPath =
        QDir::toNativeSeparators(OVLibrary::resourcePath(OVCoreConfiguration::getSoftwareIcon()));
    m_releaseNotesView = new WebEngineView(OVCoreConfiguration::getSoftwareUUID(),
                                           OVCoreConfiguration::getSoftwareName(), iconPath,
                                           LanguageUtilities::instance(nullptr), this);
    m_releaseNotesView->setObjectName(QStringLiteral("releaseNotesView"));
    m_releaseNotesView->setContextMenuPolicy(Qt::NoContextMenu);
    // The notes come from the network: shown, never run.
    m_releaseNotesView->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    m_releaseNotesView->setBackgroundColor(QColor(212, 208, 200));
    m_upperLayout->addWidget(m_releaseNotesView, 1);
    return m_releaseNotesView;
}

bool Updater::needToUpdate(const QString &version)
{
    return UpdateCheck::needToUpdate(version);
}

void Updater::checkForUpdates(bool silent)
{
    qInfo() << "checkForUpdates";
    if (isChecking()) {
        // The user asking during the quiet start-up check gets its answer.
        m_silent = m_silent && silent;
        return;
    }
    // A running download wins: no check starts and m_silent keeps its value.
    if (isDownloading())
        return;
    // Read by showUpToDate and showCheckFailure when the result arrives.
    m_silent = silent;
    m_check->start();
}

// A newer version is shown even for a silent check.
void Updater::showUpdate(const QString &version, const QString &notesHtml)
{
    isShowUpdateWidget(true, version, notesHtml);
    finishCheck();
}

// The user learns that the check failed, and why; a quiet check only logs it.
void Updater::showCheckFailure(const QString &reason)
{
    // A silent check leaves the window hidden and skips finishCheck; the failure is only logged.
    if (m_silent)
        return;
    m_label->setText(QStringLiteral("Unable to check for updates: %1").arg(reason));
    isShowUpdateWidget(false, QString(), QString());
    finishCheck();
}

void Updater::showUpToDate()
{
    if (m_silent)
        return;
    m_label->setText(
        LanguageUtilities::translated("AlreadyIsLastVersion", kUpToDateText)
            .arg(OVCoreConfiguration::getSoftwareName(), QStringLiteral(ORVANE_APPLICATION_VERSION)));
    isShowUpdateWidget(false, QString(), QString());
    finishCheck();
}

void Updater::finishCheck()
{
    // Raising before showing also brings an already visible window to the front.
    raise();
    show();
}

void Updater::isShowUpdateWidget(bool show, const QString &version, const QString &html)
{
    m_progressBar->hide();
    if (!show) {
        if (m_releaseNotesView)
            m_releaseNotesView->hide();
        showButtons(true, false, false, false);
        return;
    }
    m_label->setText(LanguageUtilities::translated("HaveNewVersion_", QStringLiteral("检测到新版本：V"))
                     + version);
    // The notes may be empty when they could not be read; the view is still shown.
    releaseNotesView()->setHtml(html, QUrl());
    m_releaseNotesView->show();
    m_startButton->setText(LanguageUtilities::translated("StartUpdate", QStringLiteral("开始更新")));
    m_notNowButton->setText(LanguageUtilities::translated("NotUpdate", QStringLiteral("暂不更新")));
    showButtons(false, true, true, false);
}

// Retry and Close are always hidden here; showDownloadFailure shows them after calling this.
void Updater::showButtons(bool ok, bool start, bool notNow, bool cancel)
{
    m_okButton->setVisible(ok);
    m_startButton->setVisible(start);
    m_notNowButton->setVisible(notNow);
    m_cancelButton->setVisible(cancel);
    m_retryButton->hide();
    m_closeButton->hide();
}

void Updater::doNotUpdate()
{
    close();
}

void Updater::closeEvent(QCloseEvent *event)
{
    // Same two cancel calls as cancelUpdate, so closing by any route stops a running download.
    if (m_downloader) {
        m_downloader->cancelSingleDownload();
        m_downloader->cancelDownload();
    }
    // A check whose fetch was just dropped is over.
    m_check->cancel();
    // The notes' page goes with the window: the application may end before
    // this window is deleted, and the engine must not outlive it with a page.
    delete m_releaseNotesView;
    // Cleared so releaseNotesView builds a new view and isShowUpdateWidget does not touch the
    // deleted one.
    m_releaseNotesView = nullptr;
    QWidget::closeEvent(event);
}
