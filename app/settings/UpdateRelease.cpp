// The shown name of a release.
#include "settings/UpdateRelease.h"

#include "settings/ProductVersionName.h"

namespace pondlark {

QString UpdateRelease::displayName(const QString &version, const QString &label)
{
    return productVersionDisplayName(version, label);
}

} // namespace pondlark
