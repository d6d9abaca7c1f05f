// Every new file of an import is read for its metadata: any bytes under any importable extension
// must give the file's metadata or the fallback from its file-system values, never a crash.
#include "FuzzInputFile.h"
#include "import/ImportEnrichmentRunner.h"

#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    if (size < 1)
        return 0;
    static const std::array<const char *, 8> extensions{"jpg", "png", "dng", "tif", "heic", "mp4", "pdf", "gif"};
    const fuzzing::FuzzInputFile input(
        extensions, data[0], QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    if (!input.written())
        return 0;
    BrowserItem item;
    item.id = Uuid::random();
    item.fileURL = QUrl::fromLocalFile(input.path());
    item.title = item.fileURL->fileName();
    const BrowserItem enriched = ImportEnrichmentRunner::enrichImportedItem(item, [] { return false; });
    // A regular file always has at least its file-system values.
    if (!enriched.metadata || enriched.metadata->fileSizeBytes != qint64(size - 1))
        __builtin_trap();
    return 0;
}
