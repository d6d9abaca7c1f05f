// The values a relink of offline originals passes from step to step (an offline record as the
// matcher sees it, the candidates and match found for it, the plan of one scan) and the path,
// name and folder-likeness rules that matching, learning, the tree index and the search for
// missing originals share.
#pragma once

#include "items/BrowserItem.h"
#include "records/Uuid.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pondlark {

class OfflineOriginalRelinkMatcher;

// Asked before every entry of a long scan; true ends the scan with what it has.
using RelinkCancellation = std::function<bool()>;
// The number of files (or entries) done so far.
using RelinkProgress = std::function<void(int)>;

// How a match was found, in the order the review lists them.
enum class RelinkMatchConfidence {
    recordedPath,
    volumeMount,
    suffix,
    basename,
    truncatedPrefix,
    thumbnail,
    confirmedParent,
    confirmedAncestor,
    mappingConflict,
    unmatched,
};
// The case name, as stored and compared.
QString rawValue(RelinkMatchConfidence confidence);
// Recorded path, mounted volume or folder suffix: found by the layout the catalog recorded.
bool isRecordedLayout(RelinkMatchConfidence confidence);

// One offline item as the matcher sees it.
struct RelinkCatalogEntry {
    Uuid id;
    // As stored: not trimmed, not lower-cased.
    std::optional<QString> volumeName;
    QString recordedPath;
    // The title when it is a file name other than the recorded one.
    std::optional<QString> fullFilename;
    // The absolute paths recorded for the original, first occurrence kept.
    QStringList recordedAbsolutePaths;

    RelinkCatalogEntry() = default;
    explicit RelinkCatalogEntry(const BrowserItem &item);

    // The entries of the items whose original cannot be read where the catalog says, in item order.
    static std::vector<RelinkCatalogEntry> offlineEntries(const std::vector<BrowserItem> &items);

    // The last component of the recorded path, or the empty text.
    QString recordedFilename() const;
    // The full file name, then the recorded one, each followed by its equivalent-extension
    // spellings; names equal but for letter case appear once, the first spelling kept.
    QStringList lookupFilenames() const;
    // The same names with their lower-cased forms, in step.
    struct LookupNames {
        QStringList names;
        QStringList lowered;
    };
    LookupNames lookupFilenamesLowered() const;

    friend bool operator==(const RelinkCatalogEntry &, const RelinkCatalogEntry &) = default;
};

struct RelinkCandidate {
    QUrl url;
    double folderSimilarity = 0;
    std::optional<int> thumbnailDistance;

    friend bool operator==(const RelinkCandidate &, const RelinkCandidate &) = default;
};

// What a learned proposal rests on.
struct AdaptiveRelinkEvidence {
    // Each once, ascending by their text form.
    std::vector<Uuid> sourceIDs;
    // "Suggested folder: /…" lines, then possibly the shared-target line.
    QStringList mappings;

    friend bool operator==(const AdaptiveRelinkEvidence &, const AdaptiveRelinkEvidence &) = default;
};

struct RelinkMatch {
    RelinkCatalogEntry entry;
    RelinkMatchConfidence confidence = RelinkMatchConfidence::unmatched;
    // In review order.
    std::vector<RelinkCandidate> candidates;
    std::optional<QUrl> preselected;
    // The trailing recorded folders a suffix match agreed on; 0 for every other rule.
    int matchedFolderComponents = 0;
    std::optional<AdaptiveRelinkEvidence> adaptiveEvidence;

    friend bool operator==(const RelinkMatch &, const RelinkMatch &) = default;
};

struct RelinkPlan {
    // In the order of the entries matched; each entry once.
    std::vector<RelinkMatch> matches;

    int matchCount(RelinkMatchConfidence confidence) const;
    // Found by the recorded layout with one candidate, preselected: safe to apply in bulk.
    std::vector<RelinkMatch> recordedLayoutMatches() const;
    // Neither unmatched nor recorded-layout: the review's rows.
    std::vector<RelinkMatch> reviewMatches() const;
    std::vector<RelinkMatch> unmatchedMatches() const;
    std::unordered_map<Uuid, QUrl> recordedLayoutSelections() const;
    // The volumes whose originals were found by folder suffix: once each ignoring case (the first
    // spelling kept), in plain text order.
    QStringList suffixMatchVolumeNames() const;

    // One match per entry, in entry order, the entries matched on all cores (the matcher is only
    // read); progress every 250 entries and the cancellation asked before every entry, both on the
    // calling thread; a cancellation returns the matches made before it.
    static std::vector<RelinkMatch> matchEntries(const std::vector<RelinkCatalogEntry> &entries,
                                                 const OfflineOriginalRelinkMatcher &matcher,
                                                 const RelinkProgress &progress = {},
                                                 const RelinkCancellation &isCancelled = {});
    // Speed switch, on by default: off, matchEntries matches every entry on the calling thread.
    // Process-wide; benchmarks turn it off to measure what the cores gain.
    static void setMatchesOnAllCores(bool on);
};

// The text in lower case when it is ASCII alone, made without the case tables (what toLower gives
// it); none for any other text. Most file and folder names are ASCII.
std::optional<QString> asciiLowered(const QString &text);
// Split at "/", empty pieces dropped.
QStringList relinkPathComponents(QStringView path);
// tif and tiff stand for each other, so do jpg and jpeg; lower case.
QStringList equivalentExtensions(const QString &extension);
// The name, then its stem with each other equivalent extension.
QStringList equivalentFilenames(const QString &filename);
// Paths in natural order (case-insensitive, digit runs by value); stable.
void sortURLsByPath(std::vector<QUrl> &urls);
// Larger folder similarity first, then by path as sortURLsByPath; stable.
void sortRelinkCandidates(std::vector<RelinkCandidate> &candidates);
// Moves a pending run of number characters to the output without its leading zeros ("0" for a run
// of zeros only); an empty run changes nothing.
void appendDigitRun(QString &run, QString &output);
// How well two folder chains (outermost first) agree from the innermost outwards: 1 for equal
// names, 0.9 for equal numbers, 0.5 for equal number patterns, weighted by half at each level
// outwards; the first disagreeing pair ends it.
double relinkFolderSimilarity(const QStringList &recordedFolders, const QStringList &candidateFolders);
// One folder name in the three forms folder likeness compares, made once for a name that is
// compared with many.
struct RelinkFolderName {
    QString lower;
    // Lower case, every number run without its leading zeros.
    QString numbers;
    // Lower case, every number run as one "#".
    QString pattern;
    bool hasNumber = false;

    explicit RelinkFolderName(const QString &name);
};
std::vector<RelinkFolderName> relinkFolderNames(const QStringList &folders);
// The recorded folders of one entry, scored against many candidates' folders made ready: each
// recorded name is made ready once, when a walk first reaches it (most walks stop at the first).
class RelinkRecordedFolders {
public:
    explicit RelinkRecordedFolders(const QStringList &folders) : folders_(folders), names_(std::size_t(folders.size())) {}
    // relinkFolderSimilarity(folders, the candidate's folders).
    double similarity(const std::vector<RelinkFolderName> &candidateFolders);

private:
    const QStringList &folders_;
    std::vector<std::optional<RelinkFolderName>> names_;
};

// The item with the five fields that say where its original is pointing at the file: its URL,
// no relative path, the path as subtitle, available, and the metadata's source path. What a
// relink, a recovery and a rename each set.
BrowserItem relinkedItem(BrowserItem item, const QUrl &file);

} // namespace pondlark
