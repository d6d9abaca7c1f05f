// The entries of a presentation in the catalog library's normal form, made on the window's own
// records: what an edit of a matrix repairs a proposed layout with, without building a whole
// presentation around the entries.
#pragma once

#include "presentations/SavedSlideshow.h"

#include <vector>

namespace pondlark {

// Captions trimmed by the catalog's rule (blank ones absent); for a matrix, the cells made
// distinct with their columns compacted, for a linear presentation no cells. The entries of
// SavedSlideshow::normalized() for that layout.
std::vector<SavedSlideshowItem> normalizedSlideshowEntries(std::vector<SavedSlideshowItem> entries,
                                                           SavedSlideshowLayout layout);

} // namespace pondlark
