#include "settings/ovdeviceaddress.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QVBoxLayout>

#include "OVCommon/src/utilities.h"
#include "ovlibrary/storage/regularfile.h"

namespace {
// The file holds four short strings; anything far larger is not ours.
constexpr qint64 kMaxFileSize = 64 * 1024;

const QString kOkIcon = QStringLiteral(":/images/check_ok_icon.png");
const QString kErrorIcon = QStringLiteral(":/images/check_error_icon.png");

// Whole-string checks: a MAC needs two digits per group.
const char *const kMacColonCheck
    = R"(([0-9A-F]{2}:[0-9A-F]{2}:[0-9A-F]{2}:[0-9A-F]{2}:[0-9A-F]{2}:[0-9A-F]{2}))";
const char *const kMacDashCheck
    = R"(([0-9A-F]{2}-[0-9A-F]{2}-[0-9A-F]{2}-[0-9A-F]{2}-[0-9A-F]{2}-[0-9A-F]{2}))";
const char *const kIPv4Check
    = R"(((2[0-4]\d|25[0-5]|[01]?\d\d?)\.){3}(2[0-4]\d|25[0-5]|[01]?\d\d?))";

// What typing may produce: a complete address or the beginning of one. The
// MAC field lets a group have a single digit.
const char *const kMacInput
    = R"(\b(?:(?:[0-9A-F][0-9A-F]?)\:){5}(?:(?:[0-9A-F][0-9A-F]?))|(?:(?:[0-9A-F][0-9A-F]?)\-){5}(?:(?:[0-9A-F][0-9A-F]?))\b)";
const char *const kIPv4Input
    = R"(\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\b)";

const QString kCheckMacAction = QStringLiteral("CheckMACAction");
const QString kCheckIpAction = QStringLiteral("CheckIPAction");
const QString kCheckMaskAction = QStringLiteral("CheckMaskAction");
const QString kCheckGatewayAction = QStringLiteral("CheckGatewayAction");

bool writeCompact(const QByteArray &json)
{
    QSaveFile file(OVDeviceAddress::filePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A write cut short (a full disk, a file size limit) need not make
    // commit() fail, so it is checked here: the new content is dropped and the
    // old file stays in place unless every byte reached the disk.
    if (file.write(json) != json.size() || !file.flush() || file.size() != json.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// A file that is there but holds no address object (it does not parse, is
// too large or its top level is something else) is replaced by the first
// edit. Its bytes are kept beside it first, under a name not yet taken, so
// that a hand-edited file with a typo is not lost. False when they could not
// be kept; the file must then stay as it is.
bool keepUnreadableFile()
{
    const QString path = OVDeviceAddress::filePath();
    const QString base = path + QStringLiteral(".bak");
    QString backup = base;
    for (int n = 1; QFileInfo::exists(backup); ++n)
        backup = base + QString::number(n);
    return QFile::copy(path, backup);
}

// The object an edit starts from; `writable` is false when the file on disk
// must not be replaced.
QJsonObject objectForEdit(bool *writable)
{
    *writable = true;
    const QJsonDocument document = OVDeviceAddress::getDeviceAddress();
    if (document.isObject())
        return document.object();
    const QFileInfo info(OVDeviceAddress::filePath());
    if (info.exists() && info.size() > 0)
        *writable = keepUnreadableFile();
    return QJsonObject();
}

QString stringValue(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

QAction *findAction(QLineEdit *edit, const QString &name)
{
    const QList<QAction *> actions = edit->actions();
    for (QAction *action : actions) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}
} // namespace

OVDeviceAddress::OVDeviceAddress(QWidget *parent)
    : QWidget(parent)
{
    const QJsonObject object = getDeviceAddress().object();
    const QString mac = stringValue(object, kMacKey);
    const QString ip = stringValue(object, kIpKey);
    const QString mask = stringValue(object, kMaskKey);
    const QString gateway = stringValue(object, kGatewayKey);

    m_macColonCheck.setPattern(QRegularExpression::anchoredPattern(QLatin1String(kMacColonCheck)));
    m_macDashCheck.setPattern(QRegularExpression::anchoredPattern(QLatin1String(kMacDashCheck)));
    m_ipv4Check.setPattern(QRegularExpression::anchoredPattern(QLatin1String(kIPv4Check)));

    auto *rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    const QString ipLabel = QStringLiteral("IP") + QChar(0xFF1A);
    m_macEdit = addRow(rows, QStringLiteral("MAC") + QChar(0xFF1A), mac,
                       Utilities::getCurrentLanguageSceneName(
                           "MACPlaceholderText", QStringLiteral("请输入MAC地址（A-F需大写）")),
                       QStringLiteral("MACLineEdit"), kCheckMacAction, isMac(mac));
    m_ipEdit = addRow(
        rows, ipLabel, ip,
        Utilities::getCurrentLanguageSceneName("IPPlaceholderText", QStringLiteral("请输入IP")),
        QStringLiteral("IPLineEdit"), kCheckIpAction, isIPv4(ip));
    m_maskEdit = addRow(
        rows, Utilities::getCurrentLanguageSceneName("Mask_", QStringLiteral("子网掩码：")), mask,
        Utilities::getCurrentLanguageSceneName("MaskPlaceholderText",
                                               QStringLiteral("请输入子网掩码")),
        QStringLiteral("MaskLineEdit"), kCheckMaskAction, isIPv4(mask));
    m_gatewayEdit = addRow(
        rows, Utilities::getCurrentLanguageSceneName("Gateway_", QStringLiteral("网关：")), gateway,
        Utilities::getCurrentLanguageSceneName("GatewayPlaceholderText",
                                               QStringLiteral("请输入网关")),
        QStringLiteral("GatewayLineEdit"), kCheckGatewayAction, isIPv4(gateway));

    const QRegularExpression macInput { QLatin1String(kMacInput) };
    const QRegularExpression ipv4Input { QLatin1String(kIPv4Input) };
    m_macEdit->setValidator(new QRegularExpressionValidator(macInput, m_macEdit));
    for (QLineEdit *edit : {m_ipEdit, m_maskEdit, m_gatewayEdit})
        edit->setValidator(new QRegularExpressionValidator(ipv4Input, edit));

    connect(m_macEdit, &QLineEdit::textEdited, this, &OVDeviceAddress::macChanged);
    connect(m_ipEdit, &QLineEdit::textEdited, this, &OVDeviceAddress::ipChanged);
    connect(m_maskEdit, &QLineEdit::textEdited, this, &OVDeviceAddress::maskChanged);
    connect(m_gatewayEdit, &QLineEdit::textEdited, this, &OVDeviceAddress::gatewayChanged);

    rows->addStretch();
    setLayout(rows);

    setAttribute(Qt::WA_StyledBackground); // lets the sheet paint the page itself
    setStyleSheet(QStringLiteral(
        "OVDeviceAddress, QLabel, QLineEdit { background-color: rgb(48, 48, 48); color: white; }"
        "QLabel { border: none; }"
        "QLineEdit { border: 1px solid rgb(122, 122, 122); }"));
}

QLineEdit *OVDeviceAddress::addRow(QVBoxLayout *rows, const QString &labelText, const QString &text,
                                   const QString &placeholder, const QString &editName,
                                   const QString &actionName, bool passes)
{
    auto *label = new QLabel(labelText, this);
    label->setFixedSize(80, 30);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *edit = new QLineEdit(this);
    edit->setObjectName(editName);
    edit->setFixedHeight(30);
    edit->setText(text);
    edit->setPlaceholderText(placeholder);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);

    auto *check = new QAction(this);
    check->setObjectName(actionName);
    check->setCheckable(false);
    check->setVisible(true);
    check->setIcon(QIcon(passes ? kOkIcon : kErrorIcon));
    edit->addAction(check, QLineEdit::TrailingPosition);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label, 0);
    row->addWidget(edit, 1);
    rows->addLayout(row);
    return edit;
}

bool OVDeviceAddress::isMac(const QString &text) const
{
    return m_macColonCheck.match(text).hasMatch() || m_macDashCheck.match(text).hasMatch();
}

bool OVDeviceAddress::isIPv4(const QString &text) const
{
    return m_ipv4Check.match(text).hasMatch();
}

void OVDeviceAddress::macChanged(const QString &text)
{
    storeEdit(m_macEdit, kMacKey, text, kCheckMacAction, isMac(text));
}

void OVDeviceAddress::ipChanged(const QString &text)
{
    storeEdit(m_ipEdit, kIpKey, text, kCheckIpAction, isIPv4(text));
}

void OVDeviceAddress::maskChanged(const QString &text)
{
    storeEdit(m_maskEdit, kMaskKey, text, kCheckMaskAction, isIPv4(text));
}

void OVDeviceAddress::gatewayChanged(const QString &text)
{
    storeEdit(m_gatewayEdit, kGatewayKey, text, kCheckGatewayAction, isIPv4(text));
}

// The text is stored whether or not it is a complete address, so that the
// file always mirrors the fields; the icon tells the user which it is. A
// failed write is not reported: the next edit writes the whole object again.
void OVDeviceAddress::storeEdit(QLineEdit *edit, const char *key, const QString &text,
                                const QString &actionName, bool passes)
{
    bool writable = true;
    QJsonObject object = objectForEdit(&writable);
    if (writable) {
        object.insert(QLatin1String(key), text);
        saveDeviceAddress(object);
    }
    if (QAction *check = findAction(edit, actionName))
        check->setIcon(QIcon(passes ? kOkIcon : kErrorIcon));
}

QString OVDeviceAddress::filePath()
{
    return Utilities::getOrvaneConfigPath() + QStringLiteral("/OrvaneDeviceAddress.json");
}

QJsonDocument OVDeviceAddress::getDeviceAddress()
{
    return QJsonDocument::fromJson(RegularFile::read(filePath(), kMaxFileSize));
}

bool OVDeviceAddress::saveDeviceAddress(QJsonObject &object)
{
    return writeCompact(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool OVDeviceAddress::saveDeviceAddress(QJsonDocument &document)
{
    return writeCompact(document.toJson(QJsonDocument::Compact));
}

QString OVDeviceAddress::getMAC()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (interface.isValid())
            return interface.hardwareAddress();
    }
    return QString();
}

QString OVDeviceAddress::getIP()
{
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : addresses) {
        if (address != QHostAddress::LocalHost
            && address.protocol() == QAbstractSocket::IPv4Protocol
            && address != QHostAddress(QHostAddress::AnyIPv4))
            return address.toString();
    }
    return QStringLiteral("127.0.0.1");
}
