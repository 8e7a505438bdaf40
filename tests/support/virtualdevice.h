#pragma once

#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// A headless virtual keypad or lamp accessory (VirtualKeypad --lamp) with
// its sockets in a runtime folder the test names, stopped when it goes.
class VirtualDevice
{
public:
    static constexpr int kWait = 10000;

    ~VirtualDevice();
    // `arguments` come after --headless and --serial; true once the control
    // socket answers.
    bool start(const QString &runtimeDir, const QStringList &arguments, int vid, int pid,
               const QString &serial);
    QString command(const QString &text);
    // The names of the messages received that `names` matches, in order.
    QStringList messages(const QRegularExpression &names);
    // The payloads of the LAMP messages received, oldest first.
    QList<QByteArray> lampCommands();

private:
    QProcess m_process;
    QLocalSocket m_control;
};
