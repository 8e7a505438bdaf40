#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class OVActionCanvasLabel;
class QLineEdit;

// Stores what is typed into the password box in the keychain once per edit,
// when the edit ends: the box loses the focus, Return is pressed, another
// key is shown, the box or its window hides, or the program quits. Never
// on a pause alone: a keychain that asks opens its prompt at the write, and
// the prompt would take the rest of a password typed after the pause. A
// keychain that asks (or fails) does so once for a password.
// The keychain runs its jobs one at a time in the order given, so writes
// land in the order typed and a keyring that asks, asks for one at a time.
// The text last sent for a key is not sent again unless the keychain refused
// it. The typed text lives only in memory here; it is never logged.
class OVPasswordWriter : public QObject
{
    Q_OBJECT

public:
    OVPasswordWriter(QLineEdit *box, QObject *parent);

    // The box now edits this key's password (`itemIndex` as the key slot
    // takes it); an edit still waiting for the key shown before goes first.
    // A null key: the box edits nothing.
    void setTarget(OVActionCanvasLabel *key, int itemIndex);
    // The user changed the box's text.
    void edited(const QString &text);
    // Sends a waiting edit now.
    void flush();

signals:
    // The last answer for the key the box edits: saved, or refused with the
    // keychain's error. The box keeps its text either way.
    void sigWriteAnswered(bool ok, const QString &error);
    // A write for a key the box no longer edits was refused.
    void sigWriteRefusedAfterLeaving(const QString &error);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Write
    {
        QPointer<OVActionCanvasLabel> key;
        int itemIndex = -1;
        QString text;
        bool sameTarget(const Write &other) const;
    };

    void send(const Write &write);
    void answered(const Write &write, quint64 serial, bool ok, const QString &error);

    QLineEdit *m_box;
    Write m_target;
    bool m_editWaiting = false;
    std::optional<Write> m_lastSent;
    quint64 m_lastSerial = 0;
};
