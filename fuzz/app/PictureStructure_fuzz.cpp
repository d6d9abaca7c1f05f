// Any bytes as a picture file for the structure check a recovery trusts to tell a whole file from
// a cut one: it gives a reason or the end of the first picture, within the bytes, never a crash,
// and never reads past them whatever a length, offset or count says.
#include "platform/PictureStructure.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    // The input itself, which the fuzzer allocates to exactly its size: a read past it is one
    // the sanitizer sees.
    const QByteArrayView bytes(data, qsizetype(size));
    const PictureStructure structure = PictureStructure::of(bytes);
    if (structure.failure && structure.firstPictureEnd)
        __builtin_trap();
    if (structure.firstPictureEnd &&
        (*structure.firstPictureEnd <= 0 || *structure.firstPictureEnd > bytes.size()))
        __builtin_trap();
    return 0;
}
