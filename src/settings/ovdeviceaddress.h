#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QWidget>

class QAction;
class QLineEdit;
class QVBoxLayout;

// The settings page on which the user enters the network address a networked
// keypad is to use (MAC, IPv4 address, subnet mask, gateway). Every user edit
// is written at once to "OrvaneDeviceAddress.json" in the config folder; the
// file is the only store, the page keeps no copy of its own.
//
// The file is one compact JSON object with the string keys "MAC",
// "IP Address", "Mask" and "Gateway", each holding the field's text as the
// user left it (possibly unfinished). A key appears once its field has been
// edited; other keys in the file are kept on every rewrite.
class OVDeviceAddress : public QWidget
{
    Q_OBJECT
public:
    explicit OVDeviceAddress(QWidget *parent = nullptr);

    // The parsed file; a null document when it cannot be read or parsed.
    static QJsonDocument getDeviceAddress();
    // Replace the file's content by the compact JSON of `object` (or
    // `document`). The file is replaced atomically: false, with the old file
    // left as it was, when it could not be written.
    static bool saveDeviceAddress(QJsonObject &object);
    static bool saveDeviceAddress(QJsonDocument &document);
    // Host defaults: the hardware address of the first valid interface (empty
    // when there is none) and the first IPv4 address other than 127.0.0.1
    // and 0.0.0.0 ("127.0.0.1" when there is none).
    static QString getMAC();
    static QString getIP();
    static QString filePath();

    static constexpr const char *kMacKey = "MAC";
    static constexpr const char *kIpKey = "IP Address";
    static constexpr const char *kMaskKey = "Mask";
    static constexpr const char *kGatewayKey = "Gateway";

public slots:
    // Connected to the text-edited signal of each field (user edits only).
    void macChanged(const QString &text);
    void ipChanged(const QString &text);
    void maskChanged(const QString &text);
    void gatewayChanged(const QString &text);

private:
    QLineEdit *addRow(QVBoxLayout *rows, const QString &labelText, const QString &text,
                      const QString &placeholder, const QString &editName,
                      const QString &actionName, bool passes);
    void storeEdit(QLineEdit *edit, const char *key, const QString &text, const QString &actionName,
                   bool passes);
    bool isMac(const QString &text) const;
    bool isIPv4(const QString &text) const;

    QRegularExpression m_macColonCheck;
    QRegularExpression m_macDashCheck;
    QRegularExpression m_ipv4Check;
    QLineEdit *m_macEdit = nullptr;
    QLineEdit *m_ipEdit = nullptr;
    QLineEdit *m_maskEdit = nullptr;
    QLineEdit *m_gatewayEdit = nullptr;
};
