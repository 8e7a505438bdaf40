#pragma once

#include <QString>

namespace OVLibrary {
// Version of the platform layer; the application logs it at start.
const char *version();
// `relative` inside the read-only Resources folder next to the program
// (<prefix>/bin/../Resources), the same in the build and the install tree.
QString resourcePath(const QString &relative);
}
