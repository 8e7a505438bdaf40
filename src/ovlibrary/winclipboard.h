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
    // The key names that paste in most applications here: Control and V.
    QStringList getPasteCommand() const;
    // Empties the clipboard.
    void clearClipboard();

private:
    static bool onGuiThread();
};
