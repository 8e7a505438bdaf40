#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Writing the maker's files: each replaces its file at once or not at all,
// and a failure is told on stderr.
namespace Output {

bool save(const QString &path, const QByteArray &data);
bool savePicture(const QString &path, const QImage &image);

} // namespace Output
