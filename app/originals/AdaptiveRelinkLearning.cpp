// Learning folder moves from confirmed relinks, proposing from them, and forgetting them.
#include "originals/AdaptiveRelinkLearning.h"

#include "items/BrowserText.h"
#include "items/FolderPaths.h"
#include "originals/OfflineOriginalRelinkMatcher.h"
#include "originals/OriginalLocations.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <set>

namespace pondlark {

namespace {

// Folders are compared here name by name and never resolved, so a path with "." or ".." could name
// a folder other than the one its components spell. Both learning and suggesting refuse such
// recorded paths.
bool hasDotComponent(const QStringList &components)
{
    return components.contains(QStringLiteral(".")) || components.contains(QStringLiteral(".."));
}

// The number of leading components that name a volume (the volumes folder and the volume's own
// name): "Volumes" of recorded paths, and the mount folders of this system.
qsizetype volumeTopLength(const QStringList &components)
{
    // The result may exceed the number of components given: "/Volumes" alone still answers 2. For
    // "/run/media/ann/Disk" it is 4, for "/media/ann/Disk" 3, for "/mnt/Disk" 2. Zero means no
    // known volume folder, and the names are matched with their case.
    if (components.isEmpty())
        return 0;
    if (components[0] == u"Volumes")
        return 2;
    if (components[0] == u"run" && components.size() > 1 && components[1] == u"media")
        return 4;
    if (components[0] == u"media")
        return 3;
    if (components[0] == u"mnt")
        return 2;
    return 0;
}

// No move is inferred for a folder that is a volume or lies directly inside one.
bool isVolumeGuarded(const QStringList &components)
{
    // The climb in confirm() tests a folder before taking off its last name.
    // "/Volumes/Disk/Photos" has 3 components and 3 <= 2 + 1, so the climb can reach that folder
    // but stops there and never goes on to pair whole volumes.
    const qsizetype top = volumeTopLength(components);
    return top > 0 && components.size() <= top + 1;
}

QString joinedKey(const QStringList &normalized)
{
    return normalized.join(u'/');
}

QString suggestedFolderLine(const QStringList &folder)
{
    return QStringLiteral("Suggested folder: /") + folder.join(u'/');
}

} // namespace

QString adaptiveRelinkSharedTargetLine()
{
    return QStringLiteral("Target is shared by catalog records — review each record; no automatic collapse.");
}

// An absent volume name and an empty one hash the same text, so the extra constant tells them
// apart. Multiplying by 31 at each step makes the order of the components count.
std::size_t AdaptiveRelinkPlanner::KeyHash::operator()(const Key &key) const
{
    std::size_t seed = qHash(key.volume.value_or(QString())) ^ (key.volume ? 0x9e3779b9u : 0u);
    seed ^= key.absolute ? 0x85ebca6bu : 0u;
    for (const QString &component : key.components)
        seed = seed * 31 + qHash(component);
    return seed;
}

// Gives one output per input, in the same order; suggestion() relies on this when it cuts the
// normalized and the original folder at the same index. Composing first makes an accented letter
// equal whether it was stored as one character or as a letter and a combining mark.
QStringList AdaptiveRelinkPlanner::normalizedComponents(const QStringList &components)
{
    QStringList normalized;
    normalized.reserve(components.size());
    for (const QString &component : components)
        normalized.push_back(lowercasedText(component.normalized(QString::NormalizationForm_C)));
    return normalized;
}

// Learns from one confirmed file that its old folder became its new one, then climbs both paths
// while their last names agree. From "/Photos/2019/Trip/a.jpg" now at "/Archive/2019/Trip/a.jpg"
// it learns Photos/2019/Trip to Archive/2019/Trip, then Photos/2019 to Archive/2019, then Photos
// to Archive, if the limit on moves allows.
void AdaptiveRelinkPlanner::confirm(const RelinkCatalogEntry &entry, const QUrl &target)
{
    if (!target.isLocalFile())
        return;
    const QStringList recorded = relinkPathComponents(entry.recordedPath);
    if (recorded.size() < 2 || hasDotComponent(recorded))
        return;
    // The first confirmation of an entry stands: a later one with the same id changes nothing, and
    // neither does a new entry once the limit is reached.
    if (confirmations.contains(entry.id) || confirmations.size() >= maximumConfirmations)
        return;
    const QUrl standardized = QUrl::fromLocalFile(standardizedPath(target));
    // Stored before any move is derived, so a target directly under the root counts as confirmed
    // although its empty folder yields no mapping.
    confirmations.insert_or_assign(entry.id, Confirmation{entry, standardized});

    QStringList oldFolder = recorded.first(recorded.size() - 1);
    QStringList newFolder = relinkPathComponents(standardizedPath(target));
    if (!newFolder.isEmpty())
        newFolder.removeLast();
    const bool absolute = entry.recordedPath.startsWith(u'/');
    int moves = 0;
    while (!newFolder.isEmpty()) {
        // The key is normalized for lookup, while the mapping keeps the folders' own spelling for
        // display. Only the first pair, the file's actual folder, is marked direct; the later ones
        // are inferred.
        mappings[Key{entry.volumeName, absolute, normalizedComponents(oldFolder)}].push_back(
            Mapping{entry.id, oldFolder, newFolder, moves == 0});
        ++moves;
        if (oldFolder.size() < 2 || newFolder.size() < 2)
            break;
        // Different last names mean the rename happened at this level, so nothing can be concluded
        // about the folders above.
        if (normalizedComponents({oldFolder.last()}) != normalizedComponents({newFolder.last()}))
            break;
        if (isVolumeGuarded(oldFolder) || isVolumeGuarded(newFolder))
            break;
        oldFolder.removeLast();
        newFolder.removeLast();
        if (moves == maximumMovesPerConfirmation)
            break;
    }
}

std::optional<RelinkMatch> AdaptiveRelinkPlanner::suggestion(const RelinkCatalogEntry &entry,
                                                             const OfflineOriginalRelinkMatcher &matcher) const
{
    const QStringList recorded = relinkPathComponents(entry.recordedPath);
    if (recorded.size() < 2 || hasDotComponent(recorded) || mappings.empty())
        return std::nullopt;
    const QStringList folder = recorded.first(recorded.size() - 1);
    const QStringList normalizedFolder = normalizedComponents(folder);
    const bool absolute = entry.recordedPath.startsWith(u'/');

    struct Collected {
        const Mapping *mapping;
        QStringList suggestedFolder;
    };
    std::vector<Collected> collected;
    // Every leading part of the entry's folder is tried, and the rest is appended to the new
    // folder. With Photos mapped to Archive, an entry in "/Photos/2020" gets "/Archive/2020" at m
    // = 1.
    for (qsizetype m = 1; m <= folder.size(); ++m) {
        const auto found = mappings.find(Key{entry.volumeName, absolute, normalizedFolder.first(m)});
        if (found == mappings.end())
            continue;
        for (const Mapping &mapping : found->second)
            collected.push_back({&mapping, mapping.newComponents + folder.sliced(m)});
    }
    if (collected.empty())
        return std::nullopt;

    // Counted in normalized form, so suggestions that differ only in case agree and raise no
    // conflict.
    QSet<QString> distinct;
    for (const Collected &pair : collected)
        distinct.insert(joinedKey(normalizedComponents(pair.suggestedFolder)));

    const QString filename = entry.fullFilename.value_or(entry.recordedFilename());
    std::vector<QString> kept;
    for (const QUrl &url : matcher.index().urlsForBasename(filename)) {
        QStringList fileFolder = relinkPathComponents(url.path());
        if (!fileFolder.isEmpty())
            fileFolder.removeLast();
        // A proposal needs an indexed file of the right name whose folder is exactly a suggested
        // one; a file in a subfolder of it does not count.
        if (distinct.contains(joinedKey(normalizedComponents(fileFolder))))
            kept.push_back(url.path());
    }
    if (kept.empty())
        return std::nullopt;
    std::sort(kept.begin(), kept.end());

    RelinkMatch match;
    match.entry = entry;
    const bool anyDirect =
        std::any_of(collected.cbegin(), collected.cend(), [](const Collected &pair) { return pair.mapping->direct; });
    // A conflict outranks the rest and counts suggested folders, even those where no file was
    // found. A direct mapping gives confirmedParent even when it matched a folder further up than
    // the entry's own.
    match.confidence = distinct.size() >= 2 ? RelinkMatchConfidence::mappingConflict
                       : anyDirect          ? RelinkMatchConfidence::confirmedParent
                                            : RelinkMatchConfidence::confirmedAncestor;
    for (const QString &path : kept)
        match.candidates.push_back({QUrl::fromLocalFile(path), 1.0, std::nullopt});
    if (distinct.size() == 1 && kept.size() == 1)
        match.preselected = match.candidates.front().url;

    // One confirmation can contribute several mappings, so sources are keyed by id text to list
    // each once and in a stable order.
    std::map<std::string, Uuid> sources;
    std::set<QString> lines;
    for (const Collected &pair : collected) {
        sources.emplace(pair.mapping->sourceID.uuidString(), pair.mapping->sourceID);
        lines.insert(suggestedFolderLine(pair.suggestedFolder));
    }
    AdaptiveRelinkEvidence evidence;
    for (const auto &[text, id] : sources)
        evidence.sourceIDs.push_back(id);
    for (const QString &line : lines)
        evidence.mappings.push_back(line);
    match.adaptiveEvidence = std::move(evidence);
    return match;
}

RelinkPlan AdaptiveRelinkPlanner::matchWithConfirmedLinks(
    const std::vector<RelinkCatalogEntry> &entries, const RelinkFileTreeIndex &index,
    const std::unordered_map<Uuid, Confirmation> &confirmations, const std::optional<QUrl> &catalogURL,
    const QSet<QUrl> &appliedTargets, const std::vector<MountedVolume> &volumes, const RelinkProgress &progress,
    const RelinkCancellation &isCancelled)
{
    const auto cancelled = [&] { return isCancelled && isCancelled(); };
    AdaptiveRelinkPlanner replay;
    // The unordered map has no dependable order, so confirmations are replayed by id text. This
    // keeps the result repeatable, including which ones are accepted if the limit is reached.
    std::map<std::string, const Confirmation *> ordered;
    for (const auto &[id, confirmation] : confirmations)
        ordered.emplace(id.uuidString(), &confirmation);
    for (const auto &[text, confirmation] : ordered) {
        if (cancelled())
            return {};
        if (!OriginalLocations::isReadableRegularFile(confirmation->target))
            continue;
        replay.confirm(confirmation->entry, confirmation->target);
    }

    const OfflineOriginalRelinkMatcher matcher(index, &replay, volumes);
    RelinkPlan plan{RelinkPlan::matchEntries(entries, matcher, progress, isCancelled)};
    if (cancelled())
        return {};

    for (RelinkMatch &match : plan.matches) {
        if (!match.adaptiveEvidence)
            continue;
        if (cancelled())
            return {};
        std::erase_if(match.candidates, [&](const RelinkCandidate &candidate) {
            return !OriginalLocations::isReadableTarget(candidate.url, index.root(), catalogURL);
        });
        if (match.candidates.empty()) {
            match.confidence = RelinkMatchConfidence::unmatched;
            match.preselected.reset();
            match.adaptiveEvidence.reset();
            continue;
        }
        // A preselection whose file was just removed is dropped and not replaced, even if a single
        // candidate remains.
        if (match.preselected &&
            std::none_of(match.candidates.cbegin(), match.candidates.cend(),
                         [&](const RelinkCandidate &candidate) { return candidate.url == *match.preselected; }))
            match.preselected.reset();
    }

    // Counted over all matches before any is cleared, so two entries that preselect the same file
    // both lose it. Matches without adaptive evidence add to the count but keep their own
    // preselection.
    QHash<QUrl, int> preselections;
    for (const RelinkMatch &match : plan.matches) {
        if (match.preselected)
            ++preselections[*match.preselected];
    }
    for (RelinkMatch &match : plan.matches) {
        if (!match.adaptiveEvidence || !match.preselected)
            continue;
        if (preselections.value(*match.preselected) >= 2 || appliedTargets.contains(*match.preselected)) {
            match.preselected.reset();
            match.adaptiveEvidence->mappings.push_back(adaptiveRelinkSharedTargetLine());
        }
    }
    return plan;
}

// Expects the full item list: a confirmed item that is absent, or listed twice, makes the count
// differ and forgets everything learned. One confirmed item that changed its file or availability
// has the same effect.
void AdaptiveRelinkLearning::noteItemsChanged(const std::vector<BrowserItem> &items)
{
    // The common case, a session that learned nothing, must not walk tens of thousands of items.
    if (planner_.confirmations.empty())
        return;
    std::size_t found = 0;
    for (const BrowserItem &item : items) {
        const auto confirmation = planner_.confirmations.find(item.id);
        if (confirmation == planner_.confirmations.end())
            continue;
        const bool sameFile =
            item.fileURL && QUrl::fromLocalFile(standardizedPath(item.fileURL)) == confirmation->second.target;
        if (!sameFile || item.originalRelativePath || item.originalStatus != BrowserItemOriginalStatus::available) {
            clear();
            // clear() has emptied the map that the iterator points into, so the loop must not go
            // on.
            return;
        }
        ++found;
    }
    if (found != planner_.confirmations.size())
        clear();
}

void AdaptiveRelinkLearning::clear()
{
    planner_.confirmations.clear();
    planner_.mappings.clear();
    // Raised on every call, even with nothing learned, and announced only once both maps are
    // empty, so a directly connected listener finds the cleared state.
    ++invalidation_;
    Q_EMIT invalidationChanged(invalidation_);
}

} // namespace pondlark
