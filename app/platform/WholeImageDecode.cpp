/*
 * Judges a picture file by its bytes and returns the first reason found for calling it not whole.
 * The file must be readable and not empty, then its structure must hold, then its first picture
 * must decode, and last the bytes after that picture must match an expected tail if one is given.
 * The same structure check gives the tail's size and hash for a file, so a tail taken from one
 * copy can be held against another. JPEG is decoded through libjpeg, whose errors leave by longjmp
 * and whose early-end warning is kept in a flag.
 */
#include "platform/WholeImageDecode.h"

#include "platform/HEIFOrientation.h"
#include "platform/ImageThumbnailSource.h"
#include "platform/PictureStructure.h"
#include "platform/RegularFile.h"
#include "platform/SHA256.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace pondlark {
namespace {

// The manager must stay the first member: libjpeg hands the callbacks only a pointer to it, which
// they cast back to the whole struct.
struct CountingErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    bool endedEarly = false;
};

// libjpeg requires that error_exit never returns; its default handler would end the process.
[[noreturn]] void jumpOut(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<CountingErrors *>(info->err)->jump, 1);
}

// libjpeg goes on past data that stops early, with a warning of its own; nothing is printed.
void noteWarning(j_common_ptr info, int level)
{
    // A negative level is a warning, zero and above are trace messages. Other warnings leave the
    // flag as it is.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<CountingErrors *>(info->err)->endedEarly = true;
}

void printNothing(j_common_ptr) {}

enum class JPEGDecode { whole, endedEarly, failed };

// Decoded at an eighth of its size, which still reads every coded byte of the scans. Kept free of
// objects with destructors, since an error leaves it by longjmp.
JPEGDecode decodeJPEG(const unsigned char *bytes, unsigned long size)
{
    jpeg_decompress_struct info{};
    CountingErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOut;
    errors.manager.emit_message = noteWarning;
    errors.manager.output_message = printNothing;
    // Gives 0 when set and 1 when jumpOut comes back. It has to stand before the first libjpeg
    // call that can fail, or the jump would have no target. An early end noted before the error is
    // the reason reported.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return errors.endedEarly ? JPEGDecode::endedEarly : JPEGDecode::failed;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, size);
    jpeg_read_header(&info, TRUE);
    // Each 8 x 8 block becomes one pixel, so a 4000 x 3000 picture comes out as 500 x 375. The
    // pixels are thrown away, so the fast, less exact transform will do.
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    jpeg_start_decompress(&info);
    const JDIMENSION rowBytes = info.output_width * JDIMENSION(info.output_components);
    // One row, written over again for each scanline. It belongs to libjpeg's image pool, so
    // destroying info frees it after an error too.
    JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, rowBytes, 1);
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, rows, 1);
    // Reads on to the end marker, so a file that lacks only that marker still sets endedEarly; the
    // flag is therefore read after this call.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return errors.endedEarly ? JPEGDecode::endedEarly : JPEGDecode::whole;
}

// Why the file's first picture does not decode to its end.
std::optional<QString> decodeFailure(const QString &path, const QByteArray &bytes)
{
    // The format is told by the leading bytes, not by the file's name.
    if (bytes.startsWith("\xFF\xD8")) {
        switch (decodeJPEG(reinterpret_cast<const unsigned char *>(bytes.constData()), (unsigned long)bytes.size())) {
        case JPEGDecode::whole:
            return std::nullopt;
        case JPEGDecode::endedEarly:
            return QStringLiteral("the image data ends early");
        case JPEGDecode::failed:
            return QStringLiteral("the image data could not be decoded");
        }
    }
    if (HEIFOrientation::looksLikeHEIF(bytes.left(64))) {
        if (const std::optional<QString> failure = heifDecodeFailure(path))
            return QStringLiteral("the image could not be decoded: ") + *failure;
        return std::nullopt;
    }
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    const QByteArray format = reader.format();
    // Other formats pass without being decoded.
    if (format != "png" && format != "tiff")
        return std::nullopt;
    if (reader.read().isNull())
        return QStringLiteral("the image data could not be decoded");
    return std::nullopt;
}

// firstPictureEnd must lie within 0 and the size. In a 1000-byte file whose picture ends at 900
// the tail is 100 bytes; at 1000 it is empty, with size 0 and the hash of no data, which still
// compares.
PictureTail tailAfter(const QByteArray &bytes, qint64 firstPictureEnd)
{
    const QByteArrayView tail = QByteArrayView(bytes).sliced(firstPictureEnd);
    return {tail.size(), sha256Hex(tail)};
}

} // namespace

// With a tail given, a format whose first picture's end is unknown fails the comparison; without
// one, bytes after the picture are not compared with anything.
std::optional<QString> wholeImageDecodeFailure(const QString &path, const std::optional<PictureTail> &tail)
{
    const std::optional<QByteArray> bytes = RegularFile::readWhole(path);
    if (!bytes)
        return QStringLiteral("the file could not be read");
    // What an overwrite cut before its first byte leaves.
    if (bytes->isEmpty())
        return QStringLiteral("the file is empty");
    const PictureStructure structure = PictureStructure::of(*bytes);
    if (structure.failure)
        return QStringLiteral("the file is incomplete: ") + *structure.failure;
    if (const std::optional<QString> failure = decodeFailure(path, *bytes))
        return failure;
    // What the written copy held after its picture is there, right after it, and nothing else.
    if (tail && (!structure.firstPictureEnd || tailAfter(*bytes, *structure.firstPictureEnd) != *tail))
        return QStringLiteral("the data after its picture is not what was written");
    return std::nullopt;
}

// Does not decode the picture, so a tail can come from a file whose structure holds but whose
// image data would fail.
std::optional<PictureTail> pictureTailOf(const QString &path)
{
    const std::optional<QByteArray> bytes = RegularFile::readWhole(path);
    if (!bytes)
        return std::nullopt;
    const PictureStructure structure = PictureStructure::of(*bytes);
    if (structure.failure || !structure.firstPictureEnd)
        return std::nullopt;
    return tailAfter(*bytes, *structure.firstPictureEnd);
}

} // namespace pondlark
