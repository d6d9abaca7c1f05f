// Scoped changes to a catalog database, each behind the same writer preparation as a full save.
#include "database/CatalogScopedWriter.h"

#include "database/CatalogHandleAccess.h"
#include "database/CatalogPaths.h"
#include "database/CatalogReading.h"
#include "database/CatalogWriteGuard.h"
#include "records/UnicodeText.h"

#include <algorithm>

namespace pondlark::CatalogScopedWriter {

namespace {

// Applies small changes to slideshows, ratings, labels, notes and set memberships without saving
// the whole catalog. The public writers take the database from the handle and call prepareWrite
// before their first statement. insertSlideshowItems is the exception: it neither prepares the
// write nor removes old entries, so its caller must have done both. No function here begins a
// transaction itself, though several run more than one statement.
constexpr std::string_view deleteEntriesSQL = "DELETE FROM slideshow_items WHERE slideshow_id = ?";

// writesNotes must be true when a non-NULL notes value is about to be stored; only setNotes passes
// it.
void prepareWrite(SQLiteDatabase &database, bool writesNotes = false)
{
    CatalogWriteGuard::prepareWriter(database, false, writesNotes);
}

} // namespace

CatalogJSONEncoder makeJSONEncoder()
{
    return CatalogJSONEncoder::catalog();
}

// Expects the slideshow's row to exist and its old entries to be gone, since the new positions
// start again at 0 and would collide with them.
void insertSlideshowItems(const CatalogSlideshow &slideshow, const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    SQLiteStatement insert = database.prepare("INSERT INTO slideshow_items (slideshow_id, entry_id, item_id, "
                                              "sort_index, caption, matrix_row, matrix_column)\n"
                                              "VALUES (?, ?, ?, ?, ?, ?, ?)");
    const std::string slideshowID = slideshow.id.uuidString();
    // Positions follow the order of the vector, so three entries get 0, 1 and 2, which keeps the
    // key of slideshow and sort_index unique.
    std::int64_t position = 0;
    for (const CatalogSlideshowItem &entry : slideshow.items) {
        insert.reset();
        // The values follow the column list of the INSERT, and the running position is what
        // becomes sort_index.
        insert.bindAll(slideshowID, entry.id.uuidString(), entry.itemID.uuidString(), position, entry.caption,
                       entry.row, entry.column);
        insert.run();
        ++position;
    }
}

// Inserts the slideshow or overwrites the one with the same id, and replaces its entries as a
// whole.
void saveSlideshow(const CatalogSlideshow &slideshow, const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    prepareWrite(database);
    // Everything below is written from the normalised copy, so the row and its entries agree with
    // each other.
    const CatalogSlideshow normalized = slideshow.normalized();
    const CatalogJSONEncoder encoder = makeJSONEncoder();
    const std::string settingsJSON = encoder.text(normalized.settings.toJSON(encoder));
    const std::string id = normalized.id.uuidString();
    // Entries are cleared rather than updated: going from five to three would otherwise leave
    // positions 3 and 4 behind, and 0 to 2 would collide.
    database.execute(deleteEntriesSQL, id);
    // The upsert changes an existing row in place, where INSERT OR REPLACE would delete it first
    // and could set off the cascade to its entries. created_at is overwritten too, so the caller
    // must pass the original time to keep it.
    database.execute(
        "INSERT INTO slideshows (id, title, group_path, kind, layout, settings_json, created_at, "
        "modified_at)\n"
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)\n"
        "ON CONFLICT(id) DO UPDATE SET\n"
        "    title = excluded.title,\n"
        "    group_path = excluded.group_path,\n"
        "    kind = excluded.kind,\n"
        "    layout = excluded.layout,\n"
        "    settings_json = excluded.settings_json,\n"
        "    created_at = excluded.created_at,\n"
        "    modified_at = excluded.modified_at",
        id, normalized.title, normalized.groupPath, storedText(normalized.kind),
        storedText(normalized.layout), settingsJSON, normalized.createdAt, normalized.modifiedAt);
    // The entries come after the slideshow's row because their slideshow_id refers to it.
    insertSlideshowItems(normalized, catalog);
}

std::optional<CatalogSlideshow> readSlideshow(const Uuid &slideshowID, const CatalogReadHandle &catalog)
{
    // Reads every slideshow and then picks one, so the cost grows with the whole list; avoid
    // calling this in a loop over ids.
    const std::vector<CatalogSlideshow> slideshows =
        CatalogReading::readSlideshows(CatalogJSONDecoder::catalog(), catalog);
    const auto found =
        std::find_if(slideshows.begin(), slideshows.end(),
                     [&](const CatalogSlideshow &slideshow) { return slideshow.id == slideshowID; });
    if (found == slideshows.end())
        return std::nullopt;
    return *found;
}

// An id that is not stored matches no rows, and nothing is deleted.
void deleteSlideshow(const Uuid &slideshowID, const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    prepareWrite(database);
    const std::string id = slideshowID.uuidString();
    // Entries are deleted explicitly and first, so the result does not depend on the cascade being
    // enforced.
    database.execute(deleteEntriesSQL, id);
    database.execute("DELETE FROM slideshows WHERE id = ?", id);
}

// Replaces the layout and all entries of a stored slideshow; its title, group, settings and times
// stay as they are.
void setSlideshowLayout(const Uuid &slideshowID, CatalogSlideshowLayout layout,
                        const std::vector<CatalogSlideshowItem> &items, const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    prepareWrite(database);
    // Normalisation places matrix entries and clears linear ones; only its layout and entries
    // are written, so the other fields are placeholders.
    CatalogSlideshow scratch;
    // The id must be the real one, as insertSlideshowItems takes slideshow_id from it.
    scratch.id = slideshowID;
    scratch.title = "layout-scratch";
    scratch.layout = layout;
    scratch.items = items;
    scratch.createdAt = catalogNow();
    scratch.modifiedAt = scratch.createdAt;
    // Must follow the assignments above, because normalising depends on both the layout and the
    // entries.
    const CatalogSlideshow normalized = scratch.normalized();
    const std::string id = slideshowID.uuidString();
    database.execute("UPDATE slideshows SET layout = ? WHERE id = ?", storedText(layout), id);
    database.execute(deleteEntriesSQL, id);
    insertSlideshowItems(normalized, catalog);
}

void setRating(const Uuid &itemID, std::int64_t rating, const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    prepareWrite(database);
    // Ratings are held to 0 through 5, so 7 is stored as 5 and -2 as 0. An unknown id matches no
    // row and changes nothing.
    database.execute("UPDATE browser_items SET rating = ? WHERE id = ?",
                     std::clamp<std::int64_t>(rating, 0, 5), itemID.uuidString());
}

void setLabelText(const Uuid &itemID, const std::optional<std::string> &labelText,
                  const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    prepareWrite(database);
    // An absent label is stored as NULL, which clears the earlier one.
    database.execute("UPDATE browser_items SET label_text = ? WHERE id = ?", text::trimmedOrAbsent(labelText),
                     itemID.uuidString());
}

void setNotes(const Uuid &itemID, const std::optional<std::string> &notes, const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    // Trimmed before the write is prepared, because the guard has to be told whether any notes
    // will really be stored. Clearing the notes counts as writing none.
    const std::optional<std::string> stored = text::trimmedOrAbsent(notes);
    prepareWrite(database, stored.has_value());
    database.execute("UPDATE browser_items SET notes = ? WHERE id = ?", stored, itemID.uuidString());
}

void addToCatalogSet(const Uuid &itemID, const std::string &path, std::optional<std::int64_t> sortIndex,
                     const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    prepareWrite(database);
    // A path that has no normalised form ends the call without adding a set or a membership.
    const std::optional<std::string> normalized = CatalogPaths::normalizedCatalogSetPath(path);
    if (!normalized)
        return;
    // The set's row must exist first, since the membership refers to it; an existing set is left
    // alone.
    database.execute("INSERT OR IGNORE INTO catalog_sets (path) VALUES (?)", *normalized);
    // If the item is already in the set, the row keeps its old sort_index and the one passed in is
    // dropped. To move an item, remove it and add it again.
    database.execute(
        "INSERT OR IGNORE INTO browser_item_catalog_sets (item_id, path, sort_index) VALUES (?, ?, ?)",
        itemID.uuidString(), *normalized, sortIndex);
}

void removeFromCatalogSet(const Uuid &itemID, const std::string &path, const CatalogWriteHandle &catalog)
{
    SQLiteDatabase &database = detail::databaseOf(catalog);
    prepareWrite(database);
    // Falls back to the path as given, so a membership stored under a path that cannot be
    // normalised can still be removed.
    const std::string stored = CatalogPaths::normalizedCatalogSetPath(path).value_or(path);
    // Only the membership goes; the set keeps its row in catalog_sets even when its last item
    // leaves.
    database.execute("DELETE FROM browser_item_catalog_sets WHERE item_id = ? AND path = ?",
                     itemID.uuidString(), stored);
}

} // namespace pondlark::CatalogScopedWriter
