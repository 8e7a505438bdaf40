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

const QString kDefaultHost = QStringLiteral("127.0.0.1");
constexpr int kDefaultPort = 4455;
constexpr int kRaiseAgainMs = 100;

const char kCreateTable[] = "CREATE TABLE IF NOT EXISTS OBSServerInfo(ServerHost TEXT, "
                            "ServerPort INTEGER, ServerPassword TEXT, ConnectionAvailable INTEGER);";
const char kSelectRows[] = "SELECT * FROM OBSServerInfo";
const char kInsertRow[] = "INSERT INTO OBSServerInfo (ServerHost,ServerPort,ServerPassword,"
                          "ConnectionAvailable) VALUES (?,?,?,?)";

const char kIpPattern[] = "\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}"
                          "(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b";
const char kPortPattern[] = "^([1-9][0-9]|[1-9][0-9]{2}|[1-9][0-9]{3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|"
                            "65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])$";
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
    const uint port = text.toUInt(&ok, 10);
    return ok && port <= 65535 ? quint16(port) : 0;
}

// A stored port outside 0..65535 (or of the wrong type) counts as none.
quint16 storedPort(const QJsonValue &value)
{
    const qint64 port = value.isDouble() ? qint64(value.toDouble()) : 0;
    return port >= 0 && port <= 65535 ? quint16(port) : 0;
}

int storedFlag(const QJsonValue &value)
{
    return value.isDouble() ? value.toInt(0) : 0;
}

QHBoxLayout *centredButtonRow(QPushButton *button)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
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
    label->setFixedSize(80, 24);
    label->setWordWrap(true);
    return label;
}

OBSPropertyInspector::OBSPropertyInspector(QWidget *parent) : QWidget(parent)
{
    obsClient = new OBSWebSocketClient(nullptr);
    connectClient();
    passwordKeychain = keychain();
    loadServerSettings();
    buildConnectionWindow();
    buildPanel();
    QTimer::singleShot(0, this, &OBSPropertyInspector::connectAtStart);
}

OBSPropertyInspector::~OBSPropertyInspector()
{
    connectionWindow->close();
    connectionWindow->deleteLater();
    obsClient->disconnect(this);
    obsClient->deleteLater();
}

void OBSPropertyInspector::connectClient()
{
    using C = OBSWebSocketClient;
    using P = OBSPropertyInspector;
    connect(obsClient, &C::sigConnectStateChanged, this, &P::onConnectStateChanged);
    connect(obsClient, &C::sigError, this, &P::onError);
    connect(obsClient, &C::sigHelloFinished, this, &P::onHelloFinished);
    connect(obsClient, &C::sigGetVersion, this, &P::onGetVersion);
    connect(obsClient, &C::sigGetRecordDirectory, this, &P::onGetRecordDirectory);
    connect(obsClient, &C::sigGetStreamStatus, this, &P::onGetStreamStatus);
    connect(obsClient, &C::sigGetRecordStatus, this, &P::onGetRecordStatus);
    connect(obsClient, &C::sigGetReplayBufferStatus, this, &P::onGetReplayBufferStatus);
    connect(obsClient, &C::sigGetVirtualCamStatus, this, &P::onGetVirtualCamStatus);
    connect(obsClient, &C::sigGetStudioModeEnabled, this, &P::onGetStudioModeEnabled);
    connect(obsClient, &C::sigGetSceneCollectionList, this, &P::onGetSceneCollectionList);
    connect(obsClient, &C::sigGetSceneList, this, &P::onGetSceneList);
    connect(obsClient, &C::sigGetSceneItemList, this, &P::onGetSceneItemList);
    connect(obsClient, &C::sigGetGroupSceneItemList, this, &P::onGetGroupSceneItemList);
    connect(obsClient, &C::sigGetInputList, this, &P::onGetInputList);
    connect(obsClient, &C::sigGetInputMute, this, &P::onGetInputMute);
    connect(obsClient, &C::sigGetGroupList, this, &P::onGetGroupList);
    connect(obsClient, &C::sigGetInputKindList, this, &P::onGetInputKindList);
    connect(obsClient, &C::sigGetTransitionKindList, this, &P::onGetTransitionKindList);
    connect(obsClient, &C::sigGetSceneTransitionList, this, &P::onGetSceneTransitionList);
    connect(obsClient, &C::sigGetCurrentSceneTransition, this, &P::onGetCurrentSceneTransition);
    connect(obsClient, &C::sigExitStarted, this, &P::onExitStarted);
    connect(obsClient, &C::sigCurrentSceneCollectionChanging, this, &P::onCurrentSceneCollectionChanging);
    connect(obsClient, &C::sigCurrentSceneCollectionChanged, this, &P::onCurrentSceneCollectionChanged);
    connect(obsClient, &C::sigSceneCollectionListChanged, this, &P::onSceneCollectionListChanged);
    connect(obsClient, &C::sigSceneCreated, this, &P::onSceneCreated);
    connect(obsClient, &C::sigSceneRemoved, this, &P::onSceneRemoved);
    connect(obsClient, &C::sigSceneNameChanged, this, &P::onSceneNameChanged);
    connect(obsClient, &C::sigSceneListChanged, this, &P::onSceneListChanged);
    connect(obsClient, &C::sigCurrentProgramSceneChanged, this, &P::onCurrentProgramSceneChanged);
    connect(obsClient, &C::sigCurrenePreviewSceneChanged, this, &P::onCurrenePreviewSceneChanged);
    connect(obsClient, &C::sigInputCreated, this, &P::onInputCreated);
    connect(obsClient, &C::sigInputRemoved, this, &P::onInputRemoved);
    connect(obsClient, &C::sigInputNameChanged, this, &P::onInputNameChanged);
    connect(obsClient, &C::sigInputMuteStateChanged, this, &P::onInputMuteStateChanged);
    connect(obsClient, &C::sigInputVolumeChanged, this, &P::onInputVolumeChanged);
    connect(obsClient, &C::sigInputAudioSyncOffsetChanged, this, &P::onInputAudioSyncOffsetChanged);
    connect(obsClient, &C::sigInputAudioTracksChanged, this, &P::onInputAudioTracksChanged);
    connect(obsClient, &C::sigInputAudioMonitorTypeChanged, this, &P::onInputAudioMonitorTypeChanged);
    connect(obsClient, &C::sigOBSStreamStateChanged, this, &P::onOBSStreamStateChanged);
    connect(obsClient, &C::sigOBSRecordStateChanged, this, &P::onOBSRecordStateChanged);
    connect(obsClient, &C::sigOBSPauseStateChanged, this, &P::onOBSPauseStateChanged);
    connect(obsClient, &C::sigOBSReplayBufferStateChanged, this, &P::onOBSReplayBufferStateChanged);
    connect(obsClient, &C::sigOBSVirtualcamStateChanged, this, &P::onOBSVirtualcamStateChanged);
    connect(obsClient, &C::sigSceneItemCreated, this, &P::onSceneItemCreated);
    connect(obsClient, &C::sigSceneItemRemoved, this, &P::onSceneItemRemoved);
    connect(obsClient, &C::sigSceneItemListReindexed, this, &P::onSceneItemListReindexed);
    connect(obsClient, &C::sigSceneItemEnableStateChanged, this, &P::onSceneItemEnableStateChanged);
    connect(obsClient, &C::sigSceneItemLockStateChanged, this, &P::onSceneItemLockStateChanged);
    connect(obsClient, &C::sigSceneItemSelected, this, &P::onSceneItemSelected);
    connect(obsClient, &C::sigMediaInputPlaybackStarted, this, &P::onMediaInputPlaybackStarted);
    connect(obsClient, &C::sigMediaInputPlaybackEnded, this, &P::onMediaInputPlaybackEnded);
    connect(obsClient, &C::sigMediaInputActionTriggered, this, &P::onMediaInputActionTriggered);
    connect(obsClient, &C::sigOBSStudioModeStateChanged, this, &P::onOBSStudioModeStateChanged);
    connect(obsClient, &C::sigScreenshotSaved, this, &P::onScreenshotSaved);
}

// The newest row decides; values of the wrong type, an empty host and a
// port outside the 16-bit range fall back to the defaults.
void OBSPropertyInspector::loadServerSettings()
{
    databasePath = (Utilities::getOrvaneConfigPath() + QStringLiteral("/DataCache.db")).toUtf8();
    QtSQLite().executeSqlCmdBySetup(databasePath.constData(), kCreateTable);
    serverInfo = getGlobalSettingsSQL();

    const QString host = serverInfo.value(QStringLiteral("ServerHost")).toString();
    const quint16 port = storedPort(serverInfo.value(QStringLiteral("ServerPort")));
    obsClient->setWebSocketServerHost(host.isEmpty() ? kDefaultHost : host);
    obsClient->setWebSocketServerPort(port == 0 ? kDefaultPort : port);
    obsClient->enableReconnect(alreadySetServerInfo());

    const QString legacyPassword = serverInfo.value(QStringLiteral("ServerPassword")).toString();
    serverInfo.insert(QStringLiteral("ServerPassword"), QString());
    if (legacyPassword.isEmpty()) {
        readStoredPassword();
    } else {
        obsClient->setWebSocketServerPassword(legacyPassword);
        serverInfo.insert(QStringLiteral("ServerPassword"), legacyPassword);
        passwordLoaded = true;
        movePasswordToKeychain(legacyPassword);
    }
}

void OBSPropertyInspector::buildConnectionWindow()
{
    // Nearly fixed in size: title and close button only, no maximise.
    connectionWindow = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                | Qt::WindowCloseButtonHint);
    connectionWindow->setObjectName(QStringLiteral("obsConnectionWindow"));
    connectionWindow->setMinimumSize(400, 160);
    connectionWindow->setMaximumSize(400, 240);
    WindowPlacement::placeWhenShown(connectionWindow);
    connectionWindow->setWindowTitle(QStringLiteral("OBS Studio Plugin"));
    connectionWindow->setStyleSheet(QString::fromLatin1(kWindowStyle));

    auto *layout = new QVBoxLayout(connectionWindow);
    layout->addLayout(fieldRow(serverIPLabel, serverIPEdit, QStringLiteral("serverIPEdit"),
                               QString::fromLatin1(kIpPattern)));
    layout->addLayout(fieldRow(serverPortLabel, serverPortEdit, QStringLiteral("serverPortEdit"),
                               QString::fromLatin1(kPortPattern)));
    layout->addLayout(fieldRow(serverPasswordLabel, serverPasswordEdit,
                               QStringLiteral("serverPasswordEdit"),
                               QString::fromLatin1(kPasswordPattern)));
    serverIPLabel->setText(translated("ServerIP", "服务器IP"));
    serverPortLabel->setText(translated("ServerPort", "服务器端口"));
    serverPasswordLabel->setText(translated("ServerPassword", "服务器密码"));
    // Shown as dots: the window may be on a shared or recorded screen.
    serverPasswordEdit->setEchoMode(QLineEdit::Password);

    serverIPEdit->setText(obsClient->getWebSocketServerHost());
    if (obsClient->getWebSocketServerPort() != 0)
        serverPortEdit->setText(QString::number(obsClient->getWebSocketServerPort()));
    serverPasswordEdit->setText(obsClient->getWebSocketServerPassword());

    connectButton = new QPushButton(connectionWindow);
    connectButton->setObjectName(QStringLiteral("connectButton"));
    connectButton->setMinimumHeight(28);
    resetButton = new QPushButton(translated("ResetConnect", "重置连接"), connectionWindow);
    resetButton->setObjectName(QStringLiteral("resetButton"));
    resetButton->setMinimumHeight(28);
    resetButton->setToolTip(translated("ResetConnectToolTips",
                                "插件将不再与 OBS Studio 通信，并将要求新的配置"));
    layout->addLayout(centredButtonRow(connectButton));
    layout->addLayout(centredButtonRow(resetButton));

    connectionHintLabel = new QLabel(translated("ServerToolTips", "请输入正确的服务器信息"), connectionWindow);
    connectionHintLabel->setObjectName(QStringLiteral("connectionHintLabel"));
    connectionHintLabel->setMinimumHeight(24);
    connectionHintLabel->setAlignment(Qt::AlignCenter);
    connectionHintLabel->setWordWrap(true);
    connectionHintLabel->hide();
    layout->addWidget(connectionHintLabel);
    layout->addStretch();

    connect(serverIPEdit, &QLineEdit::textEdited, this, &OBSPropertyInspector::onServerHostEdited);
    connect(serverPortEdit, &QLineEdit::textEdited, this, &OBSPropertyInspector::onServerPortEdited);
    connect(serverPasswordEdit, &QLineEdit::textEdited, this,
            &OBSPropertyInspector::onServerPasswordEdited);
    connect(connectButton, &QPushButton::clicked, this, &OBSPropertyInspector::onConnectClicked);
    connect(resetButton, &QPushButton::clicked, this, &OBSPropertyInspector::onResetClicked);
}

QHBoxLayout *OBSPropertyInspector::fieldRow(QLabel *&label, QLineEdit *&edit,
                                            const QString &objectName, const QString &pattern)
{
    label = rowTitleLabel(connectionWindow, QString());
    edit = new QLineEdit(connectionWindow);
    edit->setObjectName(objectName);
    edit->setFixedHeight(24);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    auto *row = new QHBoxLayout;
    row->addWidget(label, 0);
    row->addWidget(edit, 1);
    return row;
}

void OBSPropertyInspector::buildPanel()
{
    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    statusRowLayout = new QHBoxLayout;
    statusRowLayout->setContentsMargins(0, 0, 0, 0);
    statusTitleLabel = rowTitleLabel(this, translated("Status_", "状态："));
    viewConnectInfoButton = new QPushButton(translated("ViewConnectInfo", "查看连接信息"), this);
    viewConnectInfoButton->setObjectName(QStringLiteral("viewConnectInfoButton"));
    viewConnectInfoButton->setToolTip(
        translated("ViewConnectInfoToolTips", "查看与 OBS Studio 连接的相关信息"));
    viewConnectInfoButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewConnectInfoButton->setFixedHeight(24);
    viewConnectInfoButton->setStyleSheet(QString::fromLatin1(kViewButtonStyle));
    connect(viewConnectInfoButton, &QPushButton::clicked, this,
            &OBSPropertyInspector::showConnectInformation);
    statusRowLayout->addWidget(statusTitleLabel);
    statusRowLayout->addWidget(viewConnectInfoButton);

    connectionStatusLabel = new QLabel(this);
    connectionStatusLabel->setObjectName(QStringLiteral("connectionStatusLabel"));
    connectionStatusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connectionStatusLabel->setWordWrap(true);

    buildEditor();
    mainLayout->addLayout(statusRowLayout);
    mainLayout->addWidget(editorWidget);
    mainLayout->addWidget(connectionStatusLabel);
    updateConnectionTexts();
}

void OBSPropertyInspector::connectAtStart()
{
    if (!alreadySetServerInfo())
        return;
    if (passwordLoaded)
        obsClient->connectToOBSStudioWebSocketServer();
    else
        connectWhenPasswordLoaded = true;
}

bool OBSPropertyInspector::alreadySetServerInfo() const
{
    return storedFlag(serverInfo.value(QStringLiteral("ConnectionAvailable"))) != 0;
}

void OBSPropertyInspector::showConnectInformation()
{
    connectionWindow->show();
    connectionWindow->activateWindow();
    connectionWindow->raise();
    QTimer::singleShot(kRaiseAgainMs, this, [this] {
        connectionWindow->activateWindow();
        connectionWindow->raise();
    });
}

QJsonObject OBSPropertyInspector::getGlobalSettingsSQL()
{
    QtSQLite sql;
    QtSQLite::Stmt *statement = sql.getSQLStmt(databasePath.constData(), kSelectRows);
    const QJsonObject row = sql.stmtToJson(statement);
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
    return QtSQLite().executeSqlCmdBySetup(databasePath.constData(), kInsertRow, values);
}

void OBSPropertyInspector::hideEvent(QHideEvent *event)
{
    currentActionUUID = QString();
    currentContext = QString();
    currentSettings = QJsonObject();
    QWidget::hideEvent(event);
}

void OBSPropertyInspector::onServerHostEdited(const QString &text)
{
    obsClient->setWebSocketServerHost(text);
}

void OBSPropertyInspector::onServerPortEdited(const QString &text)
{
    obsClient->setWebSocketServerPort(portFromText(text));
}

void OBSPropertyInspector::onServerPasswordEdited(const QString &text)
{
    passwordTyped = true;
    obsClient->setWebSocketServerPassword(text);
}

void OBSPropertyInspector::onConnectClicked()
{
    if (serverIPEdit->text().isEmpty() || serverPortEdit->text().isEmpty()) {
        showHint(serverIPEdit->text().isEmpty()
                     ? translated("ServerIPToolTips", "WebSocket服务器地址不能为空！")
                     : translated("ServerPortToolTips", "WebSocket服务器端口不能为空！"));
        return;
    }
    hideHint();
    passwordTyped = true;
    obsClient->setWebSocketServerHost(serverIPEdit->text());
    obsClient->setWebSocketServerPort(portFromText(serverPortEdit->text()));
    obsClient->setWebSocketServerPassword(serverPasswordEdit->text());
    if (obsClient->isConnected())
        obsClient->disconnectFromOBSStudioWebSocketServer();
    else
        obsClient->connectToOBSStudioWebSocketServer();
    connectionWindow->adjustSize();
}

void OBSPropertyInspector::onResetClicked()
{
    serverIPEdit->setText(kDefaultHost);
    serverPortEdit->setText(QString::number(kDefaultPort));
    serverPasswordEdit->setText(QString());
    passwordTyped = true;

    obsClient->enableReconnect(false);
    if (obsClient->isConnected())
        obsClient->disconnectFromOBSStudioWebSocketServer();
    obsClient->setWebSocketServerHost(serverIPEdit->text());
    obsClient->setWebSocketServerPort(portFromText(serverPortEdit->text()));
    obsClient->setWebSocketServerPassword(serverPasswordEdit->text());

    serverInfo.insert(QStringLiteral("ServerHost"), serverIPEdit->text());
    serverInfo.insert(QStringLiteral("ServerPort"), serverPortEdit->text().toInt());
    serverInfo.insert(QStringLiteral("ServerPassword"), serverPasswordEdit->text());
    serverInfo.insert(QStringLiteral("ConnectionAvailable"), 0);
    setGlobalSettingsSQL(serverInfo);
    hideHint();
}

void OBSPropertyInspector::showHint(const QString &text)
{
    connectionHintLabel->setText(text);
    connectionHintLabel->show();
    connectionWindow->adjustSize();
}

void OBSPropertyInspector::hideHint()
{
    connectionHintLabel->hide();
    connectionWindow->adjustSize();
}

void OBSPropertyInspector::updateConnectionTexts()
{
    if (connected) {
        connectButton->setText(translated("DisconnectFromOBS", "断开连接"));
        connectButton->setToolTip(translated("DisconnectFromOBSToolTips", "断开与 OBS Studio 的连接"));
        connectionStatusLabel->setText(translated("ConnectWithOBS", "已与 OBS Studio 建立连接"));
    } else {
        connectButton->setText(translated("ConnectToOBS", "连接"));
        connectButton->setToolTip(translated("ConnectWithOBSToolTips", "与 OBS Studio 建立连接"));
        connectionStatusLabel->setText(translated("NotConnectWithOBS", "未与 OBS Studio 建立连接"));
    }
    editorWidget->setVisible(connected);
}

void OBSPropertyInspector::onConnectStateChanged(bool isConnected)
{
    connected = isConnected;
    updateConnectionTexts();
    if (!connected) {
        for (const VisibleOBSKey &key : qAsConst(visibleKeys)) {
            if (isStateAction(key.uuid))
                emit sigSetState(key.context, 1);
        }
    }
    emit sigConnectionStateChanges(connected);
}

void OBSPropertyInspector::onError(const QString &text)
{
    showHint(text);
}

void OBSPropertyInspector::onHelloFinished()
{
    serverInfo.insert(QStringLiteral("ServerHost"), obsClient->getWebSocketServerHost());
    serverInfo.insert(QStringLiteral("ServerPort"), int(obsClient->getWebSocketServerPort()));
    serverInfo.insert(QStringLiteral("ServerPassword"), obsClient->getWebSocketServerPassword());
    serverInfo.insert(QStringLiteral("ConnectionAvailable"), 1);
    setGlobalSettingsSQL(serverInfo);
    hideHint();
    obsClient->enableReconnect(true);

    const QString none;
    obsClient->getVersion(none);
    obsClient->getRecordDirectory(none);
    obsClient->getStreamStatus(none);
    obsClient->getRecordStatus(none);
    obsClient->getReplayBufferStatus(none);
    obsClient->getVirtualCamStatus(none);
    obsClient->getStudioModeEnabled(none);
    obsClient->getSceneCollectionList(none);
    obsClient->getSceneList(none);
    obsClient->getInputList(QString(), none);
    obsClient->getGroupList(none);
    obsClient->getInputKindList(false, none);
    obsClient->getTransitionKindList(none);
    obsClient->getSceneTransitionList(none);
    obsClient->getCurrentSceneTransition(none);
}

void OBSPropertyInspector::onGetVersion(const QString &, OBSVersion) {}

void OBSPropertyInspector::onGetRecordDirectory(const QString &, const QString &directory)
{
    recordDirectory = directory;
}

void OBSPropertyInspector::onExitStarted() {}
