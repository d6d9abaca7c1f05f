// The items that share an original file with chosen items: what a command that changes the file
// (its name, its orientation) must change in every catalog item pointing at it.
#pragma once

#include "items/BrowserItem.h"

#include <QString>
#include <QUrl>

#include <unordered_set>
#include <vector>

namespace pondlark {

// The path of the file URL made standard, its symbolic links resolved (as far as they exist), in NFC.
QString resolvedOriginalPath(const QUrl &fileURL);

// Every item of the list, in list order and once, whose file resolves to the original of one of the
// chosen items that is available; empty when no chosen item has an available original.
std::vector<BrowserItem> itemsSharingAvailableOriginals(const std::vector<BrowserItem> &items,
                                                        const std::unordered_set<Uuid> &itemIDs);

} // namespace pondlark
