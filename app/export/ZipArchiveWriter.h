// A small sequential ZIP writer: each entry is deflated (or stored) here, then handed to minizip
// in raw mode with its CRC and sizes, so the archive carries exactly the fields below and nothing
// minizip would add on its own: one disk, 32-bit sizes and offsets, no data descriptors, no extra
// fields, no comments, every entry dated 1 January 1980 00:00 and named in UTF-8.
#pragma once

#include "export/ExportFailure.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace pondlark {

class ZipArchiveWriter {
public:
    // The writer's own refusals and the file system's errors, with a text meant for the user.
    class Failure : public ExportFailure {
    public:
        using ExportFailure::ExportFailure;
    };

    enum class Creation {
        // An existing regular file at the path is emptied.
        replaceExisting,
        // Fails when anything is at the path, so that a staging file is always one we made.
        newFileOnly,
    };

    // The 32-bit fields cap the archive below 4 GiB; tests pass a smaller cap.
    static constexpr std::uint64_t defaultSizeLimit = 4'294'967'295;
    // The 16-bit count and name-length fields.
    static constexpr std::size_t maximumEntryCount = 65'535;
    static constexpr qsizetype maximumNameBytes = 65'535;

    // Creates the file (never following a symbolic link); fails with "Could not create <name>
    // (<the system's reason>).", such as "Read-only file system".
    explicit ZipArchiveWriter(const QString &path, Creation creation = Creation::replaceExisting,
                              std::uint64_t sizeLimit = defaultSizeLimit);
    // Closes quietly when neither finish nor closeQuietly ran.
    ~ZipArchiveWriter();
    ZipArchiveWriter(const ZipArchiveWriter &) = delete;
    ZipArchiveWriter &operator=(const ZipArchiveWriter &) = delete;

    // Writes one entry; deflates when asked and when that makes it strictly shorter. A refusal
    // leaves the file and the writer as they were; after a write error only closeQuietly is left.
    void append(const QString &name, QByteArrayView data, bool compress);
    // Writes the central directory and the end record and closes the file.
    void finish();
    // Closes the file without writing anything more and without removing it.
    void closeQuietly() noexcept;

    // Bytes written so far: where the next local header starts.
    std::uint32_t offset() const { return offset_; }
    std::size_t entryCount() const { return entryCount_; }

    // The standard ZIP CRC-32 (zlib's, from 0); 0 for no bytes.
    static std::uint32_t crc32(QByteArrayView data);
    // Raw DEFLATE (no zlib header or trailer) at level 6; none when it fails or does not fit in
    // the input length + 64 bytes.
    static std::optional<QByteArray> deflate(QByteArrayView data);

    struct State;

private:
    [[noreturn]] void failWithSystemError(const char *what);

    std::unique_ptr<State> state_;
    QString fileName_;
    std::uint64_t sizeLimit_;
    std::uint32_t offset_ = 0;
    std::size_t entryCount_ = 0;
    bool finished_ = false;
    bool broken_ = false;
};

} // namespace pondlark
