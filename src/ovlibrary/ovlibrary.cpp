#include "ovlibrary.h"

namespace OVLibrary {
const char *version() { return "1.0.0"; }
}
