/*
 * Maps a sheet name and edition to a resource path and reads that resource whole as UTF-8 text.
 */
#include "widgets/ovactionlibrarystyle.h"

#include <QFile>

QString readEditionStyleSheet(const QString &name, const QString &edition)
{
    QString resource = QStringLiteral(":/qss/%1.qss").arg(name);
    if (edition == QLatin1String("KRAVON_DECK") || edition == QLatin1String("Cadmira"))
        resource = QStringLiteral(":/qss/%1_%2.qss").arg(name, edition);
    return readStyleSheet(resource);
}

QString readStyleSheet(const QString &resource)
{
    QFile file(resource);
    // There is no fallback to the shared sheet: an edition file that fails to open gives an empty
    // string.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
