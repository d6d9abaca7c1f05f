// The gathering file layer: journals get a buffer in front of the default layer's file; every other
// file is the default layer's own, opened in place.
#include "database/JournalWriteBuffer.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace pondlark::JournalWriteBuffer {

namespace {

// The default layer writes at most 128 KiB less a byte in one call and takes the size modulo that.
constexpr int bufferCapacity = 64 * 1024;
constexpr char layerName[] = "pondlark-gathered-journal";

// SQLite allocates this with the layer's file size and fills it in xOpen; the default layer's own
// file follows it in the same allocation.
struct JournalFile {
    sqlite3_file base;
    sqlite3_file *real;
    char *buffer;
    // Where buffer[0] goes in the file, and how much the buffer holds.
    sqlite3_int64 start;
    int used;
};

constexpr std::size_t realFileOffset = (sizeof(JournalFile) + alignof(std::max_align_t) - 1) /
                                       alignof(std::max_align_t) * alignof(std::max_align_t);

JournalFile &journal(sqlite3_file *file)
{
    return *reinterpret_cast<JournalFile *>(file);
}

int flush(JournalFile &file)
{
    if (file.used == 0)
        return SQLITE_OK;
    const int used = file.used;
    file.used = 0;
    return file.real->pMethods->xWrite(file.real, file.buffer, used, file.start);
}

int journalClose(sqlite3_file *handle)
{
    JournalFile &file = journal(handle);
    const int flushed = flush(file);
    const int closed = file.real->pMethods->xClose(file.real);
    sqlite3_free(file.buffer);
    file.buffer = nullptr;
    return flushed != SQLITE_OK ? flushed : closed;
}

int journalRead(sqlite3_file *handle, void *data, int amount, sqlite3_int64 offset)
{
    JournalFile &file = journal(handle);
    if (const int code = flush(file); code != SQLITE_OK)
        return code;
    return file.real->pMethods->xRead(file.real, data, amount, offset);
}

int journalWrite(sqlite3_file *handle, const void *data, int amount, sqlite3_int64 offset)
{
    JournalFile &file = journal(handle);
    // Only a write that continues the gathered run joins it, so the file sees every write in the
    // order SQLite made it.
    if (file.used > 0 && (offset != file.start + file.used || file.used + amount > bufferCapacity)) {
        if (const int code = flush(file); code != SQLITE_OK)
            return code;
    }
    if (amount >= bufferCapacity)
        return file.real->pMethods->xWrite(file.real, data, amount, offset);
    if (!file.buffer) {
        file.buffer = static_cast<char *>(sqlite3_malloc(bufferCapacity));
        if (!file.buffer)
            return file.real->pMethods->xWrite(file.real, data, amount, offset);
    }
    if (file.used == 0)
        file.start = offset;
    std::memcpy(file.buffer + file.used, data, static_cast<std::size_t>(amount));
    file.used += amount;
    return SQLITE_OK;
}

int journalTruncate(sqlite3_file *handle, sqlite3_int64 size)
{
    JournalFile &file = journal(handle);
    if (const int code = flush(file); code != SQLITE_OK)
        return code;
    return file.real->pMethods->xTruncate(file.real, size);
}

int journalSync(sqlite3_file *handle, int flags)
{
    JournalFile &file = journal(handle);
    if (const int code = flush(file); code != SQLITE_OK)
        return code;
    return file.real->pMethods->xSync(file.real, flags);
}

int journalFileSize(sqlite3_file *handle, sqlite3_int64 *size)
{
    JournalFile &file = journal(handle);
    if (const int code = flush(file); code != SQLITE_OK)
        return code;
    return file.real->pMethods->xFileSize(file.real, size);
}

int journalLock(sqlite3_file *handle, int level)
{
    sqlite3_file *real = journal(handle).real;
    return real->pMethods->xLock(real, level);
}

int journalUnlock(sqlite3_file *handle, int level)
{
    sqlite3_file *real = journal(handle).real;
    return real->pMethods->xUnlock(real, level);
}

int journalCheckReservedLock(sqlite3_file *handle, int *reserved)
{
    sqlite3_file *real = journal(handle).real;
    return real->pMethods->xCheckReservedLock(real, reserved);
}

int journalFileControl(sqlite3_file *handle, int operation, void *argument)
{
    JournalFile &file = journal(handle);
    if (const int code = flush(file); code != SQLITE_OK)
        return code;
    return file.real->pMethods->xFileControl(file.real, operation, argument);
}

int journalSectorSize(sqlite3_file *handle)
{
    sqlite3_file *real = journal(handle).real;
    return real->pMethods->xSectorSize(real);
}

int journalDeviceCharacteristics(sqlite3_file *handle)
{
    sqlite3_file *real = journal(handle).real;
    return real->pMethods->xDeviceCharacteristics(real);
}

// Journals have no shared memory and are never mapped; these only keep the table whole.
int journalShmMap(sqlite3_file *, int, int, int, void volatile **)
{
    return SQLITE_IOERR_SHMMAP;
}
int journalShmLock(sqlite3_file *, int, int, int)
{
    return SQLITE_IOERR_SHMLOCK;
}
void journalShmBarrier(sqlite3_file *) {}
int journalShmUnmap(sqlite3_file *, int)
{
    return SQLITE_OK;
}
int journalFetch(sqlite3_file *, sqlite3_int64, int, void **page)
{
    *page = nullptr;
    return SQLITE_OK;
}
int journalUnfetch(sqlite3_file *, sqlite3_int64, void *)
{
    return SQLITE_OK;
}

const sqlite3_io_methods journalMethods = {
    3,
    journalClose,
    journalRead,
    journalWrite,
    journalTruncate,
    journalSync,
    journalFileSize,
    journalLock,
    journalUnlock,
    journalCheckReservedLock,
    journalFileControl,
    journalSectorSize,
    journalDeviceCharacteristics,
    journalShmMap,
    journalShmLock,
    journalShmBarrier,
    journalShmUnmap,
    journalFetch,
    journalUnfetch,
};

sqlite3_vfs *underlying(sqlite3_vfs *layer)
{
    return static_cast<sqlite3_vfs *>(layer->pAppData);
}

int layerOpen(sqlite3_vfs *layer, sqlite3_filename name, sqlite3_file *handle, int flags, int *outFlags)
{
    sqlite3_vfs *real = underlying(layer);
    if (!(flags & SQLITE_OPEN_MAIN_JOURNAL))
        return real->xOpen(real, name, handle, flags, outFlags);
    JournalFile &file = journal(handle);
    file.base.pMethods = nullptr;
    file.real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(handle) + realFileOffset);
    file.real->pMethods = nullptr;
    file.buffer = nullptr;
    file.start = 0;
    file.used = 0;
    const int code = real->xOpen(real, name, file.real, flags, outFlags);
    if (code != SQLITE_OK) {
        if (file.real->pMethods)
            file.real->pMethods->xClose(file.real);
        return code;
    }
    file.base.pMethods = &journalMethods;
    return SQLITE_OK;
}

int layerDelete(sqlite3_vfs *layer, const char *name, int syncDirectory)
{
    return underlying(layer)->xDelete(underlying(layer), name, syncDirectory);
}
int layerAccess(sqlite3_vfs *layer, const char *name, int flags, int *result)
{
    return underlying(layer)->xAccess(underlying(layer), name, flags, result);
}
int layerFullPathname(sqlite3_vfs *layer, const char *name, int size, char *out)
{
    return underlying(layer)->xFullPathname(underlying(layer), name, size, out);
}
void *layerDlOpen(sqlite3_vfs *layer, const char *name)
{
    return underlying(layer)->xDlOpen(underlying(layer), name);
}
void layerDlError(sqlite3_vfs *layer, int size, char *message)
{
    underlying(layer)->xDlError(underlying(layer), size, message);
}
void (*layerDlSym(sqlite3_vfs *layer, void *library, const char *symbol))(void)
{
    return underlying(layer)->xDlSym(underlying(layer), library, symbol);
}
void layerDlClose(sqlite3_vfs *layer, void *library)
{
    underlying(layer)->xDlClose(underlying(layer), library);
}
int layerRandomness(sqlite3_vfs *layer, int size, char *out)
{
    return underlying(layer)->xRandomness(underlying(layer), size, out);
}
int layerSleep(sqlite3_vfs *layer, int microseconds)
{
    return underlying(layer)->xSleep(underlying(layer), microseconds);
}
int layerCurrentTime(sqlite3_vfs *layer, double *time)
{
    return underlying(layer)->xCurrentTime(underlying(layer), time);
}
int layerGetLastError(sqlite3_vfs *layer, int size, char *message)
{
    return underlying(layer)->xGetLastError(underlying(layer), size, message);
}
int layerCurrentTimeInt64(sqlite3_vfs *layer, sqlite3_int64 *time)
{
    return underlying(layer)->xCurrentTimeInt64(underlying(layer), time);
}
int layerSetSystemCall(sqlite3_vfs *layer, const char *name, sqlite3_syscall_ptr call)
{
    return underlying(layer)->xSetSystemCall(underlying(layer), name, call);
}
sqlite3_syscall_ptr layerGetSystemCall(sqlite3_vfs *layer, const char *name)
{
    return underlying(layer)->xGetSystemCall(underlying(layer), name);
}
const char *layerNextSystemCall(sqlite3_vfs *layer, const char *name)
{
    return underlying(layer)->xNextSystemCall(underlying(layer), name);
}

sqlite3_vfs *registeredLayer()
{
    sqlite3_vfs *real = sqlite3_vfs_find(nullptr);
    // The default layer of this system's SQLite is version 3; anything older is not worth a layer.
    if (!real || real->iVersion < 3)
        throw std::runtime_error("SQLite has no default file layer to build on");
    static sqlite3_vfs layer = {
        3,
        static_cast<int>(realFileOffset) + real->szOsFile,
        real->mxPathname,
        nullptr,
        layerName,
        real,
        layerOpen,
        layerDelete,
        layerAccess,
        layerFullPathname,
        layerDlOpen,
        layerDlError,
        layerDlSym,
        layerDlClose,
        layerRandomness,
        layerSleep,
        layerCurrentTime,
        layerGetLastError,
        layerCurrentTimeInt64,
        layerSetSystemCall,
        layerGetSystemCall,
        layerNextSystemCall,
    };
    if (sqlite3_vfs_register(&layer, 0) != SQLITE_OK)
        throw std::runtime_error("SQLite refused the journal file layer");
    return &layer;
}

} // namespace

const char *fileLayerName()
{
    static sqlite3_vfs *const layer = registeredLayer();
    return layer->zName;
}

} // namespace pondlark::JournalWriteBuffer
