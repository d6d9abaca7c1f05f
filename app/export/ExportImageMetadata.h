// The metadata a converted copy carries: the original's IPTC values with the catalog's
// overrides, its Exif artist, copyright and description, and orientation 1; nothing else (no
// capture dates, no GPS).
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace pondlark {

// The encoded image (JPEG, PNG or TIFF, which Exiv2 can write) with these values in place of its
// own; in memory, so that only a finished copy ever reaches the disk. Throws
// CollectionExportFailure when it cannot be finished.
QByteArray withExportMetadata(const QString &sourcePath, const QByteArray &encoded, const QVariantMap &overrides);
// The original's embedded ICC profile; empty when it has none or it cannot be read.
QByteArray embeddedICCProfile(const QString &sourcePath);
// The same values as one XMP packet, for files Exiv2 cannot write (HEIC).
QByteArray exportXMPPacket(const QString &sourcePath, const QVariantMap &overrides);

} // namespace pondlark
