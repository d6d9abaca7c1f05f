// A legacy JSON catalog comes from anywhere: reading must either succeed or fail with the
// catalog's error, the file's reading (which judges the first bytes before reading on) must agree
// with the text's, what an open installs must be made from whatever reads, and what reads must be
// written and read again to the same document.
#include "legacy/LegacyCatalogWriter.h"
#include "legacy/LegacyJSONCatalogReading.h"

#include "FuzzInputFile.h"
#include "records/CatalogError.h"

#include <array>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::optional<std::size_t> readFromFile;
    {
        static constexpr std::array<const char *, 1> extensions{"json"};
        const pondlark::fuzzing::FuzzInputFile file(extensions, 0, QByteArray(text.data(), qsizetype(size)));
        try {
            readFromFile = pondlark::LegacyJSONCatalogContents::read(file.path()).items.size();
        } catch (const pondlark::CatalogError &) {
        }
    }
    pondlark::PondlarkCatalogSnapshot snapshot;
    try {
        snapshot = pondlark::PondlarkCatalogSnapshot::decoded(text);
    } catch (const pondlark::CatalogError &) {
        if (readFromFile)
            __builtin_trap();
        return 0;
    }
    if (readFromFile != snapshot.items.size())
        __builtin_trap();
    for (const pondlark::SavedBrowserItem &saved : snapshot.items)
        (void)pondlark::savedBrowserItem(pondlark::browserItem(saved));
    // The open's own reading: the lists cleaned and collected from the same document.
    const pondlark::LegacyJSONCatalogContents contents = pondlark::LegacyJSONCatalogContents::decoded(text);
    if (contents.items.size() != snapshot.items.size())
        __builtin_trap();
    std::string written;
    try {
        written = snapshot.encoded();
    } catch (const pondlark::CatalogEncodingError &) {
        // A number the file held that the records cannot write again, such as an endless interval.
        return 0;
    }
    const pondlark::PondlarkCatalogSnapshot again = pondlark::PondlarkCatalogSnapshot::decoded(written);
    if (again.encoded() != written)
        __builtin_trap();
    return 0;
}
