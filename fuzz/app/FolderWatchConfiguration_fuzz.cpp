// The watched-folder setting is read back from a settings file anyone can edit: any text must
// decode to nothing or to a configuration that survives its own encoding unchanged.
#include "import/FolderWatchConfiguration.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<FolderWatchConfiguration> configuration = FolderWatchConfiguration::decoded(text);
    if (!configuration)
        return 0;
    if (FolderWatchConfiguration::decoded(configuration->encoded()) != configuration)
        __builtin_trap();
    return 0;
}
