// The search for missing originals by file name: each item's own original if it reads again,
// otherwise every readable file of its name (and the other spelling of tif/tiff and jpg/jpeg)
// under a chosen folder. It only proposes; the user chooses.
#pragma once

#include "items/BrowserItem.h"
#include "originals/RelinkRecords.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

namespace pondlark {

struct OriginalRelinkProposalItem {
    BrowserItem item;
    std::optional<QUrl> currentURL;
    // In the order of the item's candidate names, then by path.
    std::vector<QUrl> candidates;
};

struct OriginalRelinkResolver {
    // "/" when the window checks without a folder.
    QUrl root;
    std::vector<BrowserItem> items;

    // One proposal per item, in item order. Without a folder only the current URLs are found.
    // Cancelled, every item not yet done gets an empty proposal.
    std::vector<OriginalRelinkProposalItem> proposals(const std::optional<QUrl> &searchFolder,
                                                      const RelinkCancellation &isCancelled = {}) const;

    static std::optional<QUrl> currentURL(const BrowserItem &item);
    static QString fileName(const BrowserItem &item);
    // One or two names: the name, or its stem with both spellings of tif/tiff or jpg/jpeg.
    static QStringList candidateNames(const BrowserItem &item);
    // Readable regular files below the folder whose name, in NFC and lower-cased, is in the set,
    // by that key,
    // each list in path order. Hidden entries, links and package contents are not entered.
    static QHash<QString, std::vector<QUrl>> search(const QUrl &folder, const QSet<QString> &lowercasedNames,
                                                    const RelinkCancellation &isCancelled = {});
};

} // namespace pondlark
