// Tooltip texts from catalogs and commands, shown as they stand.
#pragma once

#include <QString>

namespace pondlark {

// A tooltip text that the tooltip shows as it stands even where it looks like markup.
QString plainHelpText(const QString &text);

} // namespace pondlark
