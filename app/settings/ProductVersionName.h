// The product's title with its version, as the About panel and the update check show it.
#pragma once

#include <QString>

namespace pondlark {

// "Pondlark 2.1" or "Pondlark 2.1 Beta 1".
QString productVersionDisplayName(const QString &version, const QString &label);

} // namespace pondlark
