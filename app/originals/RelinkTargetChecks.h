// Where a reviewed relink may point: an item's place under a new folder root, and whether a
// target is a readable file really inside that root and outside every package.
#pragma once

#include "items/BrowserItem.h"

#include <QUrl>

#include <optional>

namespace pondlark::RelinkTargetChecks {

// replaced by the path reset's mappedTarget when both land
// The item's location with the old root's leading components (compared exactly) replaced by the
// new root; none for an item addressed through a folder grant, one outside the old root, ".."
// parts, or a location or target inside an excluded bundle. Touches no file.
std::optional<QUrl> mappedTarget(const BrowserItem &item, const QUrl &oldRoot, const QUrl &newRoot);

// replaced by the path reset's isReadableTarget when both land
// With links resolved, the target lies strictly inside the new root, neither it nor a folder above
// it is a package, an excluded bundle or the catalog, and it is a readable regular file.
bool isReadableTarget(const QUrl &target, const QUrl &newRoot, const std::optional<QUrl> &catalogURL);

} // namespace pondlark::RelinkTargetChecks
