#pragma once

#include <QClipboard>
#include <QObject>

// Keeps every text edit of the program from pasting a clipboard that holds
// no data at all. On X11 with nobody owning the clipboard (or the primary
// selection), Qt 6.4 hands out an empty clipboard record, and a text edit
// that pastes it reads past the end of its empty format list and crashes.
// Installed once on the application, it catches the paste keys, the middle
// button's paste of the selection and the context menu's "Paste" of every
// QTextEdit and QPlainTextEdit; a clipboard holding anything pastes as before.
class OVPasteGuard : public QObject
{
    Q_OBJECT

public:
    // Installs the guard on the running application; later calls do nothing.
    static void install();
    static bool isInstalled();
    // Whether `mode` of the clipboard holds data a text edit can be given.
    static bool canPaste(QClipboard::Mode mode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit OVPasteGuard(QObject *parent);
};
