#include "propertypanel/ovdroptextedit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

OVDropTextEdit::OVDropTextEdit(QWidget *parent) : QTextEdit(parent) {}

void OVDropTextEdit::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this)
        event->ignore();
    else
        event->acceptProposedAction();
}

// Only "file:///..." texts naming something that exists are taken; an
// executable or a link is replaced by its canonical target.
void OVDropTextEdit::dropEvent(QDropEvent *event)
{
    const QString prefix = QStringLiteral("file:///");
    const QString text = event->mimeData()->text();
    if (event->source() == this || !text.startsWith(prefix)) {
        event->ignore();
        return;
    }
    const QString path = text.mid(prefix.size() - 1);
    const QFileInfo info(path);
    if (!info.exists()) {
        event->ignore();
        return;
    }
    const bool resolve = (info.isFile() && info.isExecutable()) || info.isSymLink();
    setPlainText(resolve ? info.canonicalFilePath() : path);
    event->acceptProposedAction();
}
