#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

// A throw-away home for a benchmark program: settings and profiles go there,
// never to the user's. Make it before the application object.
class BenchHome
{
public:
    BenchHome()
    {
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("Nevric");
        QCoreApplication::setApplicationName("Orvane");
    }

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
