#include "export/CollectionArchiveWriter.h"

#include "export/ZipDescriptorOutput.h"
#include "platform/CancellationError.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace pondlark {

namespace {

std::atomic<bool> startsWritebackEarly{true};
std::atomic<bool> writesOnOwnThread{true};
std::atomic<bool> writesStoredDataItself{true};
std::atomic<std::uint64_t> zip64EntryThreshold{CollectionArchiveWriter::zip64EntryThreshold};

// Unix in the upper byte (so readers take the mode from the external attributes), the ZIP64
// version of the format in the lower one.
constexpr uLong versionMadeBy = (3U << 8) | 45U;
constexpr uLong utf8NameFlag = 0x0800;
constexpr uLong msDosDirectoryAttribute = 0x10;
constexpr qsizetype readPieceBytes = qsizetype(1) << 20;
constexpr qsizetype maximumNameBytes = 65'535;

struct ArchiveFailure {};

uLong dosDateTime(std::time_t seconds)
{
    std::tm local{};
    if (!::localtime_r(&seconds, &local) || local.tm_year < 80)
        return 0x0021UL << 16; // 1 January 1980, the format's first day
    if (local.tm_year > 207)
        local = std::tm{59, 59, 23, 31, 11, 207, 0, 0, 0, 0, nullptr};
    const uLong date = uLong(local.tm_mday) | uLong(local.tm_mon + 1) << 5 | uLong(local.tm_year - 80) << 9;
    const uLong time = uLong(local.tm_sec / 2) | uLong(local.tm_min) << 5 | uLong(local.tm_hour) << 11;
    return date << 16 | time;
}

// The "UT" extra field with the modification time only; the same bytes serve the local and the
// central header, since both carry just that time.
QByteArray extendedTimestamp(std::time_t seconds)
{
    const auto clamped = std::int32_t(std::clamp<std::int64_t>(seconds, INT32_MIN, INT32_MAX));
    const auto value = std::uint32_t(clamped);
    QByteArray field;
    field.append(char(0x55)).append(char(0x54)).append(char(5)).append(char(0)).append(char(1));
    for (int shift = 0; shift < 32; shift += 8)
        field.append(char((value >> shift) & 0xFF));
    return field;
}

std::uint64_t littleEndian(const unsigned char *bytes, std::size_t at, int count)
{
    std::uint64_t value = 0;
    for (int index = count - 1; index >= 0; --index)
        value = value << 8 | bytes[at + index];
    return value;
}

// Reads the file to its end in pieces of up to readPieceBytes, each into where() (null fails) and
// then handed to take(bytes, count) (false fails), asking shouldStop before each piece; returns
// how many bytes were read.
template <typename Where, typename Take>
std::uint64_t readInPieces(int descriptor, const std::function<bool()> &shouldStop, Where where, Take take)
{
    std::uint64_t total = 0;
    for (;;) {
        if (shouldStop && shouldStop())
            throw CancellationError();
        char *into = where();
        if (!into)
            throw ArchiveFailure{};
        const ssize_t count = ::read(descriptor, into, std::size_t(readPieceBytes));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw ArchiveFailure{};
        if (count == 0)
            return total;
        if (!take(static_cast<const char *>(into), std::size_t(count)))
            throw ArchiveFailure{};
        total += std::uint64_t(count);
    }
}

bool isValidEntryName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > maximumNameBytes || name.startsWith('/') || name.contains('\0') ||
        name.contains('\\'))
        return false;
    for (const QByteArray &component : name.split('/')) {
        if (component == "." || component == "..")
            return false;
    }
    return QString::fromUtf8(name).toUtf8() == name;
}

} // namespace

int CollectionArchiveSource::open(struct stat &status) const
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    if (::fstat(descriptor, &status) != 0) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return -1;
    }
    if (!S_ISREG(status.st_mode) || std::uint64_t(status.st_dev) != device || std::uint64_t(status.st_ino) != inode ||
        std::int64_t(status.st_size) != bytes) {
        ::close(descriptor);
        errno = ESTALE;
        return -1;
    }
    return descriptor;
}

bool CollectionArchiveWriter::storesUncompressed(const QString &fileName)
{
    static const QSet<QString> compressed{
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("jxl"),  QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("avif"), QStringLiteral("webp"), QStringLiteral("png"),
        QStringLiteral("gif"),  QStringLiteral("mp4"),  QStringLiteral("m4v"),  QStringLiteral("mov"),
        QStringLiteral("avi"),  QStringLiteral("wmv"),  QStringLiteral("mkv"),  QStringLiteral("webm"),
        QStringLiteral("mp3"),  QStringLiteral("m4a"),  QStringLiteral("aac"),  QStringLiteral("flac"),
        QStringLiteral("ogg"),  QStringLiteral("opus"), QStringLiteral("zip"),  QStringLiteral("gz"),
        QStringLiteral("xz"),   QStringLiteral("zst"),  QStringLiteral("7z"),   QStringLiteral("usdz"),
        QStringLiteral("3mf")};
    return compressed.contains(QFileInfo(fileName).suffix().toLower());
}

void CollectionArchiveWriter::setStartsWritebackEarly(bool starts)
{
    startsWritebackEarly.store(starts, std::memory_order_relaxed);
}

void CollectionArchiveWriter::setWritesOnOwnThread(bool writes)
{
    writesOnOwnThread.store(writes, std::memory_order_relaxed);
}

void CollectionArchiveWriter::setWritesStoredDataItself(bool writes)
{
    writesStoredDataItself.store(writes, std::memory_order_relaxed);
}

void CollectionArchiveWriter::setZip64EntryThresholdForTesting(std::uint64_t bytes)
{
    pondlark::zip64EntryThreshold.store(bytes, std::memory_order_relaxed);
}

CollectionArchiveWriter::CollectionArchiveWriter(const QString &path)
    : output_(std::make_unique<ZipDescriptorOutput>()), buffer_(readPieceBytes, Qt::Uninitialized)
{
    // Read and write: the end records are read back once minizip has closed the archive.
    output_->descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (output_->descriptor < 0)
        throw ArchiveFailure{};
    output_->install();
    if (startsWritebackEarly.load(std::memory_order_relaxed))
        output_->startWritebackEvery = 32ull << 20;
    try {
        if (writesOnOwnThread.load(std::memory_order_relaxed))
            output_->writeThread = std::make_unique<ZipWriteThread>(*output_);
        output_->zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &output_->functions);
    } catch (const std::system_error &) {
        // A writing thread the system would not start fails the archive as minizip would.
    }
    if (!output_->zip) {
        // The file was made here, so it goes again; no destructor runs for a writer never made.
        closeQuietly();
        ::unlink(QFile::encodeName(path).constData());
        throw ArchiveFailure{};
    }
}

CollectionArchiveWriter::~CollectionArchiveWriter()
{
    closeQuietly();
}

void CollectionArchiveWriter::openEntry(const QByteArray &entryName, const struct stat &status, bool deflate,
                                        bool zip64, bool raw)
{
    if (!isValidEntryName(entryName))
        throw ArchiveFailure{};
    zip_fileinfo info{};
    info.dosDate = dosDateTime(status.st_mtim.tv_sec);
    info.external_fa = uLong(status.st_mode & 0xFFFF) << 16 | (S_ISDIR(status.st_mode) ? msDosDirectoryAttribute : 0);
    const QByteArray timestamp = extendedTimestamp(status.st_mtim.tv_sec);
    if (zipOpenNewFileInZip4_64(output_->zip, entryName.constData(), &info, timestamp.constData(),
                                uInt(timestamp.size()), timestamp.constData(), uInt(timestamp.size()), nullptr,
                                deflate ? Z_DEFLATED : 0, deflate ? Z_DEFAULT_COMPRESSION : 0, raw ? 1 : 0, -MAX_WBITS,
                                DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, versionMadeBy, utf8NameFlag,
                                zip64 ? 1 : 0) != ZIP_OK)
        throw ArchiveFailure{};
    ++entryCount_;
}

void CollectionArchiveWriter::addDirectory(const QByteArray &entryName, const struct stat &status)
{
    openEntry(entryName, status, false, false, false);
    if (zipCloseFileInZip(output_->zip) != ZIP_OK)
        throw ArchiveFailure{};
}

void CollectionArchiveWriter::addFile(const QByteArray &entryName, int descriptor, const struct stat &status,
                                      const std::function<bool()> &shouldStop)
{
    const auto size = std::uint64_t(status.st_size);
    const bool deflate = !storesUncompressed(QString::fromUtf8(entryName));
    const bool zip64 = size >= pondlark::zip64EntryThreshold.load(std::memory_order_relaxed);
    if (!deflate && !zip64 && writesStoredDataItself.load(std::memory_order_relaxed)) {
        addStoredData(entryName, descriptor, status, shouldStop);
        return;
    }
    openEntry(entryName, status, deflate, zip64, false);
    const std::uint64_t total = readInPieces(
        descriptor, shouldStop, [this] { return buffer_.data(); },
        [this](const char *bytes, std::size_t count) {
            return zipWriteInFileInZip(output_->zip, bytes, unsigned(count)) == ZIP_OK;
        });
    // A file that changed while it was read would be archived as neither its old nor its new self.
    if (total != size || zipCloseFileInZip(output_->zip) != ZIP_OK)
        throw ArchiveFailure{};
}

// minizip copies stored data byte by byte into a buffer of its own and checksums it, which costs
// more than reading it; so minizip writes only the headers of a raw entry, and the data is read
// straight into the output's pieces and checksummed here. minizip takes the size and checksum at
// the close but counts as written only what passed through it, so the entry's compressed size (for
// stored data, the same size) is left at 0 in both headers and put right once the archive is
// closed. Only entries below the ZIP64 sizes come here: their headers have 32-bit size fields,
// which stay where they are.
void CollectionArchiveWriter::addStoredData(const QByteArray &entryName, int descriptor, const struct stat &status,
                                            const std::function<bool()> &shouldStop)
{
    const auto size = std::uint64_t(status.st_size);
    const ZPOS64_T localHeader = ZipDescriptorOutput::tell(output_.get(), nullptr);
    if (localHeader == ZPOS64_T(-1))
        throw ArchiveFailure{};
    openEntry(entryName, status, false, false, true);
    uLong crc = ::crc32_z(0, nullptr, 0);
    const std::uint64_t total = readInPieces(
        descriptor, shouldStop, [this] { return output_->reserve(std::size_t(readPieceBytes)); },
        [this, &crc](const char *bytes, std::size_t count) {
            crc = ::crc32_z(crc, reinterpret_cast<const Bytef *>(bytes), count);
            return output_->commit(count);
        });
    if (total != size || zipCloseFileInZipRaw64(output_->zip, size, crc) != ZIP_OK)
        throw ArchiveFailure{};
    storedData_.push_back({entryCount_ - 1, std::uint64_t(localHeader), std::uint32_t(size)});
}

// Archives the open file and closes it, whatever happens.
void CollectionArchiveWriter::addOpened(const QByteArray &entryName, int descriptor, const struct stat &status,
                                        const std::function<bool()> &shouldStop)
{
    try {
        addFile(entryName, descriptor, status, shouldStop);
    } catch (...) {
        ::close(descriptor);
        throw;
    }
    ::close(descriptor);
}

void CollectionArchiveWriter::addTree(const QByteArray &path, const QByteArray &entryName,
                                      const std::function<bool()> &shouldStop,
                                      const std::map<QByteArray, CollectionArchiveSource> &linkedSources)
{
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw ArchiveFailure{};
    addDirectory(entryName, status);

    std::vector<QByteArray> names;
    {
        DIR *folder = ::opendir(path.constData());
        if (!folder)
            throw ArchiveFailure{};
        errno = 0;
        while (const dirent *entry = ::readdir(folder)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.push_back(name);
        }
        const int listingError = errno;
        ::closedir(folder);
        if (listingError != 0)
            throw ArchiveFailure{};
    }
    std::sort(names.begin(), names.end());
    for (const QByteArray &name : names) {
        const QByteArray childPath = path + '/' + name;
        struct stat child {};
        if (::lstat(childPath.constData(), &child) != 0)
            throw ArchiveFailure{};
        if (S_ISDIR(child.st_mode)) {
            addTree(childPath, entryName + name + '/', shouldStop, linkedSources);
            continue;
        }
        if (S_ISLNK(child.st_mode)) {
            // The link only marks the place; what it points at now is never looked at.
            const auto linked = linkedSources.find(entryName + name);
            if (linked == linkedSources.end())
                throw ArchiveFailure{};
            struct stat opened {};
            const int descriptor = linked->second.open(opened);
            if (descriptor < 0)
                throw ArchiveFailure{};
            addOpened(entryName + name, descriptor, opened, shouldStop);
            ++linkedSourcesArchived_;
            continue;
        }
        if (!S_ISREG(child.st_mode))
            throw ArchiveFailure{};
        const int descriptor = ::open(childPath.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0)
            throw ArchiveFailure{};
        struct stat opened {};
        if (::fstat(descriptor, &opened) != 0 || opened.st_dev != child.st_dev || opened.st_ino != child.st_ino ||
            !S_ISREG(opened.st_mode)) {
            ::close(descriptor);
            throw ArchiveFailure{};
        }
        addOpened(entryName + name, descriptor, opened, shouldStop);
    }
}

void CollectionArchiveWriter::finish()
{
    output_->lastError = 0;
    const ZPOS64_T directoryStart = ZipDescriptorOutput::tell(output_.get(), nullptr);
    if (directoryStart == ZPOS64_T(-1))
        throw ArchiveFailure{};
    const int closed = zipClose(output_->zip, nullptr);
    output_->zip = nullptr;
    if (closed != ZIP_OK || output_->lastError != 0)
        throw ArchiveFailure{};
    if (output_->writeThread) {
        const int failure = output_->writeThread->finish();
        output_->writeThread.reset();
        if (failure != 0)
            throw ArchiveFailure{};
    }
    mendCentralDirectory(directoryStart);
    writeZip64EndRecords();
    const int descriptor = std::exchange(output_->descriptor, -1);
    // The archive is moved into place next; it should be on disk before it is.
    const bool synced = ::fsync(descriptor) == 0;
    if (::close(descriptor) != 0 || !synced)
        throw ArchiveFailure{};
}

// The central directory (read back whole: some 100 bytes an entry), whose records follow the
// order of the entries, is put right in two ways. minizip writes "version made by" 45, MS-DOS,
// into the record of every entry whose sizes or header offset need ZIP64 fields, in place of the
// Unix one it was given; readers would then ignore the entry's Unix mode, and some would read its
// name in a DOS code page. And the entries whose data passed beside minizip get their compressed sizes,
// in their local headers as well.
void CollectionArchiveWriter::mendCentralDirectory(std::uint64_t directoryStart)
{
    const int descriptor = output_->descriptor;
    const auto putValue = [](unsigned char *field, std::uint32_t value, int bytes) {
        for (int index = 0; index < bytes; ++index)
            field[index] = (unsigned char)((value >> (8 * index)) & 0xFF);
    };
    for (const StoredData &entry : storedData_) {
        unsigned char field[4];
        putValue(field, entry.bytes, 4);
        if (::pwrite(descriptor, field, 4, off_t(entry.localHeader + 18)) != 4)
            throw ArchiveFailure{};
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || std::uint64_t(status.st_size) < directoryStart)
        throw ArchiveFailure{};
    std::vector<unsigned char> directory(std::size_t(std::uint64_t(status.st_size) - directoryStart));
    if (::pread(descriptor, directory.data(), directory.size(), off_t(directoryStart)) != off_t(directory.size()))
        throw ArchiveFailure{};
    std::size_t at = 0;
    auto stored = storedData_.begin();
    for (std::uint64_t index = 0; index < entryCount_; ++index) {
        if (at + 46 > directory.size() || littleEndian(directory.data(), at, 4) != 0x02014B50)
            throw ArchiveFailure{};
        putValue(directory.data() + at + 4, std::uint32_t(versionMadeBy), 2);
        if (stored != storedData_.end() && index == stored->index) {
            // What minizip counted and what it was told.
            if (littleEndian(directory.data(), at + 20, 4) != 0 ||
                littleEndian(directory.data(), at + 24, 4) != stored->bytes)
                throw ArchiveFailure{};
            putValue(directory.data() + at + 20, stored->bytes, 4);
            ++stored;
        }
        at += 46 + littleEndian(directory.data(), at + 28, 2) + littleEndian(directory.data(), at + 30, 2) +
              littleEndian(directory.data(), at + 32, 2);
        if (at > directory.size())
            throw ArchiveFailure{};
    }
    if (stored != storedData_.end())
        throw ArchiveFailure{};
    if (::pwrite(descriptor, directory.data(), at, off_t(directoryStart)) != off_t(at))
        throw ArchiveFailure{};
}

// minizip writes the ZIP64 end records only for a central directory that starts beyond 4 GiB; with
// more than 65,535 entries it leaves the 16-bit counts at their maximum and no true count, which
// readers that trust the end record stop at. The end record (the last 22 bytes: no comment) is
// then replaced by the ZIP64 end record, its locator and the end record again.
void CollectionArchiveWriter::writeZip64EndRecords()
{
    const int descriptor = output_->descriptor;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || status.st_size < 22)
        throw ArchiveFailure{};
    const auto end = std::uint64_t(status.st_size) - 22;
    unsigned char record[22];
    if (::pread(descriptor, record, sizeof record, off_t(end)) != off_t(sizeof record) ||
        littleEndian(record, 0, 4) != 0x06054B50)
        throw ArchiveFailure{};
    if (end >= 20) {
        unsigned char signature[4];
        if (::pread(descriptor, signature, 4, off_t(end - 20)) != 4)
            throw ArchiveFailure{};
        if (littleEndian(signature, 0, 4) == 0x07064B50)
            return; // minizip wrote them
    }
    const std::uint64_t directoryBytes = littleEndian(record, 12, 4);
    if (entryCount_ < 0xFFFF || directoryBytes > end)
        return;
    const std::uint64_t directoryStart = end - directoryBytes;
    QByteArray tail;
    const auto put = [&tail](std::uint64_t value, int bytes) {
        for (int index = 0; index < bytes; ++index)
            tail.append(char((value >> (8 * index)) & 0xFF));
    };
    put(0x06064B50, 4);
    put(44, 8); // the size of the rest of this record
    put(versionMadeBy, 2);
    put(45, 2); // version needed: ZIP64
    put(0, 4);
    put(0, 4);
    put(entryCount_, 8);
    put(entryCount_, 8);
    put(directoryBytes, 8);
    put(directoryStart, 8);
    put(0x07064B50, 4);
    put(0, 4);
    put(end, 8); // where the ZIP64 end record starts
    put(1, 4);
    put(0x06054B50, 4);
    put(0, 4);
    put(0xFFFF, 2);
    put(0xFFFF, 2);
    put(directoryBytes, 4);
    put(std::min<std::uint64_t>(directoryStart, 0xFFFFFFFF), 4);
    put(0, 2);
    if (::pwrite(descriptor, tail.constData(), std::size_t(tail.size()), off_t(end)) != off_t(tail.size()))
        throw ArchiveFailure{};
}

void CollectionArchiveWriter::closeQuietly() noexcept
{
    output_->discardWrites = true;
    if (output_->zip) {
        zipClose(output_->zip, nullptr);
        output_->zip = nullptr;
    }
    // Before the descriptor closes: the thread may still be writing to it.
    output_->writeThread.reset();
    if (output_->descriptor >= 0) {
        ::close(output_->descriptor);
        output_->descriptor = -1;
    }
}

void CollectionArchiveWriter::archiveFolder(const QString &folder, const QString &archivePath,
                                            const std::function<bool()> &shouldStop,
                                            const std::map<QByteArray, CollectionArchiveSource> &linkedSources)
{
    const QByteArray archive = QFile::encodeName(archivePath);
    std::unique_ptr<CollectionArchiveWriter> writer;
    try {
        writer.reset(new CollectionArchiveWriter(archivePath));
    } catch (const ArchiveFailure &) {
        throw CollectionExportFailure(QStringLiteral("Could not create ZIP."));
    }
    // From here the file at archivePath is ours, and every way out but success removes it.
    try {
        const QByteArray top = QFile::encodeName(QFileInfo(folder).fileName());
        writer->addTree(QFile::encodeName(QFileInfo(folder).absoluteFilePath()), top + '/', shouldStop, linkedSources);
        // An original the walk did not meet would be missing from the archive without a word.
        if (writer->linkedSourcesArchived_ != linkedSources.size())
            throw ArchiveFailure{};
        writer->finish();
    } catch (const CancellationError &) {
        writer.reset();
        ::unlink(archive.constData());
        throw;
    } catch (...) {
        writer.reset();
        ::unlink(archive.constData());
        throw CollectionExportFailure(QStringLiteral("Could not create ZIP."));
    }
}

} // namespace pondlark
