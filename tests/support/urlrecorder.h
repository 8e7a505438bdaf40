#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QUrl>

// Takes the addresses the desktop would open, as the handler of
// QDesktopServices; called from whichever thread opens them.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls() const;

public slots:
    void open(const QUrl &url);

private:
    mutable QMutex m_mutex;
    QList<QUrl> m_urls;
};
