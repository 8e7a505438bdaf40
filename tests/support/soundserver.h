#pragma once

#include <QString>
#include <QStringList>

namespace TestSupport {

// Runs pactl against the sound server of the headless environment; its
// output, trimmed. `ok` tells whether it ran and succeeded within 10 s.
QString pactl(const QStringList &args, bool *ok = nullptr);

} // namespace TestSupport
