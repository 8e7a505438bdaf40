/*
 * savePicture encodes an image to PNG in a memory buffer and hands the bytes to save, which writes
 * them through QSaveFile.
 */
#include "output.h"

#include <QBuffer>
#include <QSaveFile>
#include <QTextStream>

namespace Output {

bool save(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    // The && chain stops at the first failing step; a write returning fewer than data.size() bytes
    // also fails, and errorString then reports that step.
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
        return true;
    QTextStream(stderr) << "cannot write " << path << ": " << file.errorString() << "\n";
    return false;
}

bool savePicture(const QString &path, const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.save(&buffer, "PNG"))
        return save(path, png);
    QTextStream(stderr) << "cannot encode " << path << "\n";
    return false;
}

} // namespace Output
