/*
 * Writes a marker field into the manifest on disk. A save rewrites the manifest from memory and
 * drops the marker, so saved() is true once the marker is gone.
 */
#include "pagewrites.h"

#include <QJsonObject>

#include "testsupport.h"

namespace {

const QString kMarker = QStringLiteral("ovTestUnsaved");

} // namespace

bool PageWrites::mark() const
{
    QJsonObject manifest = TestSupport::readManifest(m_profilePath);
    if (manifest.isEmpty())
        return false;
    manifest.insert(kMarker, true);
    return TestSupport::writeManifest(m_profilePath, manifest);
}

bool PageWrites::saved() const
{
    return !TestSupport::readManifest(m_profilePath).contains(kMarker);
}
