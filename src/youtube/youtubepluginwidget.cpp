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
// How long each operation waits for the client before it is ended here. It is read again by every
// startOperation, so a value set through overrideOperationBoundForTesting also reaches panels
// built earlier.
int s_operationBoundMs = kDefaultOperationBoundMs;

// The style sheet set on the whole panel at the end of construction. It is applied before
// alignTitleLabels measures the titles.
const char kStyle[] =
    "QLabel { color: rgb(255, 255, 255); border: none; }"
    "QPushButton { color: rgb(255, 255, 255); background-color: rgb(50, 50, 50); "
    "border: 1px solid rgb(71, 71, 71); border-top-left-radius: 5px; "
    "border-top-right-radius: 5px; border-bottom-right-radius: 0px; "
    "border-bottom-left-radius: 0px; }"
    "QPushButton:hover { background-color: rgb(60, 60, 60); }"
    "QTextEdit { color: rgb(255, 255, 255); border: 1px solid rgb(122, 122, 122); }";

// Shown in the account row when the client reports linkingFailed; it does not go through the
// translation lookup.
const QString kLoginFailure = QStringLiteral("User login failure!");
// Both texts come from operationUnanswered only: they are logged with qWarning and then shown
// through the result routine, which also clears the busy flag.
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

// Returns a layout with no parent and no margins; it gets its owner once it is added to another
// layout.
QHBoxLayout *rowLayout()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

// Fixed at 80 by 24 here; alignTitleLabels may later widen all titles to the same fixed width, and
// the height stays 24.
QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedSize(80, 24);
    return label;
}

// The object name lets the label be found by name; only the height is fixed, so the width follows
// the layout.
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

// Both account buttons share one fixed 60 by 24 size, so swapping Login and Logout does not shift
// the row.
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
    // Elides to the width the label has at the moment of the call; a later resize does not redo
    // the elision, but the tool tip always holds the whole text.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
    label->setToolTip(text);
}

// The first `limit` UTF-16 units, one fewer where the cut would split a
// surrogate pair: half a character must not be stored or posted.
QString cutToLimit(const QString &text, int limit)
{
    // Text of at most `limit` units is returned as it is.
    if (text.size() <= limit)
        return text;
    // Index limit-1 is the last unit kept. With limit 200 and a high surrogate at index 199, its
    // low half at index 200 would be cut off, so only 199 units are kept.
    const int kept = text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
    return text.left(kept);
}

} // namespace

// The order matters: the timers must exist before buildResultRows, because the result routines it
// calls stop them; the style sheet must be set before alignTitleLabels measures; and the client is
// wired up last, once every widget it updates exists.
YouTubePluginWidget::YouTubePluginWidget(QWidget *parent)
    : QWidget(parent), m_youtube(this)
{
    // Single-shot timers, one per operation; each timeout reports the matching operation as
    // unanswered.
    m_chatBound = new QTimer(this);
    m_viewersBound = new QTimer(this);
    for (QTimer *bound : {m_chatBound, m_viewersBound}) {
        bound->setSingleShot(true);
        bound->setInterval(s_operationBoundMs);
    }
    // The lambda's flag picks the chat operation (true) or the viewer count (false).
    connect(m_chatBound, &QTimer::timeout, this, [this] { operationUnanswered(true); });
    connect(m_viewersBound, &QTimer::timeout, this, [this] { operationUnanswered(false); });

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
    // The titles of all five rows, including the two result rows that share one translated title.
    const QList<QLabel *> titles = {m_accountTitleLabel, m_chatTitleLabel, m_viewersTitleLabel,
                                    m_chatResultTitleLabel, m_viewersResultTitleLabel};
    // Starts at 80, the size titleLabel gives, so the column never gets narrower than that.
    int width = 80;
    for (QLabel *title : titles) {
        // Polishing applies the style sheet before the widget is shown, so sizeHint measures the
        // styled text.
        title->ensurePolished();
        width = qMax(width, title->sizeHint().width());
    }
    // setFixedWidth replaces the width from setFixedSize and leaves the fixed height of 24 in
    // place.
    for (QLabel *title : titles)
        title->setFixedWidth(width);
}

// The client may still report while it goes; the panel's widgets are gone
// by then.
YouTubePluginWidget::~YouTubePluginWidget()
{
    // Removes every connection from any client signal to any slot of this panel.
    disconnect(&m_youtube, nullptr, this, nullptr);
}

void YouTubePluginWidget::overrideOperationBoundForTesting(int ms)
{
    // Zero or a negative value restores the default. Running timers keep their interval until the
    // next startOperation.
    s_operationBoundMs = ms > 0 ? ms : kDefaultOperationBoundMs;
}

void YouTubePluginWidget::buildAccountRow()
{
    // The account row starts with the please-log-in text and the Login button.
    m_accountTitleLabel = titleLabel(LanguageUtilities::translated("Account_", QStringLiteral("账号：")), this);
    m_accountStatusLabel = namedLabel("accountStatusLabel", this);
    m_accountStatusLabel->setText(LanguageUtilities::translated("PleaseLogin", QStringLiteral("请登录")));
    m_loginButton = accountButton(
        "loginButton", LanguageUtilities::translated("Login", QStringLiteral("登录")),
        LanguageUtilities::translated("LoginYouTube", QStringLiteral("登录YouTube账号")), this);
    m_logoutButton = accountButton(
        "logoutButton", LanguageUtilities::translated("Logout", QStringLiteral("注销")),
        LanguageUtilities::translated("LogoutYouTube", QStringLiteral("退出当前登录的YouTube账号")), this);
    // Logout stays hidden until updateLoginStatus receives an address.
    m_logoutButton->hide();

    m_accountRowLayout = rowLayout();
    m_accountRowLayout->addWidget(m_accountTitleLabel);
    // Stretch 2 gives the status label the spare width of the row, between the fixed title and the
    // fixed buttons.
    m_accountRowLayout->addWidget(m_accountStatusLabel, 2);
    m_accountRowLayout->addWidget(m_loginButton);
    m_accountRowLayout->addWidget(m_logoutButton);
}

void YouTubePluginWidget::buildChatMessagePanel()
{
    m_chatMessageWidget = namedWidget("chatMessageWidget", this);
    m_chatTitleLabel
        = titleLabel(LanguageUtilities::translated("Message_", QStringLiteral("消息：")), m_chatMessageWidget);
    m_chatMessageEdit = new QTextEdit(m_chatMessageWidget);
    m_chatMessageEdit->setObjectName(QStringLiteral("chatMessageEdit"));
    // Only the plain text is posted; pasted formatting would only mislead.
    m_chatMessageEdit->setAcceptRichText(false);
    m_chatMessageEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chatMessageEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_chatMessageEdit->setPlaceholderText(LanguageUtilities::translated(
        "YouTubeMessagePlaceholderText", QStringLiteral("在此输入 YouTube 聊天消息。")));
    // The counter starts at 0 of kChatMessageLimit and is rewritten by updateCounter on every text
    // change.
    m_chatMessageCounterLabel = namedLabel("chatMessageCounterLabel", m_chatMessageWidget);
    m_chatMessageCounterLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_chatMessageCounterLabel->setFocusPolicy(Qt::NoFocus);
    m_chatMessageCounterLabel->setText(QStringLiteral("0/%1").arg(kChatMessageLimit));

    m_chatEditorRowLayout = rowLayout();
    m_chatEditorRowLayout->addWidget(m_chatTitleLabel);
    m_chatEditorRowLayout->addWidget(m_chatMessageEdit);
    // The panel's vertical layout is installed on the chat widget; adding the editor row to it
    // gives that row an owner.
    m_chatPanelLayout = new QVBoxLayout(m_chatMessageWidget);
    m_chatPanelLayout->setContentsMargins(0, 0, 0, 0);
    m_chatPanelLayout->addLayout(m_chatEditorRowLayout);
    m_chatPanelLayout->addWidget(m_chatMessageCounterLabel);
}

void YouTubePluginWidget::buildViewersPanel()
{
    m_viewersWidget = namedWidget("viewersWidget", this);
    m_viewersTitleLabel = titleLabel(
        LanguageUtilities::translated("ViewersCounts_", QStringLiteral("观众人数：")), m_viewersWidget);
    m_viewersCountLabel = namedLabel("viewersCountLabel", m_viewersWidget);
    m_viewersCountLabel->setToolTip(
        LanguageUtilities::translated("ViewersCountsTips", QStringLiteral("在此显示观众人数")));

    // Made with the viewers widget as its parent, so the layout is installed on that widget at
    // once.
    m_viewersRowLayout = new QHBoxLayout(m_viewersWidget);
    m_viewersRowLayout->setContentsMargins(0, 0, 0, 0);
    m_viewersRowLayout->addWidget(m_viewersTitleLabel);
    m_viewersRowLayout->addWidget(m_viewersCountLabel);
}

// `row` is passed by value, but its fields are references to the panel's members, so each
// assignment below writes the member itself.
void YouTubePluginWidget::buildResultRow(ResultRow row, const char *rowName,
                                         const char *labelName, const QString &title,
                                         const QString &titleToolTip)
{
    row.widget = namedWidget(rowName, this);
    row.title = titleLabel(title, row.widget);
    row.title->setToolTip(titleToolTip);
    row.result = namedLabel(labelName, row.widget);
    // This width is what showElided measures against while the panel is still being built
    // (buildResultRows calls it at once), until the layout sets another size.
    row.result->resize(290, 24);
    row.layout = new QHBoxLayout(row.widget);
    row.layout->setContentsMargins(0, 0, 0, 0);
    row.layout->addWidget(row.title);
    row.layout->addWidget(row.result);
}

void YouTubePluginWidget::buildResultRows()
{
    // One translated title is shared by both result rows.
    const QString title = LanguageUtilities::translated("OperationResult_", QStringLiteral("操作结果："));

    // Each brace list binds the four members of one row by reference for buildResultRow to fill.
    buildResultRow({m_chatResultWidget, m_chatResultTitleLabel, m_chatResultLabel, m_chatResultRowLayout},
                   "chatResultWidget", "chatResultLabel", title,
                   LanguageUtilities::translated("ChatMessageOperationResultToolTips",
                                                 QStringLiteral("最后一次执行“聊天消息”操作返回的结果。")));
    buildResultRow({m_viewersResultWidget, m_viewersResultTitleLabel, m_viewersResultLabel, m_viewersResultRowLayout},
                   "viewersResultWidget", "viewersResultLabel", title,
                   LanguageUtilities::translated("ViewCountOperationResultToolTips",
                                                 QStringLiteral("最后一次执行“观众”操作返回的结果。")));

    // Through the result routines, so both operations start out idle.
    updateChatMessageRequestResult(LanguageUtilities::translated("NonExecutionChatMessageOperation",
                                                                 QStringLiteral("未执行“聊天消息”操作。")));
    // This line, like the chat line above it, clears the busy flag and stops the viewer timer,
    // which must already exist.
    updateViewersCountsRequestResult(LanguageUtilities::translated("NonExecutionViewCountOperation",
                                                                   QStringLiteral("未执行“观众”操作。")));
}

void YouTubePluginWidget::buildLayout()
{
    // The main layout stacks the account row and the four panels. All of them start shown, so
    // shownPage reports None until one view is chosen.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_accountRowLayout);
    layout->addWidget(m_chatMessageWidget);
    layout->addWidget(m_viewersWidget);
    layout->addWidget(m_chatResultWidget);
    layout->addWidget(m_viewersResultWidget);
}

void YouTubePluginWidget::connectClient()
{
    // The stored tokens first: a link kept from an earlier run is refreshed
    // rather than signed in anew.
    connect(m_loginButton, &QPushButton::clicked, this, [this] {
        // Each click queues its own action. doOAuth either refreshes an existing link or opens a
        // browser sign-in.
        m_youtube.whenTokensLoaded([this] { m_youtube.doOAuth(YouTube::GrantFlowAuthorizationCode); });
    });
    connect(m_logoutButton, &QPushButton::clicked, this, &YouTubePluginWidget::logout);
    // Fires on typing and also on setPlainText, which is how setChatMessage ends with the right
    // counter.
    connect(m_chatMessageEdit, &QTextEdit::textChanged, this, &YouTubePluginWidget::updateCounter);

    connect(&m_youtube, &YouTube::linkingFailed, this, &YouTubePluginWidget::onLinkingFailed);
    connect(&m_youtube, &YouTube::linkingSucceeded, this, &YouTubePluginWidget::onLinkingSucceeded);
    connect(&m_youtube, &YouTube::updateLoginStatus, this, &YouTubePluginWidget::updateLoginStatus);
    connect(&m_youtube, &YouTube::updateViewersCounts, this,
            &YouTubePluginWidget::updateViewersCounts);
    connect(&m_youtube, &YouTube::updateGetViewersCountsRequestResult, this,
            &YouTubePluginWidget::updateViewersCountsRequestResult);
    connect(&m_youtube, &YouTube::updateSendChatMessageRequestResult, this,
            &YouTubePluginWidget::updateChatMessageRequestResult);
}

void YouTubePluginWidget::doOAuth()
{
    // While one start-up refresh waits for the tokens, further calls add nothing.
    if (m_oauthQueued)
        return;
    m_oauthQueued = true;
    m_youtube.whenTokensLoaded([this] {
        // Cleared before the check, so a later call can queue a new wait.
        m_oauthQueued = false;
        // Only a linked account with no known address is refreshed. A linked account whose address
        // is already known, or an unlinked one, gets no call.
        if (m_youtube.getLinkedStatus() && m_youtube.getEmail().isEmpty())
            m_youtube.doOAuth(YouTube::GrantFlowAuthorizationCode);
    });
}

// The counter step runs on the new text and ends at its kept length.
void YouTubePluginWidget::setChatMessage(const QString &text, int length)
{
    // `length` is shown only briefly: setPlainText below fires textChanged, and updateCounter then
    // writes the kept length. For example, setChatMessage("hello") shows 0/200 and then 5/200.
    m_chatMessageCounterLabel->setText(QStringLiteral("%1/%2").arg(length).arg(kChatMessageLimit));
    m_chatMessageEdit->setPlainText(text);
}

QString YouTubePluginWidget::chatMessage() const
{
    // Unlike the counter and chatMessageChanged, this returns the editor's text without cutting it
    // to kChatMessageLimit.
    return m_chatMessageEdit->toPlainText();
}

void YouTubePluginWidget::showChatMessageWidget()
{
    // Each view hides the other one together with its result row.
    m_viewersWidget->hide();
    m_viewersResultWidget->hide();
    m_chatMessageWidget->show();
    m_chatResultWidget->show();
}

void YouTubePluginWidget::showViewersCountsWidget()
{
    m_chatMessageWidget->hide();
    m_chatResultWidget->hide();
    m_viewersWidget->show();
    m_viewersResultWidget->show();
}

YouTubePluginWidget::Page YouTubePluginWidget::shownPage() const
{
    // Both hidden or both shown gives None; right after construction both are shown.
    if (m_chatMessageWidget->isHidden() == m_viewersWidget->isHidden())
        return Page::None;
    return m_chatMessageWidget->isHidden() ? Page::ViewersCount : Page::ChatMessage;
}

// The busy state is set before the client is called: it may answer at once.
void YouTubePluginWidget::sendChatMessage(const QString &message)
{
    // A press while a chat message is outstanding is dropped, not queued.
    if (m_chatBusy)
        return;
    m_chatBusy = true;
    startOperation(m_chatBound);
    showElided(m_chatResultLabel,
               LanguageUtilities::translated("ExecutingChatMessageOperationToolTips",
                                             QStringLiteral("正在执行“聊天消息”操作，请稍候...")));
    // An empty argument posts the editor's whole text, which is not cut to the limit.
    m_youtube.sendChatMessage(message.isEmpty() ? m_chatMessageEdit->toPlainText() : message);
}

void YouTubePluginWidget::showViewersCounts()
{
    if (m_viewersBusy)
        return;
    m_viewersBusy = true;
    startOperation(m_viewersBound);
    // The viewer result label is set plainly, without elision or a tool tip, unlike the chat row.
    m_viewersResultLabel->setText(LanguageUtilities::translated(
        "ExecutingViewCountOperationToolTips", QStringLiteral("正在执行“观众”操作，请稍候...")));
    m_youtube.getViewersCounts();
}

void YouTubePluginWidget::startOperation(QTimer *bound)
{
    // The interval is set again at each start so the current bound applies.
    bound->setInterval(s_operationBoundMs);
    bound->start();
}

void YouTubePluginWidget::operationUnanswered(bool chat)
{
    // A timeout after the operation has already been answered changes nothing.
    if (chat ? !m_chatBusy : !m_viewersBusy)
        return;
    const QString text = chat ? kChatUnanswered : kViewersUnanswered;
    // The text is logged and then shown through the result routine, which also clears the busy
    // flag.
    qWarning().noquote() << text;
    if (chat)
        updateChatMessageRequestResult(text);
    else
        updateViewersCountsRequestResult(text);
}

void YouTubePluginWidget::updateChatMessageRequestResult(const QString &result)
{
    // Every result ends the operation: an answer from the client, a timeout or the idle text set
    // at construction. A client answer that comes after a timeout only replaces the text.
    showElided(m_chatResultLabel, result);
    m_chatBusy = false;
    // Stopping a timer that is not running has no effect, so this is fine on every path.
    m_chatBound->stop();
}

void YouTubePluginWidget::updateViewersCountsRequestResult(const QString &result)
{
    showElided(m_viewersResultLabel, result);
    m_viewersBusy = false;
    m_viewersBound->stop();
}

void YouTubePluginWidget::updateAccountOAuthRequestResult(const QString &result)
{
    // Only the text changes; the Login and Logout buttons stay as they are.
    showElided(m_accountStatusLabel, result);
}

void YouTubePluginWidget::updateViewersCounts(const QString &count)
{
    m_viewersCountLabel->setText(count);
    // The count is passed on unchanged to listeners outside the panel.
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
    // Status texts such as the logging-in message or a failure go to the status label only.
    if (isStatusText(text)) {
        updateAccountOAuthRequestResult(text);
        return;
    }
    // Any other text is taken as the account address, so Logout replaces Login.
    m_loginButton->hide();
    m_logoutButton->show();
    // The address is set in full, and the tool tip that an earlier showElided left is cleared.
    m_accountStatusLabel->setText(text);
    m_accountStatusLabel->setToolTip(QString());
}

bool YouTubePluginWidget::isStatusText(const QString &text) const
{
    const QString loggingIn
        = LanguageUtilities::translated("LoggingInPleaseWait", QStringLiteral("正在登录，请稍候..."));
    // The empty check is needed because startsWith of an empty string is true for every text,
    // which would treat an address as a status.
    if (!loggingIn.isEmpty() && text.startsWith(loggingIn))
        return true;
    // The fixed list matches the Chinese and both English logging-in forms whatever the current
    // language is.
    for (const QString &prefix : kStatusPrefixes) {
        if (text.startsWith(prefix))
            return true;
    }
    return false;
}

// The result rows keep their texts.
void YouTubePluginWidget::logout()
{
    // The client is told first; then the row returns to its signed-out look.
    m_youtube.logoutCurrentAccount();
    m_accountStatusLabel->setText(LanguageUtilities::translated("PleaseLogin", QStringLiteral("请登录")));
    m_accountStatusLabel->setToolTip(QString());
    m_logoutButton->hide();
    m_loginButton->show();
}

void YouTubePluginWidget::updateCounter()
{
    // The kept text is at most 200 units. A 205-unit paste gives 200/200, or 199/200 when unit 199
    // is a high surrogate.
    const QString kept = cutToLimit(m_chatMessageEdit->toPlainText(), kChatMessageLimit);
    m_chatMessageCounterLabel->setText(
        QStringLiteral("%1/%2").arg(kept.size()).arg(kChatMessageLimit));
    // Listeners get the cut text, while the editor itself still holds everything that was typed.
    emit chatMessageChanged(kept);
}
