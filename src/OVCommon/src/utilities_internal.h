#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>

#include <functional>
#include <utility>

// Helpers that more than one utilities_*.cpp file needs; no other code
// includes this header.
namespace UtilitiesInternal {

// Runs `task` once on a thread of its own that releases itself when done.
inline void startTask(std::function<void()> task)
{
    QThread *thread = QThread::create(std::move(task));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// User information and query strings may carry credentials: never log them.
inline QString addressForLog(const QUrl &address)
{
    return address
        .adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}

} // namespace UtilitiesInternal
