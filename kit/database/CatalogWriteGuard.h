// Keeps catalogs that use newer features safe from older writers: the recorded minimum writer,
// the SQL function every writer of this program registers, and the triggers that check it.
#pragma once

#include "database/SQLiteDatabase.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace pondlark::CatalogWriteGuard {

// This program writes as generation 12: 10 is the base format, 11 adds smart sets, 12 notes.
inline constexpr std::int64_t writerCapability = 12;
inline constexpr std::string_view capabilityFunctionName = "pondlark_writer_capability";
inline constexpr std::string_view refusalMessage = "Catalog requires a newer Pondlark writer";

// The minimum_writer of row 1; absent when the table or the row is missing.
std::optional<std::int64_t> currentMinimumWriter(SQLiteDatabase &database);

// Inside the caller's transaction: raise the requirement (never lower it), create missing guard
// triggers and stamp the schema version.
// notesStored, when given, says whether any browser_items row holds notes, in place of a scan of
// every row.
void updateRequirements(SQLiteDatabase &database, bool writesSmartSets, bool writesNotes,
                        std::optional<bool> notesStored = std::nullopt);

// True when every trigger of the schema is a guard trigger exactly as updateRequirements makes it.
bool holdsOnlyGuardTriggers(SQLiteDatabase &database);
// The gate, the capability function (answering `capability`; tests pass older generations), then
// the requirement update inside a savepoint. Every writer runs it before its first statement.
void prepareWriter(SQLiteDatabase &database, bool writesSmartSets, bool writesNotes,
                   std::int64_t capability = writerCapability);
// The same for a writer that knows, from a read of the file as it still is, whether any item row
// holds notes.
void prepareWriterKnowingNotes(SQLiteDatabase &database, bool writesSmartSets, bool writesNotes,
                               bool notesStored);
// Whether a preparation ran on this connection: the guard triggers can only answer once it has.
bool isWriterPrepared(SQLiteDatabase &database);

} // namespace pondlark::CatalogWriteGuard
