// Building the sidebar's sections away from the main thread: a request names what the counts
// depend on by a key, the gate runs one build at a time and keeps only the newest request
// waiting, and a finished build is applied only while its key is still the newest. Beside it the
// sections a sidebar shows meanwhile, and its one-entry cache of selected items per folder.
#pragma once

#include "items/BrowserItem.h"
#include "items/ImplicitlyShared.h"
#include "originals/SmartOriginalObservation.h"
#include "sidebar/SidebarFacetSection.h"

#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

// Holds no item data: every edit that changes counts raises the sidebar revision.
struct SidebarSectionsCacheKey {
    std::int64_t itemCount = 0;
    QStringList catalogSetPaths;
    QStringList catalogFolderPaths;
    std::int64_t revision = 0;
    std::int64_t availabilityRevision = 0;
    std::optional<Uuid> catalogSessionID;
    ImplicitlyShared<std::unordered_set<Uuid>> missingOriginalItemIDs;
    bool includesItemsInSubfolders = true;
    // Builds are held back while a bulk import adds items.
    bool deferred = false;

    friend bool operator==(const SidebarSectionsCacheKey &, const SidebarSectionsCacheKey &) = default;
};

struct SidebarFacetBuildJob {
    using Items = std::shared_ptr<const std::vector<BrowserItem>>;
    using Observations = std::shared_ptr<const std::unordered_map<Uuid, SmartOriginalObservation>>;

    SidebarSectionsCacheKey key;
    // The catalog's items as one shared snapshot: a job, and every copy of it, never copies them.
    Items items;
    Observations observations;
    QStringList catalogSetPaths;
    QStringList catalogFolderPaths;
    bool includesItemsInSubfolders = true;
    // Summaries and sections made on the pool's cores; off, all on the build's own thread (the
    // benchmark's without row).
    bool buildsInParallel = true;
    // On the main thread, with the sections of a build whose key is still the newest.
    std::function<void(std::vector<SidebarFacetSection>)> apply;

    // The build itself, on any thread: summaries, sections and the "SIDEBAR-FACETS" log line.
    std::vector<SidebarFacetSection> run() const;
};

// Main thread only: all its state is touched there, so it needs no lock.
class SidebarFacetBuildGate : public QObject {
    Q_OBJECT

public:
    // Builds run on the given pool, or on the gate's own single low-priority thread.
    explicit SidebarFacetBuildGate(QThreadPool *pool = nullptr, QObject *parent = nullptr);
    // Waits for a running build on the gate's own thread; its result then goes to nobody.
    ~SidebarFacetBuildGate() override;

    // Starts the job, or, while a build runs, keeps it as the one waiting job in place of any other.
    void submit(SidebarFacetBuildJob job);

    bool running() const { return running_; }
    bool hasPending() const { return pending_.has_value(); }
    const std::optional<SidebarSectionsCacheKey> &latestKey() const { return latestKey_; }

private:
    void start(SidebarFacetBuildJob job);
    void finish(const SidebarFacetBuildJob &job, std::vector<SidebarFacetSection> sections);

    // Apart from the shared pool, since a build lowers the priority of the thread it runs on; the
    // destructor waits for this gate's build alone.
    QThreadPool ownPool_;
    QThreadPool *pool_;
    bool running_ = false;
    std::optional<SidebarFacetBuildJob> pending_;
    std::optional<SidebarSectionsCacheKey> latestKey_;
};

// What the sidebar draws while its sections are built.
enum class SidebarSectionsDisplayState {
    fresh,       // the sections of the current key
    sameCatalog, // the last sections of the same catalog session, until the new ones arrive
    preparing,   // no sections and the placeholder "Preparing counts…"
    empty,       // no items: neither sections nor placeholder
};

// The sections a sidebar keeps between builds.
struct SidebarSectionsState {
    std::vector<SidebarFacetSection> cachedSections;
    std::optional<SidebarSectionsCacheKey> cachedSectionsKey;
    std::optional<Uuid> cachedSectionsSessionID;
    std::optional<SidebarSectionsCacheKey> requestedSectionsKey;

    // Stores the key, the session of the request's moment and the sections.
    void apply(const SidebarSectionsCacheKey &key, const std::optional<Uuid> &sessionID,
               std::vector<SidebarFacetSection> sections);
    SidebarSectionsDisplayState displayState(const SidebarSectionsCacheKey &currentKey) const;
    // The folder paths of the folder section's rows in row order, which the folder tree is made of.
    QStringList folderPaths() const;
};

struct SidebarFolderCountKey {
    std::unordered_set<Uuid> selectedItemIDs;
    std::int64_t sidebarRevision = 0;
    std::int64_t itemCount = 0;
    QStringList catalogFolderPaths;
    bool includesSubfolders = true;

    friend bool operator==(const SidebarFolderCountKey &, const SidebarFolderCountKey &) = default;
};

// "/" and every folder on the way down to the folder, the folder last: the folders that count an
// item of it when subfolders are included.
QStringList folderAndAncestors(const QString &folder);

// The number of selected items in each folder, counted from the folders of the selected items
// (one entry per exact folder text). With subfolders every ancestor up to "/" receives the count
// too; without, a folder counts in the registered folder of its key, and only where the catalog
// registers no folders at all in its own text.
std::unordered_map<QString, std::int64_t>
folderCounts(const std::unordered_map<QString, std::int64_t> &selectedFolderPaths,
             const QStringList &catalogFolderPaths, bool includesSubfolders);

// One entry: the counts are made again only for another selection, revision, item count,
// folder list or subfolder choice. The folder of every item is read once per sidebar revision and
// item count, so a new selection looks up only the selected items.
class SidebarFolderCountCache {
public:
    const std::unordered_map<QString, std::int64_t> &value(const SidebarFolderCountKey &key,
                                                           const std::vector<BrowserItem> &items);
    // How many times the counts were made, and how many times the items were walked for their folders.
    std::int64_t computeCount() const { return computeCount_; }
    std::int64_t indexCount() const { return indexCount_; }
    // Whether any item of the last walk lies in the folder or below it.
    bool folderHoldsItems(const QString &folderPath) const;
    // Forgets everything, for another catalog whose revision and count may happen to match.
    void reset();

private:
    std::optional<SidebarFolderCountKey> key_;
    std::unordered_map<QString, std::int64_t> value_;
    std::int64_t computeCount_ = 0;
    // The sidebar revision and item count of the last walk of the items.
    std::optional<std::pair<std::int64_t, std::int64_t>> indexKey_;
    // Each item's folder by number, and the folders' texts; from one walk of the items.
    std::unordered_map<Uuid, std::uint32_t> folderOfItem_;
    std::vector<QString> folders_;
    // By folder number, the numbers of the folders that count its items when subfolders are
    // included: made when a selection first reaches the folder.
    std::vector<std::vector<std::uint32_t>> chains_;
    std::vector<QString> chainPaths_;
    std::unordered_map<QString, std::uint32_t> chainPathIDs_;
    std::int64_t indexCount_ = 0;
};

} // namespace pondlark
