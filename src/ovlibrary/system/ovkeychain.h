#pragma once

#include <QString>

#include <functional>

class QObject;

// Where the program keeps its secrets: the system keychain in the program,
// a stand-in in tests. Every job answers asynchronously through its
// callback; a stored text is never logged.
class OVKeychain
{
public:
    // ok is false on failure, with the keychain's error text.
    using Done = std::function<void(bool ok, const QString &error)>;
    using ReadDone = std::function<void(bool ok, const QString &text, const QString &error)>;

    virtual ~OVKeychain() = default;

    // `done` (optional) runs when the job ends; when `context` is given and
    // destroyed first, it is not called.
    virtual void writeKey(const QString &key, const QString &text, QObject *context = nullptr,
                          Done done = {}) = 0;
    // A missing entry answers ok with an empty text.
    virtual void readKey(const QString &key, QObject *context, ReadDone done) = 0;
    // A missing entry counts as deleted.
    virtual void deleteKey(const QString &key, QObject *context = nullptr, Done done = {}) = 0;
};
