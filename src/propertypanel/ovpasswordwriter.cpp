#include "propertypanel/ovpasswordwriter.h"

#include <QEvent>
#include <QLineEdit>

#include "keyslot/ovactioncanvaslabel.h"

bool OVPasswordWriter::Write::sameTarget(const Write &other) const
{
    return key == other.key && itemIndex == other.itemIndex;
}

OVPasswordWriter::OVPasswordWriter(QLineEdit *box, QObject *parent) : QObject(parent), m_box(box)
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(kPauseMs);
    connect(&m_pause, &QTimer::timeout, this, &OVPasswordWriter::flush);
    // Focus out, not editingFinished: the box's validator rates every
    // password shorter than 32 characters as unfinished, and Qt then sends
    // no editingFinished.
    m_box->installEventFilter(this);
}

void OVPasswordWriter::setTarget(OVActionCanvasLabel *key, int itemIndex)
{
    flush();
    m_target = Write{key, itemIndex, QString()};
}

void OVPasswordWriter::edited(const QString &text)
{
    m_target.text = text;
    m_editWaiting = true;
    m_pause.start();
}

void OVPasswordWriter::flush()
{
    m_pause.stop();
    if (!m_editWaiting)
        return;
    m_editWaiting = false;
    send(m_target);
}

bool OVPasswordWriter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box && event->type() == QEvent::FocusOut)
        flush();
    return QObject::eventFilter(watched, event);
}

void OVPasswordWriter::send(const Write &write)
{
    if (!write.key)
        return;
    // The text the keychain has taken or is taking for this key is not sent
    // again; one it refused is.
    if (m_lastSent && m_lastSent->sameTarget(write) && m_lastSent->text == write.text)
        return;
    m_lastSent = write;
    const quint64 serial = ++m_lastSerial;
    QPointer<OVPasswordWriter> self(this);
    write.key->setPasswordText(write.itemIndex, write.text,
                               [self, write, serial](bool ok, const QString &error) {
                                   if (self)
                                       self->answered(write, serial, ok, error);
                               });
}

void OVPasswordWriter::answered(const Write &write, quint64 serial, bool ok,
                                const QString &error)
{
    if (!ok && m_lastSent && m_lastSent->sameTarget(write) && m_lastSent->text == write.text)
        m_lastSent.reset();
    if (!write.sameTarget(m_target)) {
        if (!ok)
            emit sigWriteRefusedAfterLeaving(error);
    } else if (serial == m_lastSerial) { // an older answer is overtaken by the newest
        emit sigWriteAnswered(ok, error);
    }
}
