#pragma once

#include <QString>

#include <optional>

// Reads the text another X11 client holds on the clipboard over a private
// connection, giving up at a deadline: Qt's own connection waits up to 5 s
// for an owner that never answers, and the GUI thread with it.
class OVX11ClipboardReader
{
public:
    // The clipboard's text; none when it holds no text, its owner did not
    // answer within `deadlineMs`, or the text is beyond kMaxTextBytes.
    static std::optional<QString> readText(int deadlineMs);

    static constexpr long kMaxTextBytes = 16 * 1024 * 1024;
};
