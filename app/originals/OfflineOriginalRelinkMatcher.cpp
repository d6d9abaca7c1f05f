// The relink matcher's rules, cheapest certain answer first.
#include "originals/OfflineOriginalRelinkMatcher.h"

#include "database/ParallelFor.h"
#include "items/FolderPaths.h"
#include "originals/AdaptiveRelinkLearning.h"
#include "originals/OriginalLocations.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <iterator>

namespace pondlark {

namespace {

// For the rules that name exactly one file: it becomes the sole candidate with full similarity and
// is preselected. The folder count stays 0 except for the suffix rule, which passes the number of
// folder names that agreed.
RelinkMatch singleTargetMatch(const RelinkCatalogEntry &entry, RelinkMatchConfidence confidence, const QUrl &target,
                              int matchedFolders = 0)
{
    RelinkMatch match;
    match.entry = entry;
    match.confidence = confidence;
    match.candidates = {RelinkCandidate{target, 1.0, std::nullopt}};
    match.preselected = target;
    match.matchedFolderComponents = matchedFolders;
    return match;
}

QString trimmedOfSpacesAndTabs(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && (text[first] == u' ' || text[first] == u'\t'))
        ++first;
    while (last > first && (text[last - 1] == u' ' || text[last - 1] == u'\t'))
        --last;
    return text.sliced(first, last - first);
}

QStringList recordedFolders(const RelinkCatalogEntry &entry)
{
    // The last component is the file name and is dropped. A path of the parts 2019, Rome and a.jpg
    // leaves 2019 and Rome; a bare file name leaves an empty list.
    QStringList folders = relinkPathComponents(entry.recordedPath);
    if (!folders.isEmpty())
        folders.removeLast();
    return folders;
}

} // namespace

// What the rules ask of one entry, worked out once: its lookup names with their index keys, its
// recorded folders, and the files the index holds under each name.
struct OfflineOriginalRelinkMatcher::EntryFacts {
    // names and named run in parallel: named[n] holds the files found under names[n], and
    // folderSuffixTarget() indexes both with one number. The pointers lead into the index, which
    // must outlive these facts.
    QStringList names;
    std::vector<const std::vector<RelinkFileTreeIndex::FileIndex> *> named;

    EntryFacts(const RelinkCatalogEntry &entry, const RelinkFileTreeIndex &index) : entry_(entry)
    {
        RelinkCatalogEntry::LookupNames lookup = entry.lookupFilenamesLowered();
        names = std::move(lookup.names);
        named.reserve(std::size_t(names.size()));
        for (qsizetype at = 0; at < names.size(); ++at) {
            // An ASCII name's lower case is its key already.
            const QString &lowered = lookup.lowered[at];
            const bool ascii = std::all_of(lowered.cbegin(), lowered.cend(), [](QChar c) { return c.unicode() < 0x80; });
            named.push_back(&index.filesWithBasenameKey(ascii ? lowered : RelinkFileTreeIndex::key(names[at])));
        }
    }
    // Split only for the rules that ask.
    const QStringList &folders() const
    {
        if (!folders_)
            folders_ = recordedFolders(entry_);
        return *folders_;
    }

private:
    // Kept by reference, so the facts may not outlive the entry they were made from.
    const RelinkCatalogEntry &entry_;
    mutable std::optional<QStringList> folders_;
};

// Tries the rules in a fixed order and returns at the first that answers: recorded path, mounted
// volume, learned suggestion, folder suffix, same name, truncated name. The confidence tells which
// rule it was. An entry no rule answers is returned as unmatched with no candidates.
RelinkMatch OfflineOriginalRelinkMatcher::match(const RelinkCatalogEntry &entry) const
{
    // Asked before the facts are built, so an entry whose file is still in its place costs no
    // index lookup.
    if (const std::optional<QUrl> target = recordedPathTarget(entry))
        return singleTargetMatch(entry, RelinkMatchConfidence::recordedPath, *target);
    const EntryFacts facts(entry, *index_);
    if (const std::optional<QUrl> target = mountedVolumeTarget(entry, facts.names))
        return singleTargetMatch(entry, RelinkMatchConfidence::volumeMount, *target);
    if (learning_) {
        if (std::optional<RelinkMatch> suggestion = learning_->suggestion(entry, *this))
            return std::move(*suggestion);
    }
    if (const auto target = folderSuffixTarget(facts))
        return singleTargetMatch(entry, RelinkMatchConfidence::suffix, target->first, target->second);

    RelinkMatch match;
    match.entry = entry;
    if (const auto files = filenameFiles(facts); !files.empty()) {
        match.confidence = RelinkMatchConfidence::basename;
        match.candidates = rankedFiles(files, facts.folders());
        // All files of the same name are listed, but one is preselected only if its folders fit
        // better than those of the next.
        match.preselected = filenamePreselection(match.candidates);
        return match;
    }
    if (const auto parts = truncatedFilenameParts(entry.recordedFilename())) {
        const QStringList extensions = equivalentExtensions(parts->second);
        const auto files =
            index_->filesWithBasenamePrefix(parts->first, QSet<QString>(extensions.cbegin(), extensions.cend()));
        if (!files.empty()) {
            match.confidence = RelinkMatchConfidence::truncatedPrefix;
            match.candidates = rankedFiles(files, facts.folders());
            // A shared beginning of the name is weak evidence, so folder similarity only orders
            // the candidates here. With two or more, none is preselected, even if the first ranks
            // clearly higher.
            if (match.candidates.size() == 1)
                match.preselected = match.candidates.front().url;
            return match;
        }
    }
    match.confidence = RelinkMatchConfidence::unmatched;
    return match;
}

std::optional<QUrl> OfflineOriginalRelinkMatcher::recordedPathTarget(const RelinkCatalogEntry &entry) const
{
    // The paths are tried in their stored order and the first readable regular file wins; relative
    // ones are passed over because they name no place by themselves.
    for (const QString &path : entry.recordedAbsolutePaths) {
        if (!path.startsWith(u'/'))
            continue;
        // Most recorded paths are gone: a URL is made only for the one found.
        const QString standardized = standardizedPath(path);
        if (OriginalLocations::isReadableRegularPath(standardized))
            return QUrl::fromLocalFile(standardized);
    }
    return std::nullopt;
}

std::optional<QUrl> OfflineOriginalRelinkMatcher::mountedVolumeTarget(const RelinkCatalogEntry &entry) const
{
    return mountedVolumeTarget(entry, entry.lookupFilenames());
}

std::optional<QUrl> OfflineOriginalRelinkMatcher::mountedVolumeTarget(const RelinkCatalogEntry &entry,
                                                                      const QStringList &names) const
{
    // The rule joins the recorded path to the mount point, so it only suits a path that is
    // relative and comes with a volume name.
    if (!entry.volumeName || entry.recordedPath.startsWith(u'/'))
        return std::nullopt;
    const QString volumeName = trimmedOfSpacesAndTabs(*entry.volumeName).toLower();
    if (volumeName.isEmpty())
        return std::nullopt;
    const auto volume = std::find_if(volumes_.cbegin(), volumes_.cend(),
                                     [&](const MountedVolume &mounted) { return mounted.name.toLower() == volumeName; });
    if (volume == volumes_.cend())
        return std::nullopt;
    const QString folderPart = recordedFolders(entry).join(u'/');
    // With a volume mounted at /media/archive, the folders 2019 and Rome and the name a.jpg, the
    // path tested is /media/archive/2019/Rome/a.jpg. The folders stay fixed while the lookup names
    // are tried in order.
    for (const QString &name : names) {
        const QString relative = folderPart.isEmpty() ? name : folderPart + u'/' + name;
        const QUrl url = QUrl::fromLocalFile(standardizedPath(volume->mountPath + u'/' + relative));
        if (OriginalLocations::isReadableRegularFile(url))
            return url;
    }
    return std::nullopt;
}

std::optional<std::pair<QUrl, int>> OfflineOriginalRelinkMatcher::folderSuffixTarget(const RelinkCatalogEntry &entry) const
{
    return folderSuffixTarget(EntryFacts(entry, *index_));
}

std::optional<std::pair<QUrl, int>> OfflineOriginalRelinkMatcher::folderSuffixTarget(const EntryFacts &facts) const
{
    // Leaves before the recorded folders are split when the index holds no file under any of the
    // names.
    if (std::all_of(facts.named.cbegin(), facts.named.cend(), [](const auto *files) { return files->empty(); }))
        return std::nullopt;
    const QStringList &folders = facts.folders();
    const auto folderCount = std::size_t(folders.size());
    if (folderCount == 0)
        return std::nullopt;
    // A suffix from position d can only be the folder of a file with (folders - d) folder names,
    // so the suffixes tried are those of the files found under the lookup names, longest first;
    // no key is made for a suffix no such file could have.
    std::vector<std::size_t> starts;
    for (const auto *files : facts.named) {
        for (const RelinkFileTreeIndex::FileIndex file : *files) {
            const auto depth = std::size_t(index_->folderComponents(file).size());
            // With the four recorded folders A, B, C, D, a file two folders deep gives start 2 and
            // so the suffix C/D. Files at the root, or deeper than the recorded path, cannot match
            // and add no start.
            if (depth >= 1 && depth <= folderCount)
                starts.push_back(folderCount - depth);
        }
    }
    // Ascending starts mean the longest suffix comes first, so the match with the most folders
    // wins. Many files share a depth, and the duplicates are dropped so that no suffix is tried
    // twice.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (const std::size_t d : starts) {
        const QString suffix = folders.sliced(qsizetype(d)).join(u'/');
        const QString suffixKey = RelinkFileTreeIndex::key(suffix);
        for (qsizetype n = 0; n < facts.names.size(); ++n) {
            // Layout matches are applied in bulk, so a hit must be the very path recorded; a file
            // that only equals it ignoring case goes to review through the same-name rule.
            std::optional<RelinkFileTreeIndex::FileIndex> exact;
            int exactCount = 0;
            QString wanted;
            for (const RelinkFileTreeIndex::FileIndex file : *facts.named[std::size_t(n)]) {
                if (index_->folderKey(file) != suffixKey)
                    continue;
                // Built at the first file whose folder key fits, since most names never get that
                // far. Both sides are brought to NFC, so an accented letter stored composed or
                // decomposed compares equal while case still counts.
                if (wanted.isEmpty())
                    wanted = (suffix + u'/' + facts.names[n]).normalized(QString::NormalizationForm_C);
                if (index_->relativePath(file).normalized(QString::NormalizationForm_C) == wanted) {
                    exact = file;
                    ++exactCount;
                }
            }
            // Two files can have paths that become equal in NFC; then neither is chosen and the
            // search goes on with the next name or a shorter suffix. The number returned is the
            // length of the suffix: 4 folders and start 2 give 2.
            if (exactCount == 1)
                return std::pair{index_->url(*exact), static_cast<int>(folderCount - d)};
        }
    }
    return std::nullopt;
}

std::vector<QUrl> OfflineOriginalRelinkMatcher::filenameCandidates(const RelinkCatalogEntry &entry) const
{
    std::vector<QUrl> urls;
    for (const RelinkFileTreeIndex::FileIndex file : filenameFiles(EntryFacts(entry, *index_)))
        urls.push_back(index_->url(file));
    return urls;
}

std::vector<RelinkFileTreeIndex::FileIndex> OfflineOriginalRelinkMatcher::filenameFiles(const EntryFacts &facts) const
{
    std::vector<RelinkFileTreeIndex::FileIndex> files;
    for (const auto *named : facts.named) {
        for (const RelinkFileTreeIndex::FileIndex file : *named) {
            // One file can be listed under several lookup names; it is kept once, at its first
            // place.
            if (std::find(files.cbegin(), files.cend(), file) == files.cend())
                files.push_back(file);
        }
    }
    return files;
}

std::vector<RelinkCandidate> OfflineOriginalRelinkMatcher::rankedFiles(const std::vector<RelinkFileTreeIndex::FileIndex> &files,
                                                                       const QStringList &folders) const
{
    // The review order of sortRelinkCandidates, from what the index made once per folder and per
    // file: folder names ready to compare, and each file's place in path order.
    RelinkRecordedFolders recorded(folders);
    struct Ranked {
        double similarity;
        RelinkFileTreeIndex::FileIndex file;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(files.size());
    for (const RelinkFileTreeIndex::FileIndex file : files)
        ranked.push_back({recorded.similarity(index_->folderNames(file)), file});
    // The higher similarity comes first, and files with equal similarity follow the index's path
    // order, so filenamePreselection() can judge by the first two alone.
    std::stable_sort(ranked.begin(), ranked.end(), [this](const Ranked &a, const Ranked &b) {
        if (a.similarity != b.similarity)
            return a.similarity > b.similarity;
        return index_->naturalRank(a.file) < index_->naturalRank(b.file);
    });
    std::vector<RelinkCandidate> candidates;
    candidates.reserve(ranked.size());
    for (const Ranked &entry : ranked)
        candidates.push_back({index_->url(entry.file), entry.similarity, std::nullopt});
    return candidates;
}

// The counterpart of rankedFiles() for callers that hold URLs instead of index entries: the
// folders are worked out from each URL and the order comes from the shared sort.
std::vector<RelinkCandidate> OfflineOriginalRelinkMatcher::rankedCandidates(const std::vector<QUrl> &urls,
                                                                            const RelinkCatalogEntry &entry) const
{
    const QStringList folders = recordedFolders(entry);
    std::vector<RelinkCandidate> candidates;
    candidates.reserve(urls.size());
    for (const QUrl &url : urls)
        candidates.push_back({url, relinkFolderSimilarity(folders, index_->relativeFolderComponents(url)), std::nullopt});
    sortRelinkCandidates(candidates);
    return candidates;
}

std::optional<QUrl> OfflineOriginalRelinkMatcher::filenamePreselection(const std::vector<RelinkCandidate> &ranked)
{
    if (ranked.empty())
        return std::nullopt;
    // Expects the best candidate first. Similarities of 0.75 and 0.5 select the first; 0.5 and 0.5
    // are a tie, and the choice is left open.
    if (ranked.size() == 1 || ranked[0].folderSimilarity > ranked[1].folderSimilarity)
        return ranked[0].url;
    return std::nullopt;
}

// Recognises a shortened name of the form stem, #, four to six hex digits, dot, extension.
// "Holida#1A2B.JPG" gives "Holida" and "jpg": the extension is lowered, the stem keeps its case.
std::optional<std::pair<QString, QString>> truncatedFilenameParts(const QString &filename)
{
    if (filename.size() >= 32)
        return std::nullopt;
    // The last # and the last dot count, so a stem may itself contain a #: "a#b#12ab.jpg" gives
    // the stem "a#b".
    const qsizetype hash = filename.lastIndexOf(u'#');
    const qsizetype dot = filename.lastIndexOf(u'.');
    if (hash < 0 || dot < 0 || hash > dot)
        return std::nullopt;
    const qsizetype digits = dot - hash - 1;
    if (digits < 4 || digits > 6)
        return std::nullopt;
    for (qsizetype at = hash + 1; at < dot; ++at) {
        const char16_t c = filename[at].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return std::nullopt;
    }
    const QString stem = filename.first(hash);
    const QString extension = filename.sliced(dot + 1).toLower();
    // An empty stem would be a prefix of every file name, so "#1A2B.jpg" is refused.
    if (stem.isEmpty() || extension.isEmpty())
        return std::nullopt;
    return std::pair{stem, extension};
}

namespace {
std::atomic<bool> matchesOnAllCores{true};
}

void RelinkPlan::setMatchesOnAllCores(bool on)
{
    // Relaxed order is enough because the flag guards no other data. matchEntries() reads it once
    // at its start, so a change does not affect a call already under way.
    matchesOnAllCores.store(on, std::memory_order_relaxed);
}

std::vector<RelinkMatch> RelinkPlan::matchEntries(const std::vector<RelinkCatalogEntry> &entries,
                                                  const OfflineOriginalRelinkMatcher &matcher,
                                                  const RelinkProgress &progress, const RelinkCancellation &isCancelled)
{
    // Entries are matched independently, a run of them per job on all cores. Only the calling
    // thread asks for a cancellation (before every entry, as it hands the entries out) and reports
    // progress, so the callbacks see one thread and a cancellation keeps exactly the entries before it.
    constexpr std::size_t perJob = 250;
    using Run = std::pair<std::size_t, std::size_t>;
    std::atomic<std::size_t> done = 0;
    std::size_t reported = 0;
    const auto report = [&](std::size_t count) {
        // Reports only full steps and remembers the last one: a count of 600 after nothing
        // reported gives 250 and 500, and the remaining 100 wait until 750 is reached.
        for (; progress && reported + perJob <= count; reported += perJob)
            progress(static_cast<int>(reported + perJob));
    };
    std::size_t handedOut = 0;
    bool cancelled = false;
    // Rounded up, so 501 entries make 3 jobs; there are never more workers than jobs.
    const std::size_t jobs = (entries.size() + perJob - 1) / perJob;
    const unsigned cores = matchesOnAllCores.load(std::memory_order_relaxed) ? physicalCoreCount() : 1U;
    const auto workers = static_cast<unsigned>(std::min<std::size_t>(cores, jobs));
    std::vector<std::vector<RelinkMatch>> runs = parallelTransform(
        workers,
        [&]() -> std::optional<Run> {
            report(done.load());
            const std::size_t begin = handedOut;
            const std::size_t end = std::min(entries.size(), begin + perJob);
            while (!cancelled && handedOut < end) {
                if (isCancelled && isCancelled())
                    cancelled = true;
                else
                    ++handedOut;
            }
            // A cancellation inside a run hands out the shortened run: stopped after 300 entries,
            // the second run is 250 to 300. The next call finds nothing new to hand out and ends
            // the work.
            return handedOut > begin ? std::optional<Run>(Run{begin, handedOut}) : std::nullopt;
        },
        [&](Run run) {
            std::vector<RelinkMatch> matches;
            matches.reserve(run.second - run.first);
            for (std::size_t at = run.first; at < run.second; ++at)
                matches.push_back(matcher.match(entries[at]));
            // Added once per finished run, from whichever thread matched it, hence the atomic. The
            // calling thread turns it into progress when it hands out the next run.
            done += matches.size();
            return matches;
        });
    std::vector<RelinkMatch> matches;
    matches.reserve(handedOut);
    for (std::vector<RelinkMatch> &run : runs)
        std::move(run.begin(), run.end(), std::back_inserter(matches));
    // Runs that finished after the last hand-out have not been reported yet; this catches up on
    // their steps.
    report(matches.size());
    return matches;
}

} // namespace pondlark
