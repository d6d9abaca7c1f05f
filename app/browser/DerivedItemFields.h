// Of an item, only the fields the derived lists, the folder index and the AI-media set are made
// from: a build of them keeps these for a large catalog at a fraction of whole items' memory.
#pragma once

#include "items/BrowserItem.h"

namespace pondlark {

struct DerivedItemFields {
    Uuid id;
    OptionalFileURL fileURL;
    QStringList catalogSets;
    std::optional<ColorLabel> colorLabel;
    OptionalText labelText;
    SharedOptional<BrowserItemMetadata> metadata;
};

} // namespace pondlark
