// Thumbnails of still images, the layer that stands in for the system's image-source thumbnails:
// QImageReader with a scaled decode, LibRaw's embedded previews for RAW, libheif for HEIF and
// AVIF, Qt PDF for the first page of a PDF document. Files are read only when they are regular.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <QString>

#include <optional>

class QImageReader;

namespace pondlark {

// The pixel format a reader reports, when it is one Qt knows: a damaged file can leave the
// plugin's format unset, and such a value must not even be held as a QImage::Format.
std::optional<QImage::Format> knownImageFormat(QImageReader &reader);

// The reader's transform for an EXIF orientation value; none outside 1 to 8.
QImageIOHandler::Transformations transformationOfEXIFOrientation(int value);
// The image turned the way the reader's own automatic transform turns it.
QImage orientedImage(QImage image, QImageIOHandler::Transformations transformation);

// Why the primary image of the HEIF file at path does not decode as thumbnails decode it (libheif
// applies the file's own mirror and rotation while decoding, and refuses some of them), or none
// when it decodes. Decodes the whole image.
std::optional<QString> heifDecodeFailure(const QString &path);

struct HEIFDecodeCheck {
    // As heifDecodeFailure gives it.
    std::optional<QString> failure;
    // The picture of that same decode made into the thumbnail ImageThumbnailSource::fromFile(path)
    // gives at the size asked for, so that a caller that needs both pays for one decode; none when
    // no size was asked for, the image does not decode, or the source would not read the file as
    // HEIF.
    std::optional<QImage> thumbnail;
};
HEIFDecodeCheck checkHEIFDecoding(const QString &path, int thumbnailPixelSize);

class ImageThumbnailSource {
public:
    enum class Creation {
        // Decode the image itself.
        fromImageAlways,
        // Only the preview a RAW file carries; none without one. Other files decode the image.
        fromImageIfAbsent,
    };

    // None when the file is not a regular file or no reader recognises it.
    static std::optional<ImageThumbnailSource> fromFile(const QString &path);
    // None when no reader recognises the bytes.
    static std::optional<ImageThumbnailSource> fromData(const QByteArray &bytes);

    // What the container's header says, read without decoding pixels.
    struct Header {
        // Images in the container; at least 1 once a reader recognised it.
        int imageCount = 1;
        // Invalid when the header gives no size.
        QSize pixelSize;
        // The stored pixels carry an alpha channel (not whether any pixel is transparent).
        bool hasAlpha = false;
        bool isPNG = false;
        // The Qt reader's format name ("jpeg", "tiff", ...); empty for RAW, HEIF and PDF.
        QByteArray format;
        // The stored pixel format, when the Qt reader gives one it knows.
        std::optional<QImage::Format> pixelFormat;
        // The orientation the file asks for, which thumbnails apply: the reader's, or for a PNG,
        // whose reader ignores it, the one its Exif gives.
        QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone;
    };
    Header header() const;
    // A PDF document, whose thumbnail is its first page rather than a picture.
    bool isDocument() const { return kind_ == Kind::pdf; }
    // Decoded through Qt's readers (the kinds the header describes in full).
    bool isQtReaderImage() const { return kind_ == Kind::qtReader; }
    // Decoded by libheif.
    bool isHEIF() const { return kind_ == Kind::heif; }

    // The first image with its own orientation applied once (a PNG's from its Exif, which Qt's
    // reader leaves unapplied), its longest side at most maxPixelSize
    // (never enlarged). None for damaged data, images beyond maximumPixelCount and other failures.
    // With decodeBuffer, an image Qt's readers decode goes into that image's memory when its size
    // and format fit, and the result shares it: a caller decoding one large picture after another
    // keeps its pages mapped instead of having the kernel fault in and zero fresh ones each time.
    // The buffer is reused only once the result is let go.
    std::optional<QImage> thumbnail(int maxPixelSize, Creation creation, QImage *decodeBuffer = nullptr) const;

    // Decoding at full size is refused above this many pixels, so that a hostile header cannot
    // make a worker allocate gigabytes.
    static constexpr qint64 maximumPixelCount = 200'000'000;
    // A large original decodes whole before it is scaled, which the reader's default allocation
    // limit would turn away. Since decoding refuses images beyond maximumPixelCount before
    // allocating, the limit is raised, for the whole process and once, to what that count takes at
    // eight bytes a pixel. For callers that decode originals at full size.
    static void allowLargeDecodes();
    // PDF documents are read into memory whole; larger ones get no thumbnail.
    static constexpr qint64 maximumPDFBytes = 256 * 1024 * 1024;

private:
    enum class Kind { qtReader, raw, heif, pdf };

    ImageThumbnailSource(Kind kind, QString path, QByteArray bytes)
        : kind_(kind), path_(std::move(path)), bytes_(std::move(bytes))
    {
    }

    Kind kind_;
    QString path_;
    QByteArray bytes_;
};

} // namespace pondlark
