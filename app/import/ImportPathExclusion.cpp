// The catalog location of the import exclusion.
#include "import/ImportPathExclusion.h"

#include "browser/PondlarkError.h"

namespace pondlark {

// Holds the catalog's location as a standardized local path and tests other paths against it by
// prefix; without a local catalog URL nothing counts as inside.
ImportPathExclusion::ImportPathExclusion(const std::optional<QUrl> &catalogURL)
{
    if (catalogURL && catalogURL->isLocalFile())
        catalogLocation = QUrl::fromLocalFile(standardizedPath(*catalogURL));
}

bool ImportPathExclusion::isInsideCatalog(const QString &path) const
{
    if (!catalogLocation)
        return false;
    QString location = catalogLocation->toLocalFile();
    // The slash keeps "/a/Cat2/x.jpg" from counting as inside "/a/Cat".
    if (!location.endsWith(u'/'))
        location += u'/';
    return path.startsWith(location);
}

} // namespace pondlark
