#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The system clipboard as text, and the keys that paste it.
//
// Works on the GUI thread only (the clipboard belongs to it); called from
// another thread every operation is a logged no-op.
class WinClipboard : public QObject
{
    Q_OBJECT

public:
    explicit WinClipboard(QObject *parent = nullptr);

    // Puts `text` on the clipboard; false when it could not.
    bool copy(const QString &text);
    // Puts a secret `text` on the clipboard for one paste: clipboard
    // managers are asked not to keep it, and after `restoreAfterMs` the
    // clipboard's text from before comes back (or it is emptied when there
    // was none, or its owner did not answer within 150 ms), unless something
    // else was copied meanwhile. The delay leaves the pasting application
    // time to fetch the secret.
    bool copySecret(const QString &text, int restoreAfterMs = 1000);
    // The key names that paste in most applications here: Control and V.
    QStringList getPasteCommand() const;
    // Empties the clipboard.
    void clearClipboard();

private:
    static bool onGuiThread();
};
