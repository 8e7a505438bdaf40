#include "propertypanel/ovpasswordwriter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "keyslot/ovactioncanvaslabel.h"

bool OVPasswordWriter::Write::sameTarget(const Write &other) const
{
    return key == other.key && itemIndex == other.itemIndex;
}

namespace {

bool endsTheEdit(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusOut:
    case QEvent::Hide:
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    default:
        return false;
    }
}

} // namespace

OVPasswordWriter::OVPasswordWriter(QLineEdit *box, QObject *parent) : QObject(parent), m_box(box)
{
    // Focus out and Return seen here, not editingFinished: the box's
    // validator rates every password shorter than 32 characters as
    // unfinished, and Qt then sends no editingFinished. A hide reaches the
    // box also when its window hides or closes.
    m_box->installEventFilter(this);
    // Every way the program ends goes through the end of the event loop
    // (a quit signal and the session manager's quit included).
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &OVPasswordWriter::flush);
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
}

void OVPasswordWriter::flush()
{
    if (!m_editWaiting)
        return;
    m_editWaiting = false;
    send(m_target);
}

bool OVPasswordWriter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box && endsTheEdit(event))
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
