#pragma once

// Version of the platform layer; the application logs it at start.
namespace OVLibrary {
const char *version();
}
