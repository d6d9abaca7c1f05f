// A legacy JSON catalog of these items written to a file as the program writes one, for the tests
// that open one in a window.
#pragma once

#include "support/FileBytes.h"

#include "legacy/LegacyCatalogWriter.h"
#include "legacy/PondlarkCatalogSnapshot.h"

#include <vector>

namespace pondlark::testing {

inline void writeLegacySnapshot(const QString &file, const std::vector<BrowserItem> &items)
{
    PondlarkCatalogSnapshot snapshot;
    snapshot.schemaVersion = PondlarkCatalogSnapshot::currentSchemaVersion;
    snapshot.savedAt = 1700000000;
    snapshot.items = LegacyCatalogWriter::savedItems(items);
    writeFile(file, QByteArray::fromStdString(snapshot.encoded()));
}

} // namespace pondlark::testing
