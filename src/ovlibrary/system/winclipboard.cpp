#include "ovlibrary/system/winclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

// Another application's clipboard can be of any size: a larger one is not
// kept, and is then lost after a secret paste.
constexpr qsizetype kMaxSavedBytes = 64 * 1024 * 1024;
const QString kSecretHint = QStringLiteral("x-kde-passwordManagerHint");

// A copy of every format the clipboard offers now; null when it is empty
// or too large to keep.
QMimeData *snapshot(const QMimeData *current)
{
    const QStringList formats = current ? current->formats() : QStringList();
    if (formats.isEmpty())
        return nullptr;
    auto copy = std::make_unique<QMimeData>();
    qsizetype total = 0;
    for (const QString &format : formats) {
        const QByteArray data = current->data(format);
        total += data.size();
        if (total > kMaxSavedBytes) {
            qWarning("The clipboard is too large to be restored after the paste");
            return nullptr;
        }
        copy->setData(format, data);
    }
    return copy.release();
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
    // A secret still waiting for its restore is never kept: the clipboard
    // from before that one comes back instead.
    static std::shared_ptr<QMimeData> beforeSecrets;
    const QMimeData *current = clipboard->mimeData();
    if (!current || !current->hasFormat(kSecretHint))
        beforeSecrets.reset(snapshot(current));
    std::shared_ptr<QMimeData> previous = beforeSecrets;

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
        if (previous) {
            auto *restored = new QMimeData;
            for (const QString &format : previous->formats())
                restored->setData(format, previous->data(format));
            clipboard->setMimeData(restored);
        } else {
            clipboard->clear();
        }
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
