/*
 * Builds the archive one entry at a time over a descriptor it opens itself. append makes its
 * refusals and compresses in memory before anything reaches the file, then passes the bytes to
 * minizip, whose callbacks in ZipDescriptorOutput write them out. A system error sets broken_,
 * after which append and finish only throw again. finish has to come last: it lets minizip write
 * the directory, then syncs and closes the descriptor. The destructor goes through closeQuietly,
 * which finds nothing left to do after a successful finish.
 */
#include "export/ZipArchiveWriter.h"

#include "export/ZipDescriptorOutput.h"

#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

namespace pondlark {

namespace {

// 1 January 1980 as an MS-DOS date in the upper half, 00:00:00 in the lower one.
constexpr uLong fixedDosDateTime = 0x0021UL << 16;
constexpr uLong versionMadeBy = 20;
// Bit 11 of an entry's general purpose flags, which tells readers that the name is UTF-8.
constexpr uLong utf8NameFlag = 0x0800;
constexpr int deflateLevel = 6;
// The fixed part of a local header; the name follows it. A 5-byte name with 100 stored bytes moves
// offset_ on by 30 + 5 + 100 = 135.
constexpr std::uint64_t localHeaderBytes = 30;
// What the central directory header of one entry and the end record may take.
constexpr std::uint64_t centralAllowancePerEntry = 128;
constexpr std::uint64_t endRecordAllowance = 64;

QString entryRefusal(const QString &name)
{
    return QStringLiteral("Entry ") + name + QStringLiteral(" cannot be written to a ZIP archive.");
}

} // namespace

// Completes the type the header only declares, which keeps minizip's own header out of it. No
// writeThread is set in this writer, so minizip's writes go straight to the descriptor at its
// current position.
struct ZipArchiveWriter::State : ZipDescriptorOutput {};

ZipArchiveWriter::ZipArchiveWriter(const QString &path, Creation creation, std::uint64_t sizeLimit)
    : state_(std::make_unique<State>()), fileName_(QFileInfo(path).fileName()), sizeLimit_(sizeLimit)
{
    // O_TRUNC empties an existing file at once, before the first entry is accepted; O_EXCL makes
    // the open fail instead. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC |
                      (creation == Creation::newFileOnly ? O_EXCL : O_TRUNC);
    state_->descriptor = ::open(QFile::encodeName(path).constData(), flags, 0644);
    if (state_->descriptor < 0)
        throw Failure(QStringLiteral("Could not create ") + fileName_ + QStringLiteral(" (")
                      + QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(")."));
    State &state = *state_;
    state.install();
    state.zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &state.functions);
    // A constructor that throws does not get its destructor run, so the descriptor is closed by
    // hand.
    if (!state.zip) {
        ::close(state.descriptor);
        state.descriptor = -1;
        throw Failure(QStringLiteral("Could not create ") + fileName_ + QStringLiteral("."));
    }
}

ZipArchiveWriter::~ZipArchiveWriter()
{
    closeQuietly();
}

// what is the verb of the message, as in "Could not write deck.pptx (No space left on device)."
// The bracket is left out when minizip failed without a system error. broken_ is set before the
// throw, so a caller that catches it cannot add entries after a half-written one.
void ZipArchiveWriter::failWithSystemError(const char *what)
{
    broken_ = true;
    QString text = QStringLiteral("Could not ") + QLatin1String(what) + QStringLiteral(" ") + fileName_;
    if (state_->lastError != 0)
        text += QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(state_->lastError)) + QStringLiteral(")");
    throw Failure(text + QStringLiteral("."));
}

std::uint32_t ZipArchiveWriter::crc32(QByteArrayView data)
{
    if (data.isEmpty())
        return 0;
    return std::uint32_t(::crc32_z(0, reinterpret_cast<const Bytef *>(data.data()), z_size_t(data.size())));
}

std::optional<QByteArray> ZipArchiveWriter::deflate(QByteArrayView data)
{
    // zlib counts the room in 32 bits, so the input plus 64 bytes has to fit UINT_MAX. append
    // stores anything longer as it is.
    if (data.size() > qsizetype(UINT_MAX) - 64)
        return std::nullopt;
    QByteArray output(data.size() + 64, Qt::Uninitialized);
    z_stream stream{};
    if (deflateInit2(&stream, deflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(output.data());
    stream.avail_out = uInt(output.size());
    // All input and all room are given in one call, so any result but Z_STREAM_END means the
    // output did not fit or zlib failed.
    const int result = ::deflate(&stream, Z_FINISH);
    const auto produced = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    output.truncate(produced);
    return output;
}

void ZipArchiveWriter::append(const QString &name, QByteArrayView data, bool compress)
{
    Q_ASSERT(!finished_);
    if (broken_)
        failWithSystemError("write");
    // toUtf8 replaces an unpaired surrogate instead of failing, hence the isValidUtf16 check
    // below. The length limit counts these bytes, not characters: "é" takes two.
    const QByteArray nameBytes = name.toUtf8();
    // A NUL would cut the name minizip is given; the length fields are 16 bits.
    if (std::uint64_t(data.size()) >= 4'294'967'295ULL || !name.isValidUtf16() || name.contains(QChar(0)) ||
        nameBytes.size() > maximumNameBytes)
        throw Failure(entryRefusal(name));
    if (entryCount_ >= maximumEntryCount)
        throw Failure(QStringLiteral("A ZIP archive holds at most 65,535 entries; ") + entryRefusal(name));

    const std::uint32_t crc = crc32(data);
    QByteArray deflated;
    bool deflate = false;
    if (compress && !data.isEmpty()) {
        // The class name is needed because the local flag hides the function. Equal length is not
        // enough: 100 bytes that deflate to 100 are stored.
        if (std::optional<QByteArray> result = ZipArchiveWriter::deflate(data); result && result->size() < data.size()) {
            deflated = std::move(*result);
            deflate = true;
        }
    }
    const QByteArrayView stored = deflate ? QByteArrayView(deflated) : data;
    const std::uint64_t headerLength = localHeaderBytes + std::uint64_t(nameBytes.size());
    // Counts what finish will add as well as this entry. A first entry with a 5-byte name and 100
    // stored bytes gives 0 + 35 + 100 + 128 + 64 = 327, so a limit of 327 refuses it and 328 takes
    // it.
    const std::uint64_t projected = offset_ + headerLength + std::uint64_t(stored.size()) +
                                    centralAllowancePerEntry * (entryCount_ + 1) + endRecordAllowance;
    if (projected >= sizeLimit_)
        throw Failure(
            QStringLiteral("The deck would exceed 4 GB. Choose a smaller image size or export fewer slides."));

    zip_fileinfo info{};
    // A nonzero dosDate makes minizip ignore the zeroed calendar fields, so the clock has no
    // influence on the archive's bytes.
    info.dosDate = fixedDosDateTime;
    const int method = deflate ? Z_DEFLATED : 0;
    State &state = *state_;
    state.lastError = 0;
    if (zipOpenNewFileInZip4_64(state.zip, nameBytes.constData(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                deflate ? deflateLevel : 0, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                versionMadeBy, utf8NameFlag, 0) != ZIP_OK)
        failWithSystemError("write");
    if (!stored.isEmpty() && zipWriteInFileInZip(state.zip, stored.data(), unsigned(stored.size())) != ZIP_OK)
        failWithSystemError("write");
    // Raw mode takes the CRC and the uncompressed length from here; minizip seeks back to put them
    // into the local header. lastError is checked too, in case a callback failed although minizip
    // reports success.
    if (zipCloseFileInZipRaw64(state.zip, ZPOS64_T(data.size()), uLong(crc)) != ZIP_OK || state.lastError != 0)
        failWithSystemError("write");
    offset_ += std::uint32_t(headerLength + std::uint64_t(stored.size()));
    ++entryCount_;
}

void ZipArchiveWriter::finish()
{
    Q_ASSERT(!finished_);
    finished_ = true;
    if (broken_)
        failWithSystemError("write");
    State &state = *state_;
    state.lastError = 0;
    const int closed = zipClose(state.zip, nullptr);
    // zipClose frees the handle whatever it returns, so closeQuietly must not see it again.
    state.zip = nullptr;
    if (closed != ZIP_OK || state.lastError != 0)
        failWithSystemError("write");
    // Taken out of the state first, so that the destructor cannot close the same number a second
    // time, when it may belong to another file.
    const int descriptor = std::exchange(state.descriptor, -1);
    // The deck is renamed into place next; it should be on disk before it is.
    const bool synced = ::fsync(descriptor) == 0;
    if (!synced)
        state.lastError = errno;
    if (::close(descriptor) != 0 || !synced) {
        if (synced)
            state.lastError = errno;
        state.lastError = errno;
        failWithSystemError("close");
    }
}

void ZipArchiveWriter::closeQuietly() noexcept
{
    if (!state_)
        return;
    State &state = *state_;
    // Has to come before zipClose, which would otherwise write a central directory through the
    // callbacks. An unfinished file stays behind without one, for the caller to remove.
    state.discardWrites = true;
    if (state.zip) {
        zipClose(state.zip, nullptr);
        state.zip = nullptr;
    }
    if (state.descriptor >= 0) {
        ::close(state.descriptor);
        state.descriptor = -1;
    }
}

} // namespace pondlark
