// The product's title with its version.
#include "settings/ProductVersionName.h"

namespace pondlark {

QString productVersionDisplayName(const QString &version, const QString &label)
{
    QString title = QStringLiteral("Pondlark ") + version;
    if (!label.isEmpty())
        title += u' ' + label;
    return title;
}

} // namespace pondlark
