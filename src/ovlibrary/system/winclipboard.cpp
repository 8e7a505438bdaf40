#include "ovlibrary/system/winclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <optional>

#include "ovlibrary/system/ovx11clipboardreader.h"

namespace {

// The whole wait for another application's clipboard before a secret
// paste: the GUI thread and every keypad event wait with it.
constexpr int kSaveDeadlineMs = 150;
const QString kSecretHint = QStringLiteral("x-kde-passwordManagerHint");

// Whether the clipboard can be read without asking another X11 client.
bool readableHere(const QClipboard *clipboard)
{
    return QGuiApplication::platformName() != QLatin1String("xcb") || clipboard->ownsClipboard();
}

bool holdsSecret(const QClipboard *clipboard)
{
    if (!readableHere(clipboard))
        return false;
    const QMimeData *current = clipboard->mimeData();
    return current && current->hasFormat(kSecretHint);
}

// Only the text is kept, and only when its owner answers in time.
std::optional<QString> savedText(const QClipboard *clipboard)
{
    if (!readableHere(clipboard))
        return OVX11ClipboardReader::readText(kSaveDeadlineMs);
    const QMimeData *current = clipboard->mimeData();
    if (current && current->hasText())
        return current->text();
    return std::nullopt;
}

} // namespace

WinClipboard::WinClipboard(QObject *parent) : QObject(parent) {}

bool WinClipboard::copy(const QString &text)
{
    if (!onGuiThread())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

bool WinClipboard::copySecret(const QString &text, int restoreAfterMs)
{
    if (!onGuiThread())
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    // A secret still waiting for its restore is never kept: the text from
    // before that one comes back instead.
    static std::optional<QString> beforeSecrets;
    if (!holdsSecret(clipboard))
        beforeSecrets = savedText(clipboard);
    const std::optional<QString> previous = beforeSecrets;

    auto *secret = new QMimeData;
    secret->setText(text);
    // Honoured by the common clipboard managers: the text is not recorded.
    secret->setData(kSecretHint, QByteArrayLiteral("secret"));
    clipboard->setMimeData(secret);
    QPointer<QMimeData> ours(secret);
    QTimer::singleShot(restoreAfterMs, clipboard, [clipboard, ours, previous]() {
        // Gone, or no longer the clipboard's: something else was copied.
        if (ours.isNull() || clipboard->mimeData() != ours)
            return;
        if (previous)
            clipboard->setText(*previous);
        else
            clipboard->clear();
    });
    return true;
}

QStringList WinClipboard::getPasteCommand() const
{
    return {QStringLiteral("Control"), QStringLiteral("V")};
}

void WinClipboard::clearClipboard()
{
    if (onGuiThread())
        QGuiApplication::clipboard()->clear();
}

bool WinClipboard::onGuiThread()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QThread::currentThread() == QCoreApplication::instance()->thread())
        return true;
    qWarning("The clipboard is reachable from the GUI thread only");
    return false;
}
