// The one way the program opens a package's catalog.sqlite: a read entry and a write entry, each of
// which opens the database, brings its schema up to date when needed, runs the caller's work,
// leaves the file as one self-contained file in rollback-journal mode and closes it.
#pragma once

#include "database/CatalogHandles.h"
#include "records/CatalogError.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace pondlark {

class CatalogWritableProbeError : public CatalogError {
public:
    enum class Case { requiresCleanCatalog, readOnly };
    explicit CatalogWritableProbeError(Case errorCase);
    Case errorCase() const { return case_; }

private:
    Case case_;
};

// What a write gives back: the work's value and, when the commit stood but the clean-up after it
// failed, a "Catalog saved, but ..." warning instead of an error.
template <class T> struct CatalogWriteResult {
    T value;
    std::optional<std::string> warning;
};
template <> struct CatalogWriteResult<void> {
    std::optional<std::string> warning;
};

struct CatalogConnectionOptions {
    // How long a statement waits for a lock another connection holds before it fails as busy.
    std::chrono::milliseconds busyTimeout{5000};
    // Write entry only: the work runs the writer preparation itself (CatalogWriteGuard) before it
    // writes, knowing more than the entry would (whether any row holds notes, say), so the entry
    // skips its own. A work that ends without having prepared fails, and its transaction with it.
    bool workPreparesWriter = false;
    // Write entry only: the connection writes through JournalWriteBuffer's file layer, which
    // spares a save that journals many pages most of its journal's calls; off, SQLite's own layer.
    bool gatherJournalWrites = true;
};

namespace CatalogConnection {

using ReadWork = std::function<void(const CatalogReadHandle &)>;
using WriteWork = std::function<void(const CatalogWriteHandle &)>;

// The entries with the work as a plain function; the templates below return its value. The write
// entry returns its warning.
void openWith(const std::filesystem::path &databaseURL, const ReadWork &work,
              const CatalogConnectionOptions &options = {});
std::optional<std::string> openQueueWith(const std::filesystem::path &databaseURL, const WriteWork &work,
                                         const CatalogConnectionOptions &options = {});

// Read access: a clean catalog is read on a read-only connection without migration; any other
// is opened read-write, gated, migrated, read, and cleaned.
template <class F>
auto open(const std::filesystem::path &databaseURL, F &&work, const CatalogConnectionOptions &options = {})
{
    using Result = std::invoke_result_t<F, const CatalogReadHandle &>;
    if constexpr (std::is_void_v<Result>) {
        openWith(databaseURL, std::forward<F>(work), options);
    } else {
        std::optional<Result> result;
        openWith(
            databaseURL, [&](const CatalogReadHandle &catalog) { result.emplace(work(catalog)); }, options);
        return std::move(*result);
    }
}

// Write access: gate, migrate, then one IMMEDIATE write transaction in which the writer
// preparation runs before the work (or in it, with workPreparesWriter).
template <class F>
auto openQueue(const std::filesystem::path &databaseURL, F &&work,
               const CatalogConnectionOptions &options = {})
    -> CatalogWriteResult<std::invoke_result_t<F, const CatalogWriteHandle &>>
{
    using Result = std::invoke_result_t<F, const CatalogWriteHandle &>;
    if constexpr (std::is_void_v<Result>) {
        return {openQueueWith(databaseURL, std::forward<F>(work), options)};
    } else {
        std::optional<Result> result;
        std::optional<std::string> warning = openQueueWith(
            databaseURL, [&](const CatalogWriteHandle &catalog) { result.emplace(work(catalog)); }, options);
        return {std::move(*result), std::move(warning)};
    }
}

// False with a "-wal", "-shm" or "-journal" file beside the database, in write-ahead-log mode,
// or when a migration other than the optional ones is missing.
bool isReadyForReadOnlyAccess(const std::filesystem::path &databaseURL,
                              const CatalogConnectionOptions &options = {});
// Succeeds when the catalog could be written, changing nothing.
void probeWritable(const std::filesystem::path &databaseURL, const CatalogConnectionOptions &options = {});

} // namespace CatalogConnection
} // namespace pondlark
