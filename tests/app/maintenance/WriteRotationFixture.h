// Small originals for the rotation-writing tests: JPEGs, TIFFs and PNGs drawn here and tagged
// through the orientation layer, and candidates made straight from their files.
#pragma once

#include "maintenance/WriteRotationRecords.h"
#include "maintenance/WriteRotationService.h"
#include "platform/OrientationTag.h"
#include "support/FileBytes.h"
#include "support/GeneratedPictures.h"
#include "support/HEICPictures.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace pondlark::testing {

// The Qt format name for a picture file's extension: "PNG", "TIFF", else "JPEG".
inline const char *qtFormatOf(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("png"))
        return "PNG";
    if (extension == QLatin1String("tif") || extension == QLatin1String("tiff"))
        return "TIFF";
    return "JPEG";
}

// A picture file with the given orientation tag.
inline void writeTaggedPicture(const QString &path, int orientation, const char *format = "JPEG", int seed = 0)
{
    writeFile(path, drawnPicture(format, seed));
    ASSERT_FALSE(OrientationTag::writeInCopy(path, orientation)) << path.toStdString();
}

// The candidate the plan would make for a file turned by rotation degrees in the catalog.
inline WriteRotationCandidate candidateFor(const QString &path, int rotation, bool directoryIsWritable = true)
{
    const auto facts = WriteRotationFileFacts::collect(path);
    EXPECT_TRUE(facts) << path.toStdString();
    WriteRotationCandidate candidate;
    candidate.itemID = Uuid::random();
    candidate.title = QFileInfo(path).fileName();
    candidate.filePath = facts->canonicalPath;
    candidate.currentOrientation = fileOrientationFromEXIF(facts->orientation.value_or(1));
    candidate.newOrientation = candidate.currentOrientation.applying(FileOrientation::fromCatalog(rotation, false, false));
    candidate.catalogRotation = normalizedCatalogRotation(rotation);
    candidate.observedSize = facts->size;
    candidate.observedModified = facts->modified;
    candidate.observedIdentity = facts->identity;
    candidate.directoryIsWritable = directoryIsWritable;
    return candidate;
}

// The bytes from the JPEG's first start-of-scan marker to its end: the compressed picture.
inline QByteArray jpegScanData(const QByteArray &bytes)
{
    const qsizetype start = bytes.indexOf(QByteArray("\xFF\xDA", 2));
    return start < 0 ? QByteArray() : bytes.mid(start);
}

// The compressed picture of a JPEG (its scan) or a PNG (its IDAT chunks, whole).
inline QByteArray encodedPictureData(const QByteArray &bytes)
{
    if (!bytes.startsWith("\x89PNG"))
        return jpegScanData(bytes);
    QByteArray data;
    for (const auto &[type, chunk] : pngChunks(bytes))
        if (type == "IDAT")
            data += chunk;
    return data;
}

// The coded picture of a HEIC, a JPEG or a PNG, which a write moves but never changes.
inline QByteArray codedPictureOf(const QString &path, const QByteArray &bytes)
{
    return path.endsWith(QLatin1String(".heic")) ? heicCodedData(bytes) : encodedPictureData(bytes);
}

} // namespace pondlark::testing
