// Any bytes as a HEIF file for our box code: reading gives a value or nothing, rewriting gives the
// file or the code's own failure, never a crash; a file that could not be read is never rewritten,
// and a rewritten one reads back the orientation it was given.
#include "FuzzInputFile.h"
#include "platform/HEIFOrientation.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    static const std::array<const char *, 1> extensions{"heic"};
    const fuzzing::FuzzInputFile input(extensions, 0,
                                       QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!input.written())
        return 0;
    const int descriptor = ::open(QFile::encodeName(input.path()).constData(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0)
        return 0;
    const int value = 1 + int(size % 8);
    const bool readable = HEIFOrientation::read(descriptor).has_value();
    const bool rewritten = !HEIFOrientation::rewrite(descriptor, value);
    if (rewritten && (!readable || HEIFOrientation::read(descriptor) != value))
        __builtin_trap();
    ::close(descriptor);
    return 0;
}
