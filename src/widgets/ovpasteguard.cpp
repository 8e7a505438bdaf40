/*
 * Installs one application-wide event filter that stops every QTextEdit and QPlainTextEdit paste
 * while the clipboard holds no formats. Key presses matching Paste on an edit, and middle-button
 * releases on an edit's viewport, are swallowed when the clipboard or selection is empty. When a
 * menu belonging to an edit is shown, its "edit-paste" action is rewired from the edit's text
 * control to a lambda that checks the clipboard again at the moment it is chosen. The filter is a
 * direct child of the application, which is how isInstalled finds it and how install keeps it to
 * one.
 */
#include "widgets/ovpasteguard.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

bool isTextEdit(const QObject *object)
{
    return qobject_cast<const QTextEdit *>(object) || qobject_cast<const QPlainTextEdit *>(object);
}

// The text edit whose viewport `object` is, or null.
QWidget *textEditOfViewport(QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    QWidget *parent = widget ? widget->parentWidget() : nullptr;
    if (!parent || !isTextEdit(parent))
        return nullptr;
    // The cast holds because isTextEdit accepted the parent, and both accepted edit classes derive
    // from QAbstractScrollArea.
    auto *area = static_cast<QAbstractScrollArea *>(parent);
    return area->viewport() == widget ? parent : nullptr;
}

// The text edit a context menu belongs to: its parent is the edit's viewport
// (or the edit, for a menu made by createStandardContextMenu()).
QWidget *textEditOfMenu(const QMenu *menu)
{
    QWidget *parent = menu->parentWidget();
    if (parent && isTextEdit(parent))
        return parent;
    return textEditOfViewport(parent);
}

// The standard menu's Paste is connected to this child of the edit, found by class name; null when
// no child inherits it.
QObject *textControlOf(QWidget *edit)
{
    for (QObject *child : edit->children()) {
        if (child->inherits("QWidgetTextControl"))
            return child;
    }
    return nullptr;
}

void pasteInto(QWidget *edit)
{
    if (auto *rich = qobject_cast<QTextEdit *>(edit))
        rich->paste();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(edit))
        plain->paste();
}

// The standard context menu's "Paste" was enabled for the clipboard of the
// moment the menu opened; its owner may be gone by the time it is chosen.
void guardMenuPaste(QMenu *menu, QWidget *edit)
{
    QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
    QObject *control = textControlOf(edit);
    // The property marks an action already rewired, so showing the same menu again does not
    // disconnect and reconnect it.
    if (!paste || !control || paste->property("ovPasteGuarded").toBool())
        return;
    paste->setProperty("ovPasteGuarded", true);
    // Drops every connection from Paste to the text control, so the lambda below is the only way
    // the entry pastes.
    QObject::disconnect(paste, nullptr, control, nullptr);
    // The QPointer turns a deleted edit into a no-op; the menu as context ends the connection with
    // the menu.
    QObject::connect(paste, &QAction::triggered, menu, [target = QPointer<QWidget>(edit)] {
        if (target && OVPasteGuard::canPaste(QClipboard::Clipboard))
            pasteInto(target);
    });
}

} // namespace

OVPasteGuard::OVPasteGuard(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ovPasteGuard"));
}

void OVPasteGuard::install()
{
    // With no application there is nothing to filter; the guard's parent is qApp, so a second call
    // finds it and returns.
    if (!qApp || isInstalled())
        return;
    qApp->installEventFilter(new OVPasteGuard(qApp));
}

bool OVPasteGuard::isInstalled()
{
    return qApp && qApp->findChild<OVPasteGuard *>(QString(), Qt::FindDirectChildrenOnly);
}

bool OVPasteGuard::canPaste(QClipboard::Mode mode)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(mode);
    // Null data and data with an empty format list both count as nothing to paste.
    return data && !data->formats().isEmpty();
}

bool OVPasteGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (isTextEdit(watched) && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)
            && !canPaste(QClipboard::Clipboard)) {
            // Accepting and returning true swallows the key, so the edit never sees it.
            event->accept();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton
            && QGuiApplication::clipboard()->supportsSelection() && textEditOfViewport(watched)
            && !canPaste(QClipboard::Selection)) {
            event->accept();
            return true;
        }
        break;
    case QEvent::Show:
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            if (QWidget *edit = textEditOfMenu(menu))
                guardMenuPaste(menu, edit);
        }
        break;
    default:
        break;
    }
    // Every event, swallowed or not, is otherwise passed on to the base filter.
    return QObject::eventFilter(watched, event);
}
