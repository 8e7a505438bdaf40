#pragma once

#include <QByteArray>

#include <atomic>
#include <thread>

// Another X11 client holding the clipboard, on its own connection: either
// one that serves `text` as UTF8_STRING (in pieces, ICCCM INCR, beyond
// kPieceBytes) from a thread of its own, or one that never answers at all.
class X11ClipboardOwner
{
public:
    static constexpr int kPieceBytes = 64 * 1024;

    enum class Mode { Answering, Silent };
    X11ClipboardOwner(Mode mode, const QByteArray &text = QByteArray());
    ~X11ClipboardOwner();
    X11ClipboardOwner(const X11ClipboardOwner &) = delete;
    X11ClipboardOwner &operator=(const X11ClipboardOwner &) = delete;

    // True once it owns the clipboard.
    bool owns() const { return m_owns; }

private:
    void serve();

    void *m_display = nullptr;
    unsigned long m_window = 0;
    QByteArray m_text;
    bool m_owns = false;
    std::atomic_bool m_stop{false};
    std::thread m_server;
};
