// The metadata a converted copy carries: the original's IPTC values with the catalog's
// overrides, its Exif artist, copyright and description, and orientation 1; nothing else (no
// capture dates, no GPS).
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace pondlark {

// Writes into the file at destinationPath, which Exiv2 must be able to write (JPEG, PNG, TIFF).
// Throws CollectionExportFailure when the file cannot be finished.
void writeExportMetadata(const QString &sourcePath, const QString &destinationPath, const QVariantMap &overrides);
// The original's embedded ICC profile; empty when it has none or it cannot be read.
QByteArray embeddedICCProfile(const QString &sourcePath);
// The same values as one XMP packet, for files Exiv2 cannot write (HEIC).
QByteArray exportXMPPacket(const QString &sourcePath, const QVariantMap &overrides);

} // namespace pondlark
