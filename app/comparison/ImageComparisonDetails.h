// The facts shown beside a compared image, and whether the browser's selection can start a
// comparison of two still images.
#pragma once

#include "families/ImageComparisonState.h"
#include "items/BrowserItem.h"

#include <QString>

#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark {

struct ImageComparisonDetails {
    QString filename;
    QString dimensions;
    QString generator;
    QString prompt;
    std::optional<QString> source;

    explicit ImageComparisonDetails(const BrowserItem &item);
    // The last path component of the original, else of the metadata's source path, else the
    // title: the name comparisons and family reviews call an image by.
    static QString filenameOf(const BrowserItem &item);
    friend bool operator==(const ImageComparisonDetails &, const ImageComparisonDetails &) = default;
};

// The pool is the displayed still images in display order, each under the catalog item it stands
// for; none unless the selection is exactly two of them.
std::optional<ImageComparisonState> imageComparisonState(const std::vector<BrowserItem> &items,
                                                         const std::unordered_set<Uuid> &selectedItemIDs,
                                                         const std::optional<Uuid> &referenceItemID);

} // namespace pondlark
