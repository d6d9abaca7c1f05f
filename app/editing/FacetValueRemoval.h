// How an item loses a facet's value when it is removed from that facet's view. A value with bars
// is a path: removing Travel also removes Travel|Italy, but not Travelling. Each returns whether
// the item changed.
#pragma once

#include "items/BrowserItem.h"

#include <QString>

namespace pondlark {

bool removingKeywordValue(BrowserItem &item, const QString &value);
bool removingPersonValue(BrowserItem &item, const QString &value);
bool removingHierarchicalKeywordValue(BrowserItem &item, const QString &value);
// Clears location, city, state and country of the loaded metadata when the item's place lies in
// the value's tree; an item whose metadata is not loaded keeps everything.
bool clearingPlaceValue(BrowserItem &item, const QString &value);
bool clearingLabelValue(BrowserItem &item, const QString &labelName);
bool clearingRatingValue(BrowserItem &item, std::int64_t rating);

} // namespace pondlark
