// Small originals for the rotation-writing tests: JPEGs and TIFFs drawn here and tagged through
// the orientation layer, and candidates made straight from their files.
#pragma once

#include "maintenance/WriteRotationRecords.h"
#include "maintenance/WriteRotationService.h"
#include "platform/OrientationTag.h"
#include "support/FileBytes.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace pondlark::testing {

inline QByteArray drawnPicture(const char *format, int seed = 0)
{
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(QColor(20 + seed * 30 % 200, 90, 160));
    QPainter painter(&image);
    painter.fillRect(0, 0, 16, 16, Qt::red); // marks the top-left corner
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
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

} // namespace pondlark::testing
