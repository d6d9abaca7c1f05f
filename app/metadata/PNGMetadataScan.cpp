// The PNG chunk walk: headers are read, image data and unlisted chunks are passed over with seeks,
// and every text chunk is checked, charged against a budget and decoded.
#include "metadata/PNGMetadataScan.h"

#include "platform/RegularFile.h"
#include "platform/ZlibData.h"

#include <QFile>
#include <QStringDecoder>

namespace pondlark {

namespace {

// Walks a PNG chunk by chunk, gathering its text as payloads along with the header's pixel size.
// scanPNGMetadata checks the signature, then hands the open file and the result to one ChunkWalk,
// whose walkChunk either seeks past a chunk or has it read whole, checksummed and decoded. The
// steps share the file position and one shrinking byte budget, so each must leave the file at the
// next chunk's header. A step that returns false ends the walk; whatever was gathered by then
// stays in the result.
constexpr char pngSignature[] = "\x89PNG\r\n\x1a\n";
// A chunk's checksum covers its type and data; IEND carries no data, so its checksum is a constant
// that endChunk can compare directly.
constexpr char endChunkCRC[] = "\xae\x42\x60\x82";

// The cast to unsigned keeps bytes of 0x80 and above from being sign-extended into the higher
// bits. Bytes 00 00 01 00 give 256.
std::uint32_t bigEndian32(const char *bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

// A type with a non-ASCII byte becomes an empty string, which matches none of the known names, so
// walkChunk treats it as an unlisted chunk.
QString chunkType(const char *bytes)
{
    for (int index = 0; index < 4; ++index) {
        if (static_cast<unsigned char>(bytes[index]) > 0x7f)
            return {};
    }
    return QString::fromLatin1(bytes, 4);
}

class ChunkWalk {
public:
    ChunkWalk(QFile &file, PNGMetadataScan &scan) : file_(file), scan_(scan) {}

    void run()
    {
        const qint64 fileSize = file_.size();
        if (fileSize < 0 || !file_.seek(8)) {
            scan_.diagnostics.append(readFailure());
            return;
        }
        // The index counts every chunk from 0, skipped ones included. It ties IHDR to the first
        // place and appears in the payload labels.
        for (int index = 0;; ++index) {
            if (index == pngMaximumChunks) {
                stop(QStringLiteral("PNG chunk scan limit reached"));
                return;
            }
            if (!walkChunk(index, fileSize))
                return;
        }
    }

private:
    QString readFailure() const { return QStringLiteral("PNG metadata read failed: ") + file_.errorString(); }

    void stop(const QString &text) { scan_.diagnostics.append(text); }

    // Reads exactly `length` bytes; false (with a stop text) on a read error or a short read.
    bool readExactly(qint64 length, QByteArray &out)
    {
        out = file_.read(length);
        if (out.size() != length) {
            stop(file_.error() != QFile::NoError && out.isEmpty()
                     ? readFailure()
                     : QStringLiteral("Truncated PNG metadata chunk"));
            return false;
        }
        return true;
    }

    bool seekPast(qint64 position, qint64 length)
    {
        // The extra 4 bytes are the stored checksum after the data. With data at position 16 and
        // length 13, the next header starts at 33.
        if (!file_.seek(position + length + 4)) {
            stop(readFailure());
            return false;
        }
        return true;
    }

    // False when the walk has ended, with or without a diagnostic.
    bool walkChunk(int index, qint64 fileSize)
    {
        const QByteArray header = file_.read(8);
        if (header.size() < 8) {
            stop(header.isEmpty() && file_.error() != QFile::NoError
                     ? readFailure()
                     : QStringLiteral("Incomplete PNG chunk header"));
            return false;
        }
        // Held in 64 bits so that adding 4 to a length near the 32-bit maximum cannot wrap in the
        // check below.
        const qint64 length = bigEndian32(header.constData());
        const QString type = chunkType(header.constData() + 4);
        const qint64 position = file_.pos();
        // Data and checksum must both fit in what is left of the file. This has to come before any
        // seek, since QFile can seek past the end without an error.
        if (fileSize < position || fileSize - position < length + 4) {
            stop(QStringLiteral("Truncated PNG ") + type + QStringLiteral(" chunk"));
            return false;
        }
        if (type == QLatin1String("IEND")) {
            endChunk(length, position, fileSize);
            return false;
        }
        const bool isText =
            type == QLatin1String("tEXt") || type == QLatin1String("iTXt") || type == QLatin1String("zTXt");
        if (isText || type == QLatin1String("iCCP") || type == QLatin1String("IHDR")) {
            // Checked before reading, so a declared length cannot force a large allocation. It
            // also keeps the later charge for the stored bytes from taking the budget below zero.
            if (length > pngMaximumChunkBytes || length > budget_) {
                stop(QStringLiteral("Skipped oversized PNG ") + type + QStringLiteral(" chunk"));
                return false;
            }
            return readChunk(index, type, header.mid(4, 4), length);
        }
        // Image data is neither capped nor charged, so a large picture does not use up the
        // metadata budget.
        if (type == QLatin1String("IDAT") || type == QLatin1String("fdAT"))
            return seekPast(position, length);
        // Unlisted chunks are charged although they are only skipped. The budget may go negative
        // here, but then the walk ends.
        if (length > pngMaximumChunkBytes || (budget_ -= length) < 0) {
            stop(QStringLiteral("Oversized PNG ancillary metadata chunk"));
            return false;
        }
        return seekPast(position, length);
    }

    void endChunk(qint64 length, qint64 position, qint64 fileSize)
    {
        // The checksum must be the file's last 4 bytes; anything after it leaves isComplete false.
        if (length == 0 && position + 4 == fileSize) {
            const QByteArray crc = file_.read(4);
            if (crc == QByteArray(endChunkCRC, 4)) {
                scan_.isComplete = true;
                return;
            }
        }
        stop(QStringLiteral("Malformed PNG end chunk or trailing data"));
    }

    bool readChunk(int index, const QString &type, const QByteArray &typeBytes, qint64 length)
    {
        QByteArray data;
        QByteArray storedCRC;
        if (!readExactly(length, data) || !readExactly(4, storedCRC))
            return false;
        if (crc32Of(typeBytes, data) != bigEndian32(storedCRC.constData())) {
            stop(QStringLiteral("Invalid PNG metadata checksum"));
            return false;
        }
        if (type == QLatin1String("IHDR")) {
            if (index != 0 || length != 13) {
                stop(QStringLiteral("Malformed PNG image header"));
                return false;
            }
            scan_.pixelWidth = bigEndian32(data.constData());
            scan_.pixelHeight = bigEndian32(data.constData() + 4);
            return true;
        }
        return readTextChunk(index, type, data);
    }

    bool readTextChunk(int index, const QString &type, const QByteArray &data)
    {
        if (scan_.payloads.size() >= pngMaximumPayloads) {
            stop(QStringLiteral("PNG text payload count limit reached"));
            return false;
        }
        const qsizetype keywordEnd = data.indexOf('\0');
        // Covers three cases: -1 when no terminator exists, 0 for an empty keyword, and more than
        // 79 bytes.
        if (keywordEnd <= 0 || keywordEnd > 79) {
            stop(QStringLiteral("Malformed PNG text keyword"));
            return false;
        }
        const QString label =
            QStringLiteral("PNG[%1]/").arg(index) + QString::fromLatin1(data.constData(), keywordEnd);
        const QByteArrayView rest = QByteArrayView(data).sliced(keywordEnd + 1);
        // Stored bytes are charged here and the resulting text again below: a zTXt chunk of 1,000
        // bytes that inflates to 5,000 costs 6,000.
        budget_ -= data.size();

        QByteArray textBytes;
        if (type == QLatin1String("zTXt") || type == QLatin1String("iCCP")) {
            // The byte after the keyword's terminator names the compression method, and only 0 is
            // accepted; the zlib data follows it.
            if (rest.isEmpty() || rest[0] != 0) {
                stop(QStringLiteral("Unsupported PNG compression at ") + label);
                return false;
            }
            if (!inflateInto(rest.sliced(1), label, textBytes))
                return false;
        } else if (type == QLatin1String("iTXt")) {
            const auto malformed = [&] {
                stop(QStringLiteral("Malformed PNG iTXt at ") + label);
                return false;
            };
            // Two bytes lead the iTXt remainder: the compression flag, 0 or 1, and the method,
            // which must be 0 even for uncompressed text. The language tag and translated keyword
            // follow, each ended by a zero byte, and both are passed over.
            if (rest.size() < 2 || (rest[0] != 0 && rest[0] != 1) || rest[1] != 0)
                return malformed();
            const QByteArrayView afterFlags = rest.sliced(2);
            const qsizetype languageEnd = afterFlags.indexOf('\0');
            if (languageEnd < 0)
                return malformed();
            const QByteArrayView afterLanguage = afterFlags.sliced(languageEnd + 1);
            const qsizetype translatedEnd = afterLanguage.indexOf('\0');
            if (translatedEnd < 0)
                return malformed();
            const QByteArrayView text = afterLanguage.sliced(translatedEnd + 1);
            if (rest[0] == 1) {
                if (!inflateInto(text, label, textBytes))
                    return false;
            } else {
                textBytes = text.toByteArray();
            }
        } else {
            textBytes = rest.toByteArray();
        }

        if (textBytes.size() > budget_) {
            stop(QStringLiteral("PNG metadata budget reached"));
            return false;
        }
        budget_ -= textBytes.size();
        // A colour profile is inflated and charged like text but yields no payload.
        if (type == QLatin1String("iCCP"))
            return true;

        QString text;
        if (type == QLatin1String("iTXt")) {
            // Stateless makes a multi-byte sequence cut off at the end count as an error instead
            // of being held for a further call.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            text = decoder.decode(textBytes);
            if (decoder.hasError()) {
                stop(QStringLiteral("Invalid PNG text encoding at ") + label);
                return false;
            }
        } else {
            text = QString::fromLatin1(textBytes);
        }
        scan_.payloads.push_back({label, text});
        return true;
    }

    bool inflateInto(QByteArrayView compressed, const QString &label, QByteArray &out)
    {
        auto inflated = inflateZlibData(compressed);
        if (!inflated) {
            stop(QStringLiteral("Invalid or oversized compressed PNG metadata at ") + label);
            return false;
        }
        out = std::move(*inflated);
        return true;
    }

    QFile &file_;
    PNGMetadataScan &scan_;
    qint64 budget_ = pngMetadataBudget;
};

} // namespace

PNGMetadataScan scanPNGMetadata(const QString &path)
{
    PNGMetadataScan scan;
    QFile file;
    // A file that cannot be opened or has another signature returns the default result: isPNG
    // false and no diagnostics.
    if (!RegularFile::openInto(path, file))
        return scan;
    const QByteArray signature = file.read(8);
    if (signature != QByteArray(pngSignature, 8))
        return scan;
    scan.isPNG = true;
    ChunkWalk(file, scan).run();
    // Tests whether a width was stored, not its value, so a header giving width 0 does not count
    // as missing.
    if (!scan.pixelWidth)
        scan.diagnostics.append(QStringLiteral("Missing PNG image header"));
    return scan;
}

} // namespace pondlark
