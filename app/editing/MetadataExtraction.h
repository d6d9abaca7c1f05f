// Extract Metadata: the embedded metadata of the originals read again, one file after another on
// a pool thread while the window shows that it works, and applied on the main thread by item
// identifier, so that items removed or reordered meanwhile come to no harm. It cannot be
// cancelled and registers no undo.
#pragma once

#include "items/BrowserItem.h"
#include "items/BrowserItemMetadata.h"
#include "records/Uuid.h"

#include <QString>
#include <QUrl>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace pondlark {

class EditContext;

namespace MetadataExtraction {

struct Target {
    Uuid id;
    std::optional<QUrl> fileURL;
    // The record the item held as the run started, from which the reading thread fills the gaps
    // of what the file says.
    SharedOptional<BrowserItemMetadata> previous;
};

// One file's metadata, made ready on the reading thread so that the window's thread only hands the
// record to its item.
struct Extracted {
    Uuid id;
    // What the file said, its gaps filled from `filledFrom`; once applied, the item's old record.
    SharedOptional<BrowserItemMetadata> metadata;
    // While the item still holds this record, `metadata` is taken as it is. Kept here, the old
    // record is freed with the results, away from the window's thread.
    SharedOptional<BrowserItemMetadata> filledFrom;
    // What the file said before the filling, kept only when there was a record to fill from: an
    // item whose record changed while the files were read has the gaps filled again from its own.
    SharedOptional<BrowserItemMetadata> read;
};

struct Results {
    std::vector<Extracted> extracted;
    std::vector<std::pair<Uuid, QString>> failures;
    // Targets without a path or whose original is gone; they are among the failures too.
    std::size_t missing = 0;
    std::size_t total = 0;
};

// The selected items, else every item of the session.
std::vector<Target> targets(EditContext &edit);
// Marks the window working and starts the reading, or refuses for an empty catalog.
void start(EditContext &edit);
// The background part: each target in order, each read under scoped access to its file.
Results readEmbeddedMetadata(const std::vector<Target> &targets);
// The background half of the apply for one file's read metadata.
Extracted prepared(const Target &target, BrowserItemMetadata read);
// Applies to the item of each ID; IDs without an item are dropped. Each item swaps its record for
// the prepared one, so the results hold the old records afterwards. Returns how many items took
// fresh metadata.
std::size_t applyToItems(Results &results, std::vector<BrowserItem> &items);
// The main-thread end of a run: one write of the session's items, the working state ended and
// the summary shown.
void finish(EditContext &edit, Results results);
QString summary(std::size_t extracted, std::size_t missing, std::size_t unreadable, std::size_t total);

} // namespace MetadataExtraction

} // namespace pondlark
