// Metadata read again from an original keeps what the earlier record knew and the file no
// longer says: a title typed by the user, a family decision, keys of a newer version.
#pragma once

#include "items/BrowserItemMetadata.h"

namespace pondlark {

// Each absent text of the fresh record from title through export transformation takes the
// earlier value (keywords are not merged); the earlier family decision wins; unknown keys of both
// are kept, the fresh ones first. With imported provenance the AI values and the verdict are
// derived from it, keeping the earlier manual override; without, absent AI values are taken over.
void fillGaps(BrowserItemMetadata &fresh, const BrowserItemMetadata &previous);

} // namespace pondlark
