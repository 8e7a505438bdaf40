// The YouTube actions' panel: building its rows, the account status, the
// chat message counter and the two operations with their busy states.
#include "youtube/youtubepluginwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

#include "OVCommon/src/language/languageutilities.h"

namespace {

// The client answers every operation; this only ends one it never answers,
// after the longest the client may take.
constexpr int kDefaultOperationBoundMs = YouTube::kLongestOperationMs + 5000;
int s_operationBoundMs = kDefaultOperationBoundMs;

const char kStyle[] =
    "QLabel { color: rgb(255, 255, 255); border: none; }"
    "QPushButton { color: rgb(255, 255, 255); background-color: rgb(50, 50, 50); "
    "border: 1px solid rgb(71, 71, 71); border-top-left-radius: 5px; "
    "border-top-right-radius: 5px; border-bottom-right-radius: 0px; "
    "border-bottom-left-radius: 0px; }"
    "QPushButton:hover { background-color: rgb(60, 60, 60); }"
    "QTextEdit { color: rgb(255, 255, 255); border: 1px solid rgb(122, 122, 122); }";

const QString kLoginFailure = QStringLiteral("User login failure!");
const QString kChatUnanswered = QStringLiteral("Unable to send chat message. No answer in time.");
const QString kViewersUnanswered =
    QStringLiteral("Unable to get viewers counts! No answer in time.");

// The client's account status texts; anything else it sends is an address.
const QStringList kStatusPrefixes{
    QStringLiteral("Unable to get google user information!"),
    QStringLiteral("Account response is undefined or null."),
    QStringLiteral("正在登录，请稍候..."),
    QStringLiteral("Logging in, please wait..."),
    // The English logging-in text as first published, full-width comma.
    QStringLiteral("Logging in，Please Wait..."),
};

QHBoxLayout *rowLayout()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedSize(80, 24);
    return label;
}

QLabel *namedLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFixedHeight(24);
    return label;
}

QWidget *namedWidget(const char *name, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QPushButton *accountButton(const char *name, const QString &text, const QString &tip,
                           QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(60, 24);
    button->setToolTip(tip);
    return button;
}

// Shows as much of the text as the label's width takes; the tool tip holds
// all of it.
void showElided(QLabel *label, const QString &text)
{
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
    label->setToolTip(text);
}

// The first `limit` UTF-16 units, one fewer where the cut would split a
// surrogate pair: half a character must not be stored or posted.
QString cutToLimit(const QString &text, int limit)
{
    if (text.size() <= limit)
        return text;
    const int kept = text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
    return text.left(kept);
}

} // namespace

YouTubePluginWidget::YouTubePluginWidget(QWidget *parent)
    : QWidget(parent), youtube(this)
{
    chatBound = new QTimer(this);
    viewersBound = new QTimer(this);
    for (QTimer *bound : {chatBound, viewersBound}) {
        bound->setSingleShot(true);
        bound->setInterval(s_operationBoundMs);
    }
    connect(chatBound, &QTimer::timeout, this, [this] { operationUnanswered(true); });
    connect(viewersBound, &QTimer::timeout, this, [this] { operationUnanswered(false); });

    buildAccountRow();
    buildChatMessagePanel();
    buildViewersPanel();
    buildResultRows();
    buildLayout();
    setStyleSheet(QLatin1String(kStyle));
    alignTitleLabels();
    connectClient();
}

// The titles share one column, 80 pixels wide or as wide as the longest
// translation needs ("Number Of Viewers：" does not fit 80).
void YouTubePluginWidget::alignTitleLabels()
{
    const QList<QLabel *> titles = {accountTitleLabel, chatTitleLabel, viewersTitleLabel,
                                    chatResultTitleLabel, viewersResultTitleLabel};
    int width = 80;
    for (QLabel *title : titles) {
        title->ensurePolished();
        width = qMax(width, title->sizeHint().width());
    }
    for (QLabel *title : titles)
        title->setFixedWidth(width);
}

// The client may still report while it goes; the panel's widgets are gone
// by then.
YouTubePluginWidget::~YouTubePluginWidget()
{
    disconnect(&youtube, nullptr, this, nullptr);
}

void YouTubePluginWidget::overrideOperationBoundForTesting(int ms)
{
    s_operationBoundMs = ms > 0 ? ms : kDefaultOperationBoundMs;
}

void YouTubePluginWidget::buildAccountRow()
{
    accountTitleLabel = titleLabel(LanguageUtilities::translated("Account_", QStringLiteral("账号：")), this);
    accountStatusLabel = namedLabel("accountStatusLabel", this);
    accountStatusLabel->setText(LanguageUtilities::translated("PleaseLogin", QStringLiteral("请登录")));
    loginButton = accountButton(
        "loginButton", LanguageUtilities::translated("Login", QStringLiteral("登录")),
        LanguageUtilities::translated("LoginYouTube", QStringLiteral("登录YouTube账号")), this);
    logoutButton = accountButton(
        "logoutButton", LanguageUtilities::translated("Logout", QStringLiteral("注销")),
        LanguageUtilities::translated("LogoutYouTube", QStringLiteral("退出当前登录的YouTube账号")), this);
    logoutButton->hide();

    accountRowLayout = rowLayout();
    accountRowLayout->addWidget(accountTitleLabel);
    accountRowLayout->addWidget(accountStatusLabel, 2);
    accountRowLayout->addWidget(loginButton);
    accountRowLayout->addWidget(logoutButton);
}

void YouTubePluginWidget::buildChatMessagePanel()
{
    chatMessageWidget = namedWidget("chatMessageWidget", this);
    chatTitleLabel
        = titleLabel(LanguageUtilities::translated("Message_", QStringLiteral("消息：")), chatMessageWidget);
    chatMessageEdit = new QTextEdit(chatMessageWidget);
    chatMessageEdit->setObjectName(QStringLiteral("chatMessageEdit"));
    // Only the plain text is posted; pasted formatting would only mislead.
    chatMessageEdit->setAcceptRichText(false);
    chatMessageEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chatMessageEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    chatMessageEdit->setPlaceholderText(LanguageUtilities::translated(
        "YouTubeMessagePlaceholderText", QStringLiteral("在此输入 YouTube 聊天消息。")));
    chatMessageCounterLabel = namedLabel("chatMessageCounterLabel", chatMessageWidget);
    chatMessageCounterLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    chatMessageCounterLabel->setFocusPolicy(Qt::NoFocus);
    chatMessageCounterLabel->setText(QStringLiteral("0/%1").arg(kChatMessageLimit));

    chatEditorRowLayout = rowLayout();
    chatEditorRowLayout->addWidget(chatTitleLabel);
    chatEditorRowLayout->addWidget(chatMessageEdit);
    chatPanelLayout = new QVBoxLayout(chatMessageWidget);
    chatPanelLayout->setContentsMargins(0, 0, 0, 0);
    chatPanelLayout->addLayout(chatEditorRowLayout);
    chatPanelLayout->addWidget(chatMessageCounterLabel);
}

void YouTubePluginWidget::buildViewersPanel()
{
    viewersWidget = namedWidget("viewersWidget", this);
    viewersTitleLabel = titleLabel(
        LanguageUtilities::translated("ViewersCounts_", QStringLiteral("观众人数：")), viewersWidget);
    viewersCountLabel = namedLabel("viewersCountLabel", viewersWidget);
    viewersCountLabel->setToolTip(
        LanguageUtilities::translated("ViewersCountsTips", QStringLiteral("在此显示观众人数")));

    viewersRowLayout = new QHBoxLayout(viewersWidget);
    viewersRowLayout->setContentsMargins(0, 0, 0, 0);
    viewersRowLayout->addWidget(viewersTitleLabel);
    viewersRowLayout->addWidget(viewersCountLabel);
}

void YouTubePluginWidget::buildResultRow(ResultRow row, const char *rowName,
                                         const char *labelName, const QString &title,
                                         const QString &titleToolTip)
{
    row.widget = namedWidget(rowName, this);
    row.title = titleLabel(title, row.widget);
    row.title->setToolTip(titleToolTip);
    row.result = namedLabel(labelName, row.widget);
    row.result->resize(290, 24);
    row.layout = new QHBoxLayout(row.widget);
    row.layout->setContentsMargins(0, 0, 0, 0);
    row.layout->addWidget(row.title);
    row.layout->addWidget(row.result);
}

void YouTubePluginWidget::buildResultRows()
{
    const QString title = LanguageUtilities::translated("OperationResult_", QStringLiteral("操作结果："));

    buildResultRow({chatResultWidget, chatResultTitleLabel, chatResultLabel, chatResultRowLayout},
                   "chatResultWidget", "chatResultLabel", title,
                   LanguageUtilities::translated("ChatMessageOperationResultToolTips",
                                                 QStringLiteral("最后一次执行“聊天消息”操作返回的结果。")));
    buildResultRow({viewersResultWidget, viewersResultTitleLabel, viewersResultLabel, viewersResultRowLayout},
                   "viewersResultWidget", "viewersResultLabel", title,
                   LanguageUtilities::translated("ViewCountOperationResultToolTips",
                                                 QStringLiteral("最后一次执行“观众”操作返回的结果。")));

    // Through the result routines, so both operations start out idle.
    updateChatMessageRequestResult(LanguageUtilities::translated("NonExecutionChatMessageOperation",
                                                                 QStringLiteral("未执行“聊天消息”操作。")));
    updateViewersCountsRequestResult(LanguageUtilities::translated("NonExecutionViewCountOperation",
                                                                   QStringLiteral("未执行“观众”操作。")));
}

void YouTubePluginWidget::buildLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(accountRowLayout);
    layout->addWidget(chatMessageWidget);
    layout->addWidget(viewersWidget);
    layout->addWidget(chatResultWidget);
    layout->addWidget(viewersResultWidget);
}

void YouTubePluginWidget::connectClient()
{
    // The stored tokens first: a link kept from an earlier run is refreshed
    // rather than signed in anew.
    connect(loginButton, &QPushButton::clicked, this, [this] {
        youtube.whenTokensLoaded([this] { youtube.doOAuth(YouTube::GrantFlowAuthorizationCode); });
    });
    connect(logoutButton, &QPushButton::clicked, this, &YouTubePluginWidget::logout);
    connect(chatMessageEdit, &QTextEdit::textChanged, this, &YouTubePluginWidget::updateCounter);

    connect(&youtube, &YouTube::linkingFailed, this, &YouTubePluginWidget::onLinkingFailed);
    connect(&youtube, &YouTube::linkingSucceeded, this, &YouTubePluginWidget::onLinkingSucceeded);
    connect(&youtube, &YouTube::updateLoginStatus, this, &YouTubePluginWidget::updateLoginStatus);
    connect(&youtube, &YouTube::updateViewersCounts, this,
            &YouTubePluginWidget::updateViewersCounts);
    connect(&youtube, &YouTube::updateGetViewersCountsRequestResult, this,
            &YouTubePluginWidget::updateViewersCountsRequestResult);
    connect(&youtube, &YouTube::updateSendChatMessageRequestResult, this,
            &YouTubePluginWidget::updateChatMessageRequestResult);
}

void YouTubePluginWidget::doOAuth()
{
    if (oauthQueued)
        return;
    oauthQueued = true;
    youtube.whenTokensLoaded([this] {
        oauthQueued = false;
        if (youtube.getLinkedStatus() && youtube.getEmail().isEmpty())
            youtube.doOAuth(YouTube::GrantFlowAuthorizationCode);
    });
}

// The counter step runs on the new text and ends at its kept length.
void YouTubePluginWidget::setChatMessage(const QString &text, int length)
{
    chatMessageCounterLabel->setText(QStringLiteral("%1/%2").arg(length).arg(kChatMessageLimit));
    chatMessageEdit->setPlainText(text);
}

QString YouTubePluginWidget::chatMessage() const
{
    return chatMessageEdit->toPlainText();
}

void YouTubePluginWidget::showChatMessageWidget()
{
    viewersWidget->hide();
    viewersResultWidget->hide();
    chatMessageWidget->show();
    chatResultWidget->show();
}

void YouTubePluginWidget::showViewersCountsWidget()
{
    chatMessageWidget->hide();
    chatResultWidget->hide();
    viewersWidget->show();
    viewersResultWidget->show();
}

YouTubePluginWidget::Page YouTubePluginWidget::shownPage() const
{
    if (chatMessageWidget->isHidden() == viewersWidget->isHidden())
        return Page::None;
    return chatMessageWidget->isHidden() ? Page::ViewersCount : Page::ChatMessage;
}

// The busy state is set before the client is called: it may answer at once.
void YouTubePluginWidget::sendChatMessage(const QString &message)
{
    if (chatBusy)
        return;
    chatBusy = true;
    startOperation(chatBound);
    showElided(chatResultLabel,
               LanguageUtilities::translated("ExecutingChatMessageOperationToolTips",
                                             QStringLiteral("正在执行“聊天消息”操作，请稍候...")));
    youtube.sendChatMessage(message.isEmpty() ? chatMessageEdit->toPlainText() : message);
}

void YouTubePluginWidget::showViewersCounts()
{
    if (viewersBusy)
        return;
    viewersBusy = true;
    startOperation(viewersBound);
    viewersResultLabel->setText(LanguageUtilities::translated(
        "ExecutingViewCountOperationToolTips", QStringLiteral("正在执行“观众”操作，请稍候...")));
    youtube.getViewersCounts();
}

void YouTubePluginWidget::startOperation(QTimer *bound)
{
    bound->setInterval(s_operationBoundMs);
    bound->start();
}

void YouTubePluginWidget::operationUnanswered(bool chat)
{
    if (chat ? !chatBusy : !viewersBusy)
        return;
    const QString text = chat ? kChatUnanswered : kViewersUnanswered;
    qWarning().noquote() << text;
    if (chat)
        updateChatMessageRequestResult(text);
    else
        updateViewersCountsRequestResult(text);
}

void YouTubePluginWidget::updateChatMessageRequestResult(const QString &result)
{
    showElided(chatResultLabel, result);
    chatBusy = false;
    chatBound->stop();
}

void YouTubePluginWidget::updateViewersCountsRequestResult(const QString &result)
{
    showElided(viewersResultLabel, result);
    viewersBusy = false;
    viewersBound->stop();
}

void YouTubePluginWidget::updateAccountOAuthRequestResult(const QString &result)
{
    showElided(accountStatusLabel, result);
}

void YouTubePluginWidget::updateViewersCounts(const QString &count)
{
    viewersCountLabel->setText(count);
    emit viewersCountsChanged(count);
}

void YouTubePluginWidget::onLinkingFailed()
{
    updateAccountOAuthRequestResult(kLoginFailure);
}

void YouTubePluginWidget::onLinkingSucceeded() {}

// A status leaves the buttons as they are; an address signs in.
void YouTubePluginWidget::updateLoginStatus(const QString &text)
{
    if (isStatusText(text)) {
        updateAccountOAuthRequestResult(text);
        return;
    }
    loginButton->hide();
    logoutButton->show();
    accountStatusLabel->setText(text);
    accountStatusLabel->setToolTip(QString());
}

bool YouTubePluginWidget::isStatusText(const QString &text) const
{
    const QString loggingIn
        = LanguageUtilities::translated("LoggingInPleaseWait", QStringLiteral("正在登录，请稍候..."));
    if (!loggingIn.isEmpty() && text.startsWith(loggingIn))
        return true;
    for (const QString &prefix : kStatusPrefixes) {
        if (text.startsWith(prefix))
            return true;
    }
    return false;
}

// The result rows keep their texts.
void YouTubePluginWidget::logout()
{
    youtube.logoutCurrentAccount();
    accountStatusLabel->setText(LanguageUtilities::translated("PleaseLogin", QStringLiteral("请登录")));
    accountStatusLabel->setToolTip(QString());
    logoutButton->hide();
    loginButton->show();
}

void YouTubePluginWidget::updateCounter()
{
    const QString kept = cutToLimit(chatMessageEdit->toPlainText(), kChatMessageLimit);
    chatMessageCounterLabel->setText(
        QStringLiteral("%1/%2").arg(kept.size()).arg(kChatMessageLimit));
    emit chatMessageChanged(kept);
}
