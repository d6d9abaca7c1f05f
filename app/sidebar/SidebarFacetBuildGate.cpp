// The one build at a time of a sidebar's sections, and what the sidebar shows meanwhile.
#include "sidebar/SidebarFacetBuildGate.h"

#include "database/ParallelFor.h"
#include "database/ReleaseFreedMemory.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/Elapsed.h"
#include "platform/MainThread.h"
#include "platform/ThreadPriority.h"
#include "platform/UtilityPriority.h"
#include "sidebar/SidebarFacetSections.h"

#include <QPointer>

namespace pondlark {

// Builds sidebar sections on a worker thread, hands them back to the main thread, and answers from
// cached results in the meantime. A submitted job goes through start, run on the pool, and finish
// on the main thread, which applies the result if it is still wanted and then starts the waiting
// job. The section state tells how far the cached sections fit the current key. Folder counts for
// a selection are made separately, from an index of the items' folders that outlives changes of
// selection.
std::vector<SidebarFacetSection> SidebarFacetBuildJob::run() const
{
    const auto started = std::chrono::steady_clock::now();
    SidebarFacetSections input;
    input.catalogSetPaths = catalogSetPaths;
    input.catalogFolderPaths = catalogFolderPaths;
    input.includesItemsInSubfolders = includesItemsInSubfolders;
    input.buildsInParallel = buildsInParallel;
    if (items) {
        const std::size_t count = items->size();
        // Sized before the loop because each call writes its own slot by index; parallel workers
        // thus share no element and need no lock, and the items keep their order.
        input.items.resize(count);
        const auto summarise = [&](std::size_t index) {
            const BrowserItem &item = (*items)[index];
            // Stays null for an item without an observation. Otherwise it points into the shared
            // map, which the job keeps alive during the run.
            const SmartOriginalObservation *observation = nullptr;
            if (observations) {
                if (const auto found = observations->find(item.id); found != observations->end())
                    observation = &found->second;
            }
            input.items[index] = SidebarFacetItem::from(item, observation);
        };
        if (buildsInParallel) {
            parallelFor(count, workerCountOrDefault(0), summarise);
        } else {
            for (std::size_t index = 0; index < count; ++index)
                summarise(index);
        }
    }
    std::vector<SidebarFacetSection> sections = input.build();
    appendIndexingLog(QStringLiteral("SIDEBAR-FACETS ms=%1 items=%2 offMain=true")
                          .arg(millisecondsSince(started), 0, 'f', 0)
                          .arg(static_cast<qlonglong>(input.items.size())));
    return sections;
}

// The gate's own pool is set up even when another is given, but then gets no work.
SidebarFacetBuildGate::SidebarFacetBuildGate(QThreadPool *pool, QObject *parent)
    : QObject(parent), pool_(pool ? pool : &ownPool_)
{
    // One build runs at a time per sidebar, so one thread serves; it lives as long as the gate.
    ownPool_.setMaxThreadCount(1);
    ownPool_.setObjectName(QStringLiteral("SidebarFacetBuild"));
}

SidebarFacetBuildGate::~SidebarFacetBuildGate()
{
    ownPool_.waitForDone();
}

void SidebarFacetBuildGate::submit(SidebarFacetBuildJob job)
{
    // Recorded even when the job has to wait, which at once makes the running build's result
    // outdated if its key differs.
    latestKey_ = job.key;
    if (running_) {
        pending_ = std::move(job);
        return;
    }
    start(std::move(job));
}

void SidebarFacetBuildGate::start(SidebarFacetBuildJob job)
{
    running_ = true;
    // The job moves into the worker and on to the main thread with its sections, so its key and
    // apply callback are at hand in finish. The gate is held by a QPointer, which turns null when
    // the gate is destroyed.
    startOnPool(*pool_, [gate = QPointer<SidebarFacetBuildGate>(this), job = std::move(job)]() mutable {
        ThreadPriority::lowerCurrentThread(QThread::LowPriority);
        std::vector<SidebarFacetSection> sections = job.run();
        // A build over a large catalog frees tens of megabytes of small summaries in this
        // thread's heap.
        releaseFreedMemoryAfterBackgroundWork();
        postToMainThread(gate,
                         [job = std::move(job), sections = std::move(sections)](
                             SidebarFacetBuildGate &self) mutable { self.finish(job, std::move(sections)); });
    });
}

// With A running, submitting B and then C leaves only C waiting. When A ends, its key no longer
// equals the latest, so its sections are dropped and C starts.
void SidebarFacetBuildGate::finish(const SidebarFacetBuildJob &job, std::vector<SidebarFacetSection> sections)
{
    if (latestKey_ && job.key == *latestKey_ && job.apply)
        job.apply(std::move(sections));
    // Cleared after apply, so a job submitted from inside the callback becomes the waiting one and
    // is started just below, not alongside another build.
    running_ = false;
    if (pending_) {
        SidebarFacetBuildJob next = std::move(*pending_);
        pending_.reset();
        start(std::move(next));
    }
}

void SidebarSectionsState::apply(const SidebarSectionsCacheKey &key, const std::optional<Uuid> &sessionID,
                                 std::vector<SidebarFacetSection> sections)
{
    cachedSectionsKey = key;
    cachedSectionsSessionID = sessionID;
    cachedSections = std::move(sections);
}

// An exact key match wins, even with no items. The session test needs a cached session, so two
// absent sessions don't pass for the same catalog.
SidebarSectionsDisplayState
SidebarSectionsState::displayState(const SidebarSectionsCacheKey &currentKey) const
{
    if (cachedSectionsKey && *cachedSectionsKey == currentKey)
        return SidebarSectionsDisplayState::fresh;
    if (cachedSectionsSessionID && cachedSectionsSessionID == currentKey.catalogSessionID)
        return SidebarSectionsDisplayState::sameCatalog;
    return currentKey.itemCount > 0 ? SidebarSectionsDisplayState::preparing
                                    : SidebarSectionsDisplayState::empty;
}

QStringList SidebarSectionsState::folderPaths() const
{
    QStringList paths;
    for (const SidebarFacetSection &section : cachedSections) {
        if (section.id != SidebarFacetSectionID::folders)
            continue;
        for (const SidebarFacetRow &row : section.rows)
            paths.push_back(row.facet.text());
    }
    return paths;
}

// For "/photos/2024" the growing prefixes are "/", "/photos" and "/photos/2024".
QStringList folderAndAncestors(const QString &folder)
{
    const QStringList components = folderPathComponents(folder);
    QStringList paths;
    paths.reserve(components.size());
    for (qsizetype k = 1; k <= components.size(); ++k)
        paths.push_back(pathOfFolderComponents(components, k));
    return paths;
}

// With subfolders, 2 items selected in "/a/b" and 1 in "/a" give "/" 3, "/a" 3 and "/a/b" 2, and
// the registered folders play no part.
std::unordered_map<QString, std::int64_t>
folderCounts(const std::unordered_map<QString, std::int64_t> &selectedFolderPaths,
             const QStringList &catalogFolderPaths, bool includesSubfolders)
{
    std::unordered_map<QString, std::int64_t> counts;
    if (includesSubfolders) {
        for (const auto &[folder, count] : selectedFolderPaths) {
            for (const QString &path : folderAndAncestors(folder))
                counts[path] += count;
        }
        return counts;
    }
    std::unordered_map<QString, QString> registeredByKey;
    // The first registered path of a key is kept, so folder texts that differ but share a key add
    // up under that one spelling.
    for (const QString &path : catalogFolderPaths)
        registeredByKey.try_emplace(folderKey(path), path);
    for (const auto &[folder, count] : selectedFolderPaths) {
        // Where the catalog does register folders, a selected folder matching none of them is left
        // out of the counts.
        if (const auto found = registeredByKey.find(folderKey(folder)); found != registeredByKey.end())
            counts[found->second] += count;
        else if (catalogFolderPaths.isEmpty())
            counts[folder] += count;
    }
    return counts;
}

// The items must be those the key's revision and item count describe, since a changed list under
// the same two numbers is not walked again. The returned reference is to the cache's own map,
// whose contents change at the next computation.
const std::unordered_map<QString, std::int64_t> &
SidebarFolderCountCache::value(const SidebarFolderCountKey &key, const std::vector<BrowserItem> &items)
{
    if (key_ && *key_ == key)
        return value_;
    ++computeCount_;
    const std::pair<std::int64_t, std::int64_t> indexKey{key.sidebarRevision, key.itemCount};
    // The selection, folder list and subfolder choice aren't part of this key, so changing them
    // reuses the index. The chains are cleared with it because they are stored by folder number,
    // and a new walk numbers the folders anew.
    if (!indexKey_ || *indexKey_ != indexKey) {
        ++indexCount_;
        folderOfItem_.clear();
        folders_.clear();
        chains_.clear();
        chainPaths_.clear();
        chainPathIDs_.clear();
        folderOfItem_.reserve(items.size());
        std::unordered_map<QString, std::uint32_t> folderIDs;
        for (const BrowserItem &item : items) {
            // Items without a file URL get no folder number and so add nothing when selected.
            if (!item.fileURL)
                continue;
            const auto [found, added] =
                folderIDs.try_emplace(folderPathOfFile(item.fileURL), static_cast<std::uint32_t>(folders_.size()));
            if (added)
                folders_.push_back(found->first);
            folderOfItem_.try_emplace(item.id, found->second);
        }
        chains_.resize(folders_.size());
        indexKey_ = indexKey;
    }
    // Counting goes by folder number; texts are looked at once per folder, not once per item.
    std::vector<std::int64_t> perFolder(folders_.size(), 0);
    for (const Uuid &id : key.selectedItemIDs) {
        if (const auto found = folderOfItem_.find(id); found != folderOfItem_.end())
            ++perFolder[found->second];
    }
    value_.clear();
    if (!key.includesSubfolders) {
        std::unordered_map<QString, std::int64_t> selectedFolders;
        for (std::size_t folder = 0; folder < perFolder.size(); ++folder) {
            if (perFolder[folder] > 0)
                selectedFolders.emplace(folders_[folder], perFolder[folder]);
        }
        value_ = folderCounts(selectedFolders, key.catalogFolderPaths, false);
    } else {
        // Indexed by path number, which is separate from the folder number: "/" may be a path in
        // many chains without being a folder that holds items itself.
        std::vector<std::int64_t> perPath(chainPaths_.size(), 0);
        for (std::size_t folder = 0; folder < perFolder.size(); ++folder) {
            if (perFolder[folder] == 0)
                continue;
            std::vector<std::uint32_t> &chain = chains_[folder];
            // A folder's chain up to "/" is made once per walk of the items.
            if (chain.empty()) {
                for (const QString &path : folderAndAncestors(folders_[folder])) {
                    const auto [found, added] =
                        chainPathIDs_.try_emplace(path, static_cast<std::uint32_t>(chainPaths_.size()));
                    if (added)
                        chainPaths_.push_back(path);
                    chain.push_back(found->second);
                }
                // A new chain may have added paths, so the counters grow before the loop below
                // indexes them.
                perPath.resize(chainPaths_.size(), 0);
            }
            for (const std::uint32_t path : chain)
                perPath[path] += perFolder[folder];
        }
        for (std::size_t path = 0; path < perPath.size(); ++path) {
            // Paths known from earlier selections stay numbered but may count zero now; they are
            // left out of the result.
            if (perPath[path] > 0)
                value_.emplace(chainPaths_[path], perPath[path]);
        }
    }
    key_ = key;
    return value_;
}

// The closing slash keeps "/photos2" from counting as below "/photos", and "/" gets no second one,
// as "//" would match no ordinary path. Texts are compared exactly, not by folder key; before the
// first walk the answer is false.
bool SidebarFolderCountCache::folderHoldsItems(const QString &folderPath) const
{
    const QString prefix = folderPath.endsWith(QLatin1Char('/')) ? folderPath : folderPath + QLatin1Char('/');
    for (const QString &folder : folders_) {
        if (folder == folderPath || folder.startsWith(prefix))
            return true;
    }
    return false;
}

// Both counters return to zero as well.
void SidebarFolderCountCache::reset()
{
    *this = SidebarFolderCountCache();
}

} // namespace pondlark
