// Where minizip writes an archive: straight to a descriptor the caller opened (so the caller
// decides how the file is created), with the last system error kept for the message. Once the
// caller gives up, writes are swallowed so that minizip can free its state without touching the
// file.
#pragma once

#include <zip.h>

namespace pondlark {

struct ZipDescriptorOutput {
    int descriptor = -1;
    int lastError = 0;
    bool discardWrites = false;
    zipFile zip = nullptr;
    // After this many bytes written, the file's writeback is started without waiting for it, so
    // the disk writes while the archive is still being made and the final sync has little left;
    // 0 leaves writeback to the system.
    unsigned long long startWritebackEvery = 0;
    unsigned long long writtenSinceWriteback = 0;
    zlib_filefunc64_def functions{};

    // Fills functions with the callbacks below over this object.
    void install();

    static voidpf ZCALLBACK open(voidpf opaque, const void *, int);
    static uLong ZCALLBACK read(voidpf, voidpf, void *, uLong);
    static uLong ZCALLBACK write(voidpf opaque, voidpf, const void *buffer, uLong size);
    static ZPOS64_T ZCALLBACK tell(voidpf opaque, voidpf);
    static long ZCALLBACK seek(voidpf opaque, voidpf, ZPOS64_T offset, int origin);
    static int ZCALLBACK close(voidpf, voidpf);
    static int ZCALLBACK error(voidpf opaque, voidpf);
};

} // namespace pondlark
