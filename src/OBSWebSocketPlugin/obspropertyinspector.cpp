// The OBS panel as a whole: construction and wiring, the stored server
// settings, the connection window and what happens when the connection
// opens, fails, finishes its handshake or is lost.
#include "OBSWebSocketPlugin/obspropertyinspector.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include "OBSWebSocketPlugin/obsdropdownselectbutton.h"
#include "OBSWebSocketPlugin/obswebsocketclient.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/storage/qtsqlite.h"
#include "widgets/windowplacement.h"

namespace {

// The host used when the stored host is empty, and the one written back by a reset.
const QString kDefaultHost = QStringLiteral("127.0.0.1");
// The port used when no valid port is stored, and the one written back by a reset.
constexpr int kDefaultPort = 4455;
// The delay before showConnectInformation activates and raises the window a second time.
constexpr int kRaiseAgainMs = 100;

// IF NOT EXISTS keeps rows from earlier runs. Settings are only ever inserted, never updated in
// place.
const char kCreateTable[] = "CREATE TABLE IF NOT EXISTS OBSServerInfo(ServerHost TEXT, "
                            "ServerPort INTEGER, ServerPassword TEXT, ConnectionAvailable INTEGER);";
const char kSelectRows[] = "SELECT * FROM OBSServerInfo";
// The four placeholders are bound in this order from the list built in setGlobalSettingsSQL.
const char kInsertRow[] = "INSERT INTO OBSServerInfo (ServerHost,ServerPort,ServerPassword,"
                          "ConnectionAvailable) VALUES (?,?,?,?)";

const char kIpPattern[] = "\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}"
                          "(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b";
// Final values run from 10 to 65535, with no leading zero. For example, 4455 matches the
// four-digit branch, while 65536 fails because 6553[0-5] allows at most 65535.
const char kPortPattern[] = "^([1-9][0-9]|[1-9][0-9]{2}|[1-9][0-9]{3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|"
                            "65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])$";
// Accepts exactly 32 characters as final, none of them from the excluded character range.
const char kPasswordPattern[] = "[^\\x{4e00}-\\x{9fa5}]{32}";

const char kWindowStyle[] =
    "QWidget { background-color: rgb(45, 45, 45); }"
    "QLineEdit { color: rgb(255, 255, 255); border: 1px solid rgb(122, 122, 122); }"
    "QPushButton { background-color: rgb(45, 45, 45); color: rgb(255, 255, 255); border: 1px solid "
    "rgb(122, 122, 122); border-radius: 5px; padding: 5px; }"
    "QPushButton:hover { background-color: rgb(60, 60, 60); }"
    "QPushButton:focus { outline: none; }"
    "QLabel { color: rgb(255, 255, 255); }";
const char kViewButtonStyle[] =
    "QPushButton { background-color: rgb(61, 61, 61); border: 1px solid rgb(122, 122, 122); color: "
    "rgb(230, 230, 230); }QPushButton:hover { background-color: rgb(71, 71, 71); }";

// A port as typed: 0 unless it reads as a decimal number within 16 bits.
quint16 portFromText(const QString &text)
{
    bool ok = false;
    // For example, "70000" converts but is above 65535, so it gives 0. "abc" and "" fail to
    // convert and give 0 too.
    const uint port = text.toUInt(&ok, 10);
    return ok && port <= 65535 ? quint16(port) : 0;
}

// A stored port outside 0..65535 (or of the wrong type) counts as none.
quint16 storedPort(const QJsonValue &value)
{
    // A fraction is truncated, so 4455.7 gives 4455, while -1 gives 0. A numeric string such as
    // "4455" is not a double and gives 0, which is why setGlobalSettingsSQL converts strings
    // first.
    const qint64 port = value.isDouble() ? qint64(value.toDouble()) : 0;
    return port >= 0 && port <= 65535 ? quint16(port) : 0;
}

int storedFlag(const QJsonValue &value)
{
    // QJsonValue::toInt returns the fallback 0 for a double that is not a whole int, such as 1.5.
    return value.isDouble() ? value.toInt(0) : 0;
}

QHBoxLayout *centredButtonRow(QPushButton *button)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // Stretches on both sides keep the button centred at its own width.
    row->addStretch();
    row->addWidget(button);
    row->addStretch();
    return row;
}

} // namespace

QString OBSPropertyInspector::translated(const char *key, const char *defaultText)
{
    return Utilities::getCurrentLanguageSceneName(QString::fromLatin1(key),
                                                  QString::fromUtf8(defaultText));
}

QLabel *OBSPropertyInspector::rowTitleLabel(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The fixed size lines up the edits of all rows. Word wrap lets a longer translation take two
    // lines.
    label->setFixedSize(80, 24);
    label->setWordWrap(true);
    return label;
}

OBSPropertyInspector::OBSPropertyInspector(QWidget *parent) : QWidget(parent)
{
    // The client has no parent and is deleted in the destructor.
    m_obsClient = new OBSWebSocketClient(nullptr);
    connectClient();
    m_passwordKeychain = keychain();
    // This must run before buildConnectionWindow, because the window fills its edits from the
    // host, port and password set on the client here.
    loadServerSettings();
    buildConnectionWindow();
    // buildPanel calls updateConnectionTexts, which needs the connect button made by
    // buildConnectionWindow, so the order of these two calls matters.
    buildPanel();
    // The first connection attempt waits until control is back in the event loop, after the
    // constructor has returned.
    QTimer::singleShot(0, this, &OBSPropertyInspector::connectAtStart);
}

OBSPropertyInspector::~OBSPropertyInspector()
{
    // The window is top-level with no parent, so it is closed and scheduled for deletion here.
    m_connectionWindow->close();
    m_connectionWindow->deleteLater();
    // All client connections to this panel are cut before the deferred delete, so no later client
    // signal reaches a destroyed panel.
    m_obsClient->disconnect(this);
    m_obsClient->deleteLater();
}

void OBSPropertyInspector::connectClient()
{
    using C = OBSWebSocketClient;
    using P = OBSPropertyInspector;
    // Each client signal goes to the slot of the same name. The results of the requests made in
    // onHelloFinished come back through these.
    connect(m_obsClient, &C::sigConnectStateChanged, this, &P::onConnectStateChanged);
    connect(m_obsClient, &C::sigError, this, &P::onError);
    connect(m_obsClient, &C::sigHelloFinished, this, &P::onHelloFinished);
    connect(m_obsClient, &C::sigGetVersion, this, &P::onGetVersion);
    connect(m_obsClient, &C::sigGetRecordDirectory, this, &P::onGetRecordDirectory);
    connect(m_obsClient, &C::sigGetStreamStatus, this, &P::onGetStreamStatus);
    connect(m_obsClient, &C::sigGetRecordStatus, this, &P::onGetRecordStatus);
    connect(m_obsClient, &C::sigGetReplayBufferStatus, this, &P::onGetReplayBufferStatus);
    connect(m_obsClient, &C::sigGetVirtualCamStatus, this, &P::onGetVirtualCamStatus);
    connect(m_obsClient, &C::sigGetStudioModeEnabled, this, &P::onGetStudioModeEnabled);
    connect(m_obsClient, &C::sigGetSceneCollectionList, this, &P::onGetSceneCollectionList);
    connect(m_obsClient, &C::sigGetSceneList, this, &P::onGetSceneList);
    connect(m_obsClient, &C::sigGetSceneItemList, this, &P::onGetSceneItemList);
    connect(m_obsClient, &C::sigGetGroupSceneItemList, this, &P::onGetGroupSceneItemList);
    connect(m_obsClient, &C::sigGetInputList, this, &P::onGetInputList);
    connect(m_obsClient, &C::sigGetInputMute, this, &P::onGetInputMute);
    connect(m_obsClient, &C::sigGetGroupList, this, &P::onGetGroupList);
    connect(m_obsClient, &C::sigGetInputKindList, this, &P::onGetInputKindList);
    connect(m_obsClient, &C::sigGetTransitionKindList, this, &P::onGetTransitionKindList);
    connect(m_obsClient, &C::sigGetSceneTransitionList, this, &P::onGetSceneTransitionList);
    connect(m_obsClient, &C::sigGetCurrentSceneTransition, this, &P::onGetCurrentSceneTransition);
    connect(m_obsClient, &C::sigExitStarted, this, &P::onExitStarted);
    connect(m_obsClient, &C::sigCurrentSceneCollectionChanging, this, &P::onCurrentSceneCollectionChanging);
    connect(m_obsClient, &C::sigCurrentSceneCollectionChanged, this, &P::onCurrentSceneCollectionChanged);
    connect(m_obsClient, &C::sigSceneCollectionListChanged, this, &P::onSceneCollectionListChanged);
    connect(m_obsClient, &C::sigSceneCreated, this, &P::onSceneCreated);
    connect(m_obsClient, &C::sigSceneRemoved, this, &P::onSceneRemoved);
    connect(m_obsClient, &C::sigSceneNameChanged, this, &P::onSceneNameChanged);
    connect(m_obsClient, &C::sigSceneListChanged, this, &P::onSceneListChanged);
    connect(m_obsClient, &C::sigCurrentProgramSceneChanged, this, &P::onCurrentProgramSceneChanged);
    connect(m_obsClient, &C::sigCurrenePreviewSceneChanged, this, &P::onCurrenePreviewSceneChanged);
    connect(m_obsClient, &C::sigInputCreated, this, &P::onInputCreated);
    connect(m_obsClient, &C::sigInputRemoved, this, &P::onInputRemoved);
    connect(m_obsClient, &C::sigInputNameChanged, this, &P::onInputNameChanged);
    connect(m_obsClient, &C::sigInputMuteStateChanged, this, &P::onInputMuteStateChanged);
    connect(m_obsClient, &C::sigInputVolumeChanged, this, &P::onInputVolumeChanged);
    connect(m_obsClient, &C::sigInputAudioSyncOffsetChanged, this, &P::onInputAudioSyncOffsetChanged);
    connect(m_obsClient, &C::sigInputAudioTracksChanged, this, &P::onInputAudioTracksChanged);
    connect(m_obsClient, &C::sigInputAudioMonitorTypeChanged, this, &P::onInputAudioMonitorTypeChanged);
    connect(m_obsClient, &C::sigOBSStreamStateChanged, this, &P::onOBSStreamStateChanged);
    connect(m_obsClient, &C::sigOBSRecordStateChanged, this, &P::onOBSRecordStateChanged);
    connect(m_obsClient, &C::sigOBSPauseStateChanged, this, &P::onOBSPauseStateChanged);
    connect(m_obsClient, &C::sigOBSReplayBufferStateChanged, this, &P::onOBSReplayBufferStateChanged);
    connect(m_obsClient, &C::sigOBSVirtualcamStateChanged, this, &P::onOBSVirtualcamStateChanged);
    connect(m_obsClient, &C::sigSceneItemCreated, this, &P::onSceneItemCreated);
    connect(m_obsClient, &C::sigSceneItemRemoved, this, &P::onSceneItemRemoved);
    connect(m_obsClient, &C::sigSceneItemListReindexed, this, &P::onSceneItemListReindexed);
    connect(m_obsClient, &C::sigSceneItemEnableStateChanged, this, &P::onSceneItemEnableStateChanged);
    connect(m_obsClient, &C::sigSceneItemLockStateChanged, this, &P::onSceneItemLockStateChanged);
    connect(m_obsClient, &C::sigSceneItemSelected, this, &P::onSceneItemSelected);
    connect(m_obsClient, &C::sigMediaInputPlaybackStarted, this, &P::onMediaInputPlaybackStarted);
    connect(m_obsClient, &C::sigMediaInputPlaybackEnded, this, &P::onMediaInputPlaybackEnded);
    connect(m_obsClient, &C::sigMediaInputActionTriggered, this, &P::onMediaInputActionTriggered);
    connect(m_obsClient, &C::sigOBSStudioModeStateChanged, this, &P::onOBSStudioModeStateChanged);
    connect(m_obsClient, &C::sigScreenshotSaved, this, &P::onScreenshotSaved);
}

// The newest row decides; values of the wrong type, an empty host and a
// port outside the 16-bit range fall back to the defaults.
void OBSPropertyInspector::loadServerSettings()
{
    // The path is kept as UTF-8 bytes in a member, so constData() stays valid for every later
    // QtSQLite call.
    m_databasePath = (Utilities::getOrvaneConfigPath() + QStringLiteral("/DataCache.db")).toUtf8();
    // The table is created before the first select, so a fresh install reads an empty row instead
    // of failing.
    QtSQLite().executeSqlCmdBySetup(m_databasePath.constData(), kCreateTable);
    m_serverInfo = getGlobalSettingsSQL();

    const QString host = m_serverInfo.value(QStringLiteral("ServerHost")).toString();
    const quint16 port = storedPort(m_serverInfo.value(QStringLiteral("ServerPort")));
    m_obsClient->setWebSocketServerHost(host.isEmpty() ? kDefaultHost : host);
    m_obsClient->setWebSocketServerPort(port == 0 ? kDefaultPort : port);
    // Reconnecting is enabled only when a handshake has succeeded before and no reset has happened
    // since.
    m_obsClient->enableReconnect(alreadySetServerInfo());

    const QString legacyPassword = m_serverInfo.value(QStringLiteral("ServerPassword")).toString();
    // The in-memory row never keeps a password read from the keychain. A legacy plaintext password
    // is put back only in the branch below.
    m_serverInfo.insert(QStringLiteral("ServerPassword"), QString());
    if (legacyPassword.isEmpty()) {
        readStoredPassword();
    } else {
        m_obsClient->setWebSocketServerPassword(legacyPassword);
        m_serverInfo.insert(QStringLiteral("ServerPassword"), legacyPassword);
        m_passwordLoaded = true;
        movePasswordToKeychain(legacyPassword);
    }
}

void OBSPropertyInspector::buildConnectionWindow()
{
    // Nearly fixed in size: title and close button only, no maximise.
    m_connectionWindow = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                | Qt::WindowCloseButtonHint);
    m_connectionWindow->setObjectName(QStringLiteral("obsConnectionWindow"));
    // The width is fixed at 400, and the height may vary between 160 and 240, so adjustSize can
    // make room for the hint label.
    m_connectionWindow->setMinimumSize(400, 160);
    m_connectionWindow->setMaximumSize(400, 240);
    WindowPlacement::placeWhenShown(m_connectionWindow);
    m_connectionWindow->setWindowTitle(QStringLiteral("OBS Studio Plugin"));
    m_connectionWindow->setStyleSheet(QString::fromLatin1(kWindowStyle));

    auto *layout = new QVBoxLayout(m_connectionWindow);
    // fieldRow sets the label and edit members through reference parameters. The labels are
    // created with empty text and given their text right after.
    layout->addLayout(fieldRow(m_serverIPLabel, m_serverIPEdit, QStringLiteral("serverIPEdit"),
                               QString::fromLatin1(kIpPattern)));
    layout->addLayout(fieldRow(m_serverPortLabel, m_serverPortEdit, QStringLiteral("serverPortEdit"),
                               QString::fromLatin1(kPortPattern)));
    layout->addLayout(fieldRow(m_serverPasswordLabel, m_serverPasswordEdit,
                               QStringLiteral("serverPasswordEdit"),
                               QString::fromLatin1(kPasswordPattern)));
    m_serverIPLabel->setText(translated("ServerIP", "服务器IP"));
    m_serverPortLabel->setText(translated("ServerPort", "服务器端口"));
    m_serverPasswordLabel->setText(translated("ServerPassword", "服务器密码"));
    // Shown as dots: the window may be on a shared or recorded screen.
    m_serverPasswordEdit->setEchoMode(QLineEdit::Password);

    m_serverIPEdit->setText(m_obsClient->getWebSocketServerHost());
    // Only a non-zero port is shown, so an empty port edit means no port.
    if (m_obsClient->getWebSocketServerPort() != 0)
        m_serverPortEdit->setText(QString::number(m_obsClient->getWebSocketServerPort()));
    m_serverPasswordEdit->setText(m_obsClient->getWebSocketServerPassword());

    // Its text and tooltip come from updateConnectionTexts, depending on whether a connection is
    // open.
    m_connectButton = new QPushButton(m_connectionWindow);
    m_connectButton->setObjectName(QStringLiteral("connectButton"));
    m_connectButton->setMinimumHeight(28);
    m_resetButton = new QPushButton(translated("ResetConnect", "重置连接"), m_connectionWindow);
    m_resetButton->setObjectName(QStringLiteral("resetButton"));
    m_resetButton->setMinimumHeight(28);
    m_resetButton->setToolTip(translated("ResetConnectToolTips",
                                "插件将不再与 OBS Studio 通信，并将要求新的配置"));
    layout->addLayout(centredButtonRow(m_connectButton));
    layout->addLayout(centredButtonRow(m_resetButton));

    m_connectionHintLabel = new QLabel(translated("ServerToolTips", "请输入正确的服务器信息"), m_connectionWindow);
    m_connectionHintLabel->setObjectName(QStringLiteral("connectionHintLabel"));
    m_connectionHintLabel->setMinimumHeight(24);
    m_connectionHintLabel->setAlignment(Qt::AlignCenter);
    m_connectionHintLabel->setWordWrap(true);
    m_connectionHintLabel->hide();
    layout->addWidget(m_connectionHintLabel);
    layout->addStretch();

    // textEdited fires only on user edits, not on setText, so the fills above and in
    // onResetClicked do not pass through these slots.
    connect(m_serverIPEdit, &QLineEdit::textEdited, this, &OBSPropertyInspector::onServerHostEdited);
    connect(m_serverPortEdit, &QLineEdit::textEdited, this, &OBSPropertyInspector::onServerPortEdited);
    connect(m_serverPasswordEdit, &QLineEdit::textEdited, this,
            &OBSPropertyInspector::onServerPasswordEdited);
    connect(m_connectButton, &QPushButton::clicked, this, &OBSPropertyInspector::onConnectClicked);
    connect(m_resetButton, &QPushButton::clicked, this, &OBSPropertyInspector::onResetClicked);
}

QHBoxLayout *OBSPropertyInspector::fieldRow(QLabel *&label, QLineEdit *&edit,
                                            const QString &objectName, const QString &pattern)
{
    label = rowTitleLabel(m_connectionWindow, QString());
    edit = new QLineEdit(m_connectionWindow);
    edit->setObjectName(objectName);
    edit->setFixedHeight(24);
    // There is no context menu and input methods are off, so text enters only by typing and paste
    // shortcuts, each checked by the validator.
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    // The validator's parent is the edit, which owns and deletes it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    auto *row = new QHBoxLayout;
    row->addWidget(label, 0);
    // The stretch factor gives the edit all the width the fixed label leaves.
    row->addWidget(edit, 1);
    return row;
}

void OBSPropertyInspector::buildPanel()
{
    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    m_statusRowLayout = new QHBoxLayout;
    m_statusRowLayout->setContentsMargins(0, 0, 0, 0);
    m_statusTitleLabel = rowTitleLabel(this, translated("Status_", "状态："));
    m_viewConnectInfoButton = new QPushButton(translated("ViewConnectInfo", "查看连接信息"), this);
    m_viewConnectInfoButton->setObjectName(QStringLiteral("viewConnectInfoButton"));
    m_viewConnectInfoButton->setToolTip(
        translated("ViewConnectInfoToolTips", "查看与 OBS Studio 连接的相关信息"));
    m_viewConnectInfoButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_viewConnectInfoButton->setFixedHeight(24);
    m_viewConnectInfoButton->setStyleSheet(QString::fromLatin1(kViewButtonStyle));
    connect(m_viewConnectInfoButton, &QPushButton::clicked, this,
            &OBSPropertyInspector::showConnectInformation);
    m_statusRowLayout->addWidget(m_statusTitleLabel);
    m_statusRowLayout->addWidget(m_viewConnectInfoButton);

    m_connectionStatusLabel = new QLabel(this);
    m_connectionStatusLabel->setObjectName(QStringLiteral("connectionStatusLabel"));
    m_connectionStatusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_connectionStatusLabel->setWordWrap(true);

    // The editor must exist before it is added to the layout below and before
    // updateConnectionTexts sets its visibility.
    buildEditor();
    mainLayout->addLayout(m_statusRowLayout);
    mainLayout->addWidget(m_editorWidget);
    mainLayout->addWidget(m_connectionStatusLabel);
    updateConnectionTexts();
}

void OBSPropertyInspector::connectAtStart()
{
    // There is no automatic connect until a handshake has once succeeded, as recorded by the
    // ConnectionAvailable flag.
    if (!alreadySetServerInfo())
        return;
    if (m_passwordLoaded)
        m_obsClient->connectToOBSStudioWebSocketServer();
    else
        m_connectWhenPasswordLoaded = true;
}

bool OBSPropertyInspector::alreadySetServerInfo() const
{
    // The flag is 1 after a successful handshake and 0 after a reset. A missing or fractional
    // value reads as 0.
    return storedFlag(m_serverInfo.value(QStringLiteral("ConnectionAvailable"))) != 0;
}

void OBSPropertyInspector::showConnectInformation()
{
    m_connectionWindow->show();
    m_connectionWindow->activateWindow();
    m_connectionWindow->raise();
    // The request is repeated after kRaiseAgainMs. Because the context object is this, the call is
    // dropped if the panel is gone first.
    QTimer::singleShot(kRaiseAgainMs, this, [this] {
        m_connectionWindow->activateWindow();
        m_connectionWindow->raise();
    });
}

QJsonObject OBSPropertyInspector::getGlobalSettingsSQL()
{
    QtSQLite sql;
    QtSQLite::Stmt *statement = sql.getSQLStmt(m_databasePath.constData(), kSelectRows);
    const QJsonObject row = sql.stmtToJson(statement);
    // The row is copied into JSON before the statement is released.
    sql.releaseSQLStmt(statement);
    return row;
}

// The row keeps its password column, always empty: the password itself goes
// to the keychain. Values are bound, so a quote or "%1" in them is stored
// as typed.
bool OBSPropertyInspector::setGlobalSettingsSQL(QJsonObject settings)
{
    const QJsonValue portValue = settings.value(QStringLiteral("ServerPort"));
    const QVariantList values{
        settings.value(QStringLiteral("ServerHost")).toString(),
        int(storedPort(portValue.isString() ? QJsonValue(portValue.toString().toInt())
                                            : portValue)),
        QString(),
        storedFlag(settings.value(QStringLiteral("ConnectionAvailable")))};
    storePassword(settings.value(QStringLiteral("ServerPassword")).toString());
    // Returns whether the insert succeeded. The password is stored whatever that result is.
    return QtSQLite().executeSqlCmdBySetup(m_databasePath.constData(), kInsertRow, values);
}

void OBSPropertyInspector::hideEvent(QHideEvent *event)
{
    // Hiding the panel drops the current action's identity and settings, so nothing of it is held
    // while hidden.
    m_currentActionUUID = QString();
    m_currentContext = QString();
    m_currentSettings = QJsonObject();
    QWidget::hideEvent(event);
}

void OBSPropertyInspector::onServerHostEdited(const QString &text)
{
    // Typed values go straight to the client but are saved only when a handshake succeeds in
    // onHelloFinished.
    m_obsClient->setWebSocketServerHost(text);
}

void OBSPropertyInspector::onServerPortEdited(const QString &text)
{
    // A partly typed port such as "4" is passed on as 4. Text that does not convert becomes 0.
    m_obsClient->setWebSocketServerPort(portFromText(text));
}

void OBSPropertyInspector::onServerPasswordEdited(const QString &text)
{
    m_passwordTyped = true;
    m_obsClient->setWebSocketServerPassword(text);
}

void OBSPropertyInspector::onConnectClicked()
{
    // An empty host is reported before an empty port, so when both are empty only the host hint is
    // shown.
    if (m_serverIPEdit->text().isEmpty() || m_serverPortEdit->text().isEmpty()) {
        showHint(m_serverIPEdit->text().isEmpty()
                     ? translated("ServerIPToolTips", "WebSocket服务器地址不能为空！")
                     : translated("ServerPortToolTips", "WebSocket服务器端口不能为空！"));
        return;
    }
    hideHint();
    m_passwordTyped = true;
    // The values are read again from the edits, because text set by setText never passed through
    // the textEdited slots.
    m_obsClient->setWebSocketServerHost(m_serverIPEdit->text());
    m_obsClient->setWebSocketServerPort(portFromText(m_serverPortEdit->text()));
    m_obsClient->setWebSocketServerPassword(m_serverPasswordEdit->text());
    // The button works as a toggle: it disconnects an open connection, and otherwise connects with
    // the values above.
    if (m_obsClient->isConnected())
        m_obsClient->disconnectFromOBSStudioWebSocketServer();
    else
        m_obsClient->connectToOBSStudioWebSocketServer();
    m_connectionWindow->adjustSize();
}

void OBSPropertyInspector::onResetClicked()
{
    m_serverIPEdit->setText(kDefaultHost);
    m_serverPortEdit->setText(QString::number(kDefaultPort));
    m_serverPasswordEdit->setText(QString());
    m_passwordTyped = true;

    // Reconnecting is switched off before the disconnect, and the row saved below keeps it off at
    // the next start.
    m_obsClient->enableReconnect(false);
    if (m_obsClient->isConnected())
        m_obsClient->disconnectFromOBSStudioWebSocketServer();
    m_obsClient->setWebSocketServerHost(m_serverIPEdit->text());
    m_obsClient->setWebSocketServerPort(portFromText(m_serverPortEdit->text()));
    m_obsClient->setWebSocketServerPassword(m_serverPasswordEdit->text());

    m_serverInfo.insert(QStringLiteral("ServerHost"), m_serverIPEdit->text());
    // The port is saved as the number converted from the edit's text, for example 4455.
    m_serverInfo.insert(QStringLiteral("ServerPort"), m_serverPortEdit->text().toInt());
    m_serverInfo.insert(QStringLiteral("ServerPassword"), m_serverPasswordEdit->text());
    // Clearing the flag both here and in the saved row stops connectAtStart from connecting at the
    // next start.
    m_serverInfo.insert(QStringLiteral("ConnectionAvailable"), 0);
    setGlobalSettingsSQL(m_serverInfo);
    hideHint();
}

void OBSPropertyInspector::showHint(const QString &text)
{
    m_connectionHintLabel->setText(text);
    m_connectionHintLabel->show();
    // The window is resized within its 160 to 240 height range to fit the hint.
    m_connectionWindow->adjustSize();
}

void OBSPropertyInspector::hideHint()
{
    m_connectionHintLabel->hide();
    m_connectionWindow->adjustSize();
}

void OBSPropertyInspector::updateConnectionTexts()
{
    if (m_connected) {
        m_connectButton->setText(translated("DisconnectFromOBS", "断开连接"));
        m_connectButton->setToolTip(translated("DisconnectFromOBSToolTips", "断开与 OBS Studio 的连接"));
        m_connectionStatusLabel->setText(translated("ConnectWithOBS", "已与 OBS Studio 建立连接"));
    } else {
        m_connectButton->setText(translated("ConnectToOBS", "连接"));
        m_connectButton->setToolTip(translated("ConnectWithOBSToolTips", "与 OBS Studio 建立连接"));
        m_connectionStatusLabel->setText(translated("NotConnectWithOBS", "未与 OBS Studio 建立连接"));
    }
    // The editor is shown only while connected.
    m_editorWidget->setVisible(m_connected);
}

void OBSPropertyInspector::onConnectStateChanged(bool isConnected)
{
    // The texts are updated before the state signals go out, so listeners see a panel that already
    // matches the state.
    m_connected = isConnected;
    updateConnectionTexts();
    if (!m_connected) {
        // When the connection is lost, every visible key whose action is a state action is sent
        // state 1 for its context.
        for (const VisibleOBSKey &key : qAsConst(m_visibleKeys)) {
            if (isStateAction(key.uuid))
                emit sigSetState(key.context, 1);
        }
    }
    emit sigConnectionStateChanges(m_connected);
}

void OBSPropertyInspector::onError(const QString &text)
{
    // The error appears in the connection window's hint label, even when the window is hidden.
    showHint(text);
}

void OBSPropertyInspector::onHelloFinished()
{
    // These are the values actually used for the handshake, taken from the client rather than from
    // the edits.
    m_serverInfo.insert(QStringLiteral("ServerHost"), m_obsClient->getWebSocketServerHost());
    m_serverInfo.insert(QStringLiteral("ServerPort"), int(m_obsClient->getWebSocketServerPort()));
    m_serverInfo.insert(QStringLiteral("ServerPassword"), m_obsClient->getWebSocketServerPassword());
    // A flag of 1 makes the next start connect by itself through connectAtStart.
    m_serverInfo.insert(QStringLiteral("ConnectionAvailable"), 1);
    setGlobalSettingsSQL(m_serverInfo);
    hideHint();
    m_obsClient->enableReconnect(true);

    const QString none;
    // After the handshake, every request below is sent with an empty first argument. The answers
    // arrive at the slots wired in connectClient.
    m_obsClient->getVersion(none);
    m_obsClient->getRecordDirectory(none);
    m_obsClient->getStreamStatus(none);
    m_obsClient->getRecordStatus(none);
    m_obsClient->getReplayBufferStatus(none);
    m_obsClient->getVirtualCamStatus(none);
    m_obsClient->getStudioModeEnabled(none);
    m_obsClient->getSceneCollectionList(none);
    m_obsClient->getSceneList(none);
    m_obsClient->getInputList(QString(), none);
    m_obsClient->getGroupList(none);
    m_obsClient->getInputKindList(false, none);
    m_obsClient->getTransitionKindList(none);
    m_obsClient->getSceneTransitionList(none);
    m_obsClient->getCurrentSceneTransition(none);
}

// The version answer is accepted and ignored.
void OBSPropertyInspector::onGetVersion(const QString &, OBSVersion) {}

void OBSPropertyInspector::onGetRecordDirectory(const QString &, const QString &directory)
{
    // The last directory received replaces any earlier one.
    m_recordDirectory = directory;
}

// The exit notice is accepted and ignored here.
void OBSPropertyInspector::onExitStarted() {}
