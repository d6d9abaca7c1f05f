// Items of a window to and from the older single-file JSON catalog, and the writer that refuses a
// catalog whose smart sets or item data that file would lose, before it touches the destination.
#pragma once

#include "items/BrowserItem.h"
#include "legacy/PondlarkCatalogSnapshot.h"
#include "records/CatalogError.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <vector>

namespace pondlark {

// A catalog location of the older single-file form: its extension is "json", in any case.
bool isLegacyJSONCatalogURL(const QUrl &url);

SavedBrowserItem savedBrowserItem(const BrowserItem &item);
BrowserItem browserItem(const SavedBrowserItem &saved);

namespace LegacyCatalogWriter {

class WriteError : public CatalogError {
public:
    enum class Case { requiresPackage };
    explicit WriteError(Case errorCase);
    Case errorCase() const { return case_; }

private:
    Case case_;
};

// "Legacy JSON cannot preserve Smart Sets. Save As a Pondlark catalog instead."
QString smartSetsRefusalText();

// The items as the file holds them; fails with requiresPackage, before converting anything, for
// an item whose original lies relative to a folder grant.
std::vector<SavedBrowserItem> savedItems(const std::vector<BrowserItem> &items);
// Fails with requiresPackage at the first item that holds what the file cannot keep.
void checkPreservable(const std::vector<SavedBrowserItem> &items);
// Writes the file whole or not at all, and returns its size in bytes. isCancelled is asked before
// encoding and before writing; when it answers true, CancellationError is thrown.
std::int64_t write(const PondlarkCatalogSnapshot &snapshot, const QUrl &destination,
                   const std::function<bool()> &isCancelled = {});
// Removes the copies that killed saves of the catalog at path left beside the file they were to
// replace, and nothing else: not a live save's, nor another file's. Best effort; how many went.
int removeAbandonedSaves(const QString &path);

} // namespace LegacyCatalogWriter
} // namespace pondlark
