// HEIC originals for the orientation tests, encoded by libheif's own encoder program from a picture
// drawn here and decoded back by its converter program, so that what the program writes is judged
// by a reader that is not its own code.
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace pondlark::testing {

inline bool haveHEIFTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("heif-enc")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("heif-convert")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("heif-info")).isEmpty();
}

inline bool runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return false;
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Blue with a red block in the top-left corner, so that each of the eight orientations puts the
// block in a corner of its own or changes the picture's sides.
inline QImage cornerPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(20, 40, 200));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 3, height / 3, QColor(230, 20, 20));
    painter.end();
    return image;
}

struct HEICOptions {
    // Longest side of a thumbnail item; 0 for none.
    int thumbnailSize = 0;
    // Encoded from a JPEG that carries an Exif orientation of 1, which the encoder keeps as an Exif
    // item about the primary image.
    bool withExif = false;
    // Encoded from a 16-bit PNG, which the encoder stores as 10-bit image data.
    bool tenBit = false;
    // A second top-level image after the primary one, as a burst or a gain map makes.
    std::optional<QImage> second{};
};

// The HEIC file's bytes, or empty when the encoder fails. The encoder stores a picture whose sides
// are not whole coding blocks as a one-tile grid, so that some sizes give a grid primary image.
inline QByteArray encodedHEIC(const QImage &picture, HEICOptions options = {})
{
    QTemporaryDir folder;
    const QString input = folder.filePath(options.withExif ? QStringLiteral("in.jpg") : QStringLiteral("in.png"));
    const QImage source = options.tenBit ? picture.convertToFormat(QImage::Format_RGBX64) : picture;
    if (!source.save(input, options.withExif ? "JPEG" : "PNG", 95))
        return {};
    if (options.withExif &&
        !runTool(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                              QStringLiteral("-Orientation#=1"), QStringLiteral("-Make=Pondlark"), input}))
        return {};
    const QString output = folder.filePath(QStringLiteral("out.heic"));
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("95")};
    if (options.thumbnailSize > 0)
        arguments << QStringLiteral("-t") << QString::number(options.thumbnailSize);
    arguments << input;
    if (options.second) {
        const QString secondInput = folder.filePath(QStringLiteral("second.png"));
        if (!options.second->save(secondInput, "PNG"))
            return {};
        arguments << secondInput;
    }
    arguments << QStringLiteral("-o") << output;
    if (!runTool(QStringLiteral("heif-enc"), arguments))
        return {};
    QFile file(output);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The primary image as libheif decodes it, its transformations applied.
inline std::optional<QImage> decodedHEIC(const QString &path)
{
    QTemporaryDir folder;
    const QString output = folder.filePath(QStringLiteral("decoded.png"));
    if (!runTool(QStringLiteral("heif-convert"), {path, output}))
        return std::nullopt;
    QImage image(output);
    if (image.isNull())
        return std::nullopt;
    return image;
}

// What libheif's information program says of the file.
inline QString heifInfo(const QString &path)
{
    QByteArray output;
    runTool(QStringLiteral("heif-info"), {path}, &output);
    return QString::fromUtf8(output);
}

// The size a box at the position in the file declares in its first four bytes.
inline qsizetype declaredBoxSize(const QByteArray &file, qsizetype at)
{
    return qsizetype(quint32(quint8(file[at])) << 24 | quint32(quint8(file[at + 1])) << 16 |
                     quint32(quint8(file[at + 2])) << 8 | quint8(file[at + 3]));
}

// Where the file's top-level box of the type begins; -1 when it has none.
inline qsizetype topLevelBox(const QByteArray &file, const char *type)
{
    for (qsizetype at = 0; at + 8 <= file.size();) {
        if (file.mid(at + 4, 4) == type)
            return at;
        if (declaredBoxSize(file, at) < 8)
            return -1;
        at += declaredBoxSize(file, at);
    }
    return -1;
}

// The bytes after the top-level meta box: the coded pictures, which an orientation rewrite only
// moves.
inline QByteArray heicCodedData(const QByteArray &file)
{
    const qsizetype meta = topLevelBox(file, "meta");
    return meta < 0 ? QByteArray() : file.mid(meta + declaredBoxSize(file, meta));
}

// The file of one coded picture (one item in one extent, in the data box at the end) with that
// picture cut to its first keep bytes and its boxes saying so, so that its header reads well and
// only a decode finds the picture short. Empty for a file of another layout.
inline QByteArray withCodedPictureCut(const QByteArray &file, qsizetype keep)
{
    const auto number = [&](qsizetype at, int count) {
        quint64 value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 8 | quint8(file[at + i]);
        return value;
    };
    const qsizetype iloc = file.indexOf("iloc") - 4;
    if (iloc < 0 || iloc + 16 > file.size())
        return {};
    const int version = quint8(file[iloc + 8]);
    const int offsetSize = quint8(file[iloc + 12]) >> 4, lengthSize = quint8(file[iloc + 12]) & 15;
    const int baseOffsetSize = quint8(file[iloc + 13]) >> 4;
    const int indexSize = version == 0 ? 0 : quint8(file[iloc + 13]) & 15;
    if (version > 1 || number(iloc + 14, 2) != 1)
        return {};
    qsizetype at = iloc + 18 + (version == 1 ? 2 : 0) + 2;
    const quint64 base = number(at, baseOffsetSize);
    at += baseOffsetSize;
    if (number(at, 2) != 1)
        return {};
    at += 2 + indexSize;
    const quint64 start = base + number(at, offsetSize);
    const qsizetype lengthAt = at + offsetSize;
    const quint64 length = number(lengthAt, lengthSize);
    if (lengthSize != 4 || start + length != quint64(file.size()) || quint64(keep) >= length)
        return {};
    qsizetype box = 0;
    while (box + 8 <= file.size() && box + qsizetype(number(box, 4)) < file.size() && number(box, 4) >= 8)
        box += qsizetype(number(box, 4));
    if (file.mid(box + 4, 4) != "mdat" || box + qsizetype(number(box, 4)) != file.size())
        return {};
    QByteArray cut = file.left(file.size() - qsizetype(length) + keep);
    const auto put = [&](qsizetype position, quint64 value) {
        for (int i = 3; i >= 0; --i, value >>= 8)
            cut[position + i] = char(value & 0xFF);
    };
    put(lengthAt, quint64(keep));
    put(box, quint64(cut.size() - box));
    return cut;
}

// Whether the picture's corner (a tenth of each side in) is the red of cornerPicture.
inline bool isRedAt(const QImage &image, bool right, bool bottom)
{
    const int x = right ? image.width() - 1 - image.width() / 10 : image.width() / 10;
    const int y = bottom ? image.height() - 1 - image.height() / 10 : image.height() / 10;
    const QColor colour = image.pixelColor(x, y);
    return colour.red() > 150 && colour.blue() < 100;
}

} // namespace pondlark::testing
