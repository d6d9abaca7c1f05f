#include "export/ZipDescriptorOutput.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace pondlark {

void ZipDescriptorOutput::install()
{
    functions.zopen64_file = &ZipDescriptorOutput::open;
    functions.zread_file = &ZipDescriptorOutput::read;
    functions.zwrite_file = &ZipDescriptorOutput::write;
    functions.ztell64_file = &ZipDescriptorOutput::tell;
    functions.zseek64_file = &ZipDescriptorOutput::seek;
    functions.zclose_file = &ZipDescriptorOutput::close;
    functions.zerror_file = &ZipDescriptorOutput::error;
    functions.opaque = this;
}

voidpf ZCALLBACK ZipDescriptorOutput::open(voidpf opaque, const void *, int)
{
    return opaque;
}

uLong ZCALLBACK ZipDescriptorOutput::read(voidpf, voidpf, void *, uLong)
{
    return 0;
}

uLong ZCALLBACK ZipDescriptorOutput::write(voidpf opaque, voidpf, const void *buffer, uLong size)
{
    auto &output = *static_cast<ZipDescriptorOutput *>(opaque);
    if (output.discardWrites)
        return size;
    const auto *bytes = static_cast<const char *>(buffer);
    uLong written = 0;
    while (written < size) {
        const ssize_t result = ::write(output.descriptor, bytes + written, size - written);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            output.lastError = errno;
            break;
        }
        written += uLong(result);
    }
    if (output.startWritebackEvery != 0 && (output.writtenSinceWriteback += written) >= output.startWritebackEvery) {
        output.writtenSinceWriteback = 0;
        // Only starts the writeback of what is dirty; the sync at the end still makes it durable.
        ::sync_file_range(output.descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    return written;
}

ZPOS64_T ZCALLBACK ZipDescriptorOutput::tell(voidpf opaque, voidpf)
{
    auto &output = *static_cast<ZipDescriptorOutput *>(opaque);
    const off_t position = ::lseek(output.descriptor, 0, SEEK_CUR);
    if (position < 0) {
        output.lastError = errno;
        return ZPOS64_T(-1);
    }
    return ZPOS64_T(position);
}

long ZCALLBACK ZipDescriptorOutput::seek(voidpf opaque, voidpf, ZPOS64_T offset, int origin)
{
    auto &output = *static_cast<ZipDescriptorOutput *>(opaque);
    if (output.discardWrites)
        return 0;
    const int whence = origin == ZLIB_FILEFUNC_SEEK_SET   ? SEEK_SET
                       : origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR
                                                          : SEEK_END;
    if (::lseek(output.descriptor, off_t(offset), whence) < 0) {
        output.lastError = errno;
        return -1;
    }
    return 0;
}

int ZCALLBACK ZipDescriptorOutput::close(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK ZipDescriptorOutput::error(voidpf opaque, voidpf)
{
    return static_cast<ZipDescriptorOutput *>(opaque)->lastError;
}

} // namespace pondlark
