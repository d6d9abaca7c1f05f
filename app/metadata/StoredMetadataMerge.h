// Metadata read again from an original keeps what the catalog knew and the file no longer says:
// texts typed by the user, a family decision, keys of a newer version, keywords, and above all the
// user's own classification of the item's AI origin.
#pragma once

#include "items/BrowserItemMetadata.h"

namespace pondlark {

// Each absent text of the fresh record from title through export transformation takes the stored
// value; the stored family decision wins; unknown keys of both are kept, the fresh ones winning.
// With a fresh provenance import the AI values and the verdict are derived from it, keeping the
// stored manual override and manual evidence; without one, absent AI values are taken over and a
// fresh verdict is combined with the stored one. An empty keyword list takes the stored list.
void mergeStoredValues(BrowserItemMetadata &fresh, const BrowserItemMetadata &stored);

} // namespace pondlark
