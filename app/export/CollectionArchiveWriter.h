// The ZIP archive of an exported collection, streamed from the files of a folder we built and
// from the originals its links stand for: each file is read in 1 MiB pieces, already compressed
// media is stored and everything else deflated by minizip, and an entry takes the ZIP64 fields
// only where 32-bit sizes, offsets or the 16-bit entry count do not suffice. Entries carry their
// Unix mode, their modification time (as an MS-DOS date and in an extended-timestamp field) and
// UTF-8 names.
#pragma once

#include "export/ExportImageConversion.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct stat;

namespace pondlark {

struct ZipDescriptorOutput;

// A file that the archive reads from where it was found, and only while it is still the file found
// there: a regular file of that device, inode and size.
struct CollectionArchiveSource {
    // With every link resolved; a link in its last component is not followed.
    QString path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t bytes = 0;

    // The file opened for reading and examined into status, or -1 with errno set; ESTALE when
    // something else is there now.
    int open(struct stat &status) const;
};

class CollectionArchiveWriter {
public:
    // Archives the folder under its own name as the archive's top folder, into a new file at
    // archivePath (nothing may be there; a link is not followed). The entries come only from a walk
    // of the folder by lstat: folders and regular files, in name order, a folder before what it
    // holds. A symbolic link is archived only where linkedSources has its entry name (the top
    // folder's name first, "/"-separated), as the regular file given there, which is read without
    // regard to the link; anything else, and an entry of linkedSources the walk does not meet,
    // fails. shouldStop is asked once per MiB read and a stop throws CancellationError; every other
    // failure throws CollectionExportFailure "Could not create ZIP.". After a failure or a stop
    // nothing is left at archivePath.
    // The disk's writeback of the archive starts every 32 MiB instead of at the final sync, so
    // making the archive and writing it to the disk overlap. A switch for the benchmarks, on.
    static void setStartsWritebackEarly(bool starts);
    // minizip's writes are gathered into 4 MiB pieces and written by a thread of their own, so
    // reading, checksumming and copying go on while the disk is busy. A switch for the benchmarks,
    // on.
    static void setWritesOnOwnThread(bool writes);
    // Stored data is read straight into the output and checksummed here, minizip writing only its
    // entry's headers, instead of passing through minizip's own buffer. A switch for the
    // benchmarks, on.
    static void setWritesStoredDataItself(bool writes);

    static void archiveFolder(const QString &folder, const QString &archivePath,
                              const std::function<bool()> &shouldStop = {},
                              const std::map<QByteArray, CollectionArchiveSource> &linkedSources = {});

    // True for the extensions of media that deflating would not make smaller (JPEG, HEIF, PNG,
    // movies, compressed audio, archives), compared without regard to case.
    static bool storesUncompressed(const QString &fileName);

    // An entry whose file is this large or larger gets the ZIP64 size fields: its deflated size
    // could pass the 32-bit limit even if the file itself does not.
    static constexpr std::uint64_t zip64EntryThreshold = 0xF000'0000ULL;
    // For tests, which make ZIP64 entries of small files; zip64EntryThreshold again by default.
    static void setZip64EntryThresholdForTesting(std::uint64_t bytes);

    ~CollectionArchiveWriter();

private:
    explicit CollectionArchiveWriter(const QString &path);
    CollectionArchiveWriter(const CollectionArchiveWriter &) = delete;
    CollectionArchiveWriter &operator=(const CollectionArchiveWriter &) = delete;

    void addTree(const QByteArray &path, const QByteArray &entryName, const std::function<bool()> &shouldStop,
                 const std::map<QByteArray, CollectionArchiveSource> &linkedSources);
    void addOpened(const QByteArray &entryName, int descriptor, const struct stat &status,
                   const std::function<bool()> &shouldStop);
    void addDirectory(const QByteArray &entryName, const struct stat &status);
    void addFile(const QByteArray &entryName, int descriptor, const struct stat &status,
                 const std::function<bool()> &shouldStop);
    void addStoredData(const QByteArray &entryName, int descriptor, const struct stat &status,
                       const std::function<bool()> &shouldStop);
    void openEntry(const QByteArray &entryName, const struct stat &status, bool deflate, bool zip64, bool raw);
    void finish();
    void mendCentralDirectory(std::uint64_t directoryStart);
    void writeZip64EndRecords();
    void closeQuietly() noexcept;

    std::unique_ptr<ZipDescriptorOutput> output_;
    QByteArray buffer_;
    std::uint64_t entryCount_ = 0;
    std::size_t linkedSourcesArchived_ = 0;
    // The entries whose data passed beside minizip, in the order they were archived.
    struct StoredData {
        std::uint64_t index = 0;
        std::uint64_t localHeader = 0;
        std::uint32_t bytes = 0;
    };
    std::vector<StoredData> storedData_;
};

} // namespace pondlark
