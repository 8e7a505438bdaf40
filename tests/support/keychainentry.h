#pragma once

#include <QString>

// Direct access to the program's keychain entries, with the keychain's own
// jobs, so tests check what another reader finds. Each waits up to 10 s.
namespace KeychainEntry {

// The entry's text; empty when there is none, "<unreadable>" on failure.
QString read(const QString &key);
void remove(const QString &key);

} // namespace KeychainEntry
