// The remembered presentation display is read back from the settings file, which anything may
// have written: any bytes read as a choice or as none, and a choice read back is written in a
// form that reads again.
#include "slideshow/PresenterDisplay.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<pondlark::PresenterDisplayChoice> choice = pondlark::PresenterDisplayChoice::decode(bytes);
    if (!choice)
        return 0;
    if (!pondlark::PresenterDisplayChoice::decode(choice->encoded()))
        __builtin_trap();
    return 0;
}
