// Feeds arbitrary bytes, under one of several names, to the check that decides whether an
// original may go to the desktop opener.
#include "FuzzInputFile.h"
#include "platform/Workspace.h"

#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::array<const char *, 8> extensions{"jpg", "png", "desktop", "sh", "so", "pdf", "mov", "bin"};
    if (size < 1)
        return 0;
    const QByteArray content(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    const pondlark::fuzzing::FuzzInputFile input(extensions, data[0], content);
    if (input.written())
        static_cast<void>(pondlark::Workspace::originalFileOpenRefusal(input.path()));
    return 0;
}
