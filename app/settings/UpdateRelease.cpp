// The shown name of a release.
#include "settings/UpdateRelease.h"

#include "browser/FolderPathUtilities.h"

namespace pondlark {

QString UpdateRelease::displayName(const QString &version, const QString &label)
{
    return productVersionDisplayName(version, label);
}

} // namespace pondlark
