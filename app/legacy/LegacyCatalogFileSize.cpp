// The refusal of an older catalog file too large to be one.
#include "legacy/LegacyCatalogFileSize.h"

#include "records/CatalogError.h"

#include <QFileInfo>

namespace pondlark::LegacyCatalogFileSize {

void refuseLargerThan(const QString &path, std::int64_t size, std::int64_t limit)
{
    if (size <= limit)
        return;
    throw CatalogError(QFileInfo(path).fileName().toStdString() + " is not a catalog file that can be read: it holds " +
                       std::to_string(size) + " bytes, more than a catalog of a million items takes (" +
                       std::to_string(limit) + " bytes).");
}

} // namespace pondlark::LegacyCatalogFileSize
