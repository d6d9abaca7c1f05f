// Relink records: entries from items, the plan's selections and the shared name rules.
#include "originals/RelinkRecords.h"

#include "items/BrowserText.h"
#include "originals/OriginalLocations.h"
#include "records/UnicodeNumbers.h"
#include "records/UnicodeText.h"

#include <QSet>

#include <algorithm>
#include <string>

namespace pondlark {

namespace {

// toLower, by the quick way for the ASCII names most are.
QString lowerCase(const QString &text)
{
    // The lowered text is moved out of the optional rather than copied. Any character outside
    // ASCII makes asciiLowered give none, and the full toLower below takes over.
    if (std::optional<QString> lowered = asciiLowered(text))
        return std::move(*lowered);
    return text.toLower();
}

// Calls body(character, text) for each character of the name with its UTF-16 text, a surrogate
// pair as one.
template <class Body> void forEachCharacter(const QString &name, Body body)
{
    for (qsizetype at = 0; at < name.size(); ++at) {
        const QChar c = name[at];
        // A high surrogate without a low one after it goes to the else branch and is passed alone,
        // so no part of a malformed name is lost. The bounds test comes first because the next
        // character is read right after it.
        if (c.isHighSurrogate() && at + 1 < name.size() && name[at + 1].isLowSurrogate()) {
            body(QChar::surrogateToUcs4(c, name[at + 1]), QStringView(name).sliced(at, 2));
            // Steps over the low half, which was already passed to body as part of the pair.
            ++at;
        } else {
            body(char32_t(c.unicode()), QStringView(name).sliced(at, 1));
        }
    }
}

bool isNumber(char32_t character)
{
    // Most names are ASCII; only the others ask the character database.
    if (character < 0x80)
        return character >= u'0' && character <= u'9';
    return text::isNumberCharacter(character);
}

// Collects number characters in run and writes them out, stripped of leading zeros, as soon as
// another character ends the run: "day 007b" becomes "day 7b".
QString numberNormalized(const QString &name)
{
    QString output;
    output.reserve(name.size());
    QString run;
    forEachCharacter(name, [&](char32_t character, QStringView text) {
        if (isNumber(character)) {
            run += text;
            return;
        }
        // Must come before the character itself is added, or the number would land after it.
        // Between two ordinary characters the run is empty and this does nothing.
        appendDigitRun(run, output);
        output += text;
    });
    // A number at the end of the name has no character after it to flush it.
    appendDigitRun(run, output);
    return output;
}

// "day 12" and "day 3" both become "day #". hasNumber is only ever set to true here, so the caller
// must pass it in as false.
QString digitPattern(const QString &name, bool &hasNumber)
{
    QString output;
    output.reserve(name.size());
    bool inRun = false;
    forEachCharacter(name, [&](char32_t character, QStringView text) {
        if (isNumber(character)) {
            hasNumber = true;
            if (!inRun)
                output += u'#';
            inRun = true;
            return;
        }
        inRun = false;
        output += text;
    });
    return output;
}

// The tests run from strongest to weakest, since names that pass an earlier one would pass a later
// one too. Against a recorded "Day 01", "day 01" scores 1, "day 1" 0.9, "day 2" 0.5 and "night 1"
// 0.
double pairScore(const RelinkFolderName &recorded, const RelinkFolderName &candidate)
{
    if (recorded.lower == candidate.lower)
        return 1.0;
    if (recorded.numbers == candidate.numbers)
        return 0.9;
    // A "#" in a pattern can also be a real "#" in the name. Without the hasNumber test a recorded
    // "roll #" would score 0.5 against "roll 5".
    if (recorded.hasNumber && recorded.pattern == candidate.pattern)
        return 0.5;
    return 0;
}

// Recorded is taken by plain reference so that pairOf may fill in a recorded slot when the walk
// reaches it. For a/2023/Day 01 against b/2023/day 1 the score is 0.9 + 1 * 0.5 = 1.4, and a
// against b ends the walk. Full agreement over many levels approaches 2, so the result is not
// limited to 1.
template <class Recorded, class Candidate>
double folderSimilarity(Recorded &recordedFolders, const Candidate &candidateFolders, auto pairOf)
{
    if (recordedFolders.empty() || candidateFolders.empty())
        return 0;
    double weight = 1.0;
    double score = 0;
    // Both chains are lined up at their innermost folder, so their lengths may differ; the walk
    // ends with the shorter one. The indexes are signed because they run down to -1.
    for (qsizetype r = qsizetype(recordedFolders.size()) - 1, c = qsizetype(candidateFolders.size()) - 1;
         r >= 0 && c >= 0; --r, --c) {
        const double pair = pairOf(recordedFolders[r], candidateFolders[c]);
        // Folders further out count for nothing once a pair disagrees, even if they are equal. The
        // exact comparison works because pairScore returns 0 itself, not a computed value.
        if (pair == 0)
            break;
        score += pair * weight;
        weight /= 2;
    }
    return score;
}

// Natural-order keys of paths, collated once each.
struct PathKey {
    std::string key;
    std::string text;
};

// The key is made before the text is moved away. Both are kept because naturalCompareKeyed takes
// the key and the text of each side.
PathKey pathKey(const QString &path)
{
    std::string text = utf8Text(path);
    std::string key = text::naturalSortKey(text);
    return {std::move(key), std::move(text)};
}

} // namespace

QString rawValue(RelinkMatchConfidence confidence)
{
    switch (confidence) {
    case RelinkMatchConfidence::recordedPath:
        return QStringLiteral("recordedPath");
    case RelinkMatchConfidence::volumeMount:
        return QStringLiteral("volumeMount");
    case RelinkMatchConfidence::suffix:
        return QStringLiteral("suffix");
    case RelinkMatchConfidence::basename:
        return QStringLiteral("basename");
    case RelinkMatchConfidence::truncatedPrefix:
        return QStringLiteral("truncatedPrefix");
    case RelinkMatchConfidence::thumbnail:
        return QStringLiteral("thumbnail");
    case RelinkMatchConfidence::confirmedParent:
        return QStringLiteral("confirmedParent");
    case RelinkMatchConfidence::confirmedAncestor:
        return QStringLiteral("confirmedAncestor");
    case RelinkMatchConfidence::mappingConflict:
        return QStringLiteral("mappingConflict");
    // Leaves the switch for the shared return at the end, which also gives a result for a value
    // outside the enumeration.
    case RelinkMatchConfidence::unmatched:
        break;
    }
    return QStringLiteral("unmatched");
}

bool isRecordedLayout(RelinkMatchConfidence confidence)
{
    return confidence == RelinkMatchConfidence::recordedPath || confidence == RelinkMatchConfidence::volumeMount ||
           confidence == RelinkMatchConfidence::suffix;
}

// The steps depend on each other: the absolute paths decide whether the subtitle can serve as the
// recorded path, and the recorded path must be set before recordedFilename() is compared with the
// title.
RelinkCatalogEntry::RelinkCatalogEntry(const BrowserItem &item) : id(item.id)
{
    if (item.volumeName)
        volumeName = *item.volumeName;
    const std::optional<QString> filePath =
        item.fileURL ? std::optional<QString>(item.fileURL->path()) : std::nullopt;
    const std::optional<QString> sourcePath =
        item.metadata && item.metadata->sourcePath ? std::optional<QString>(*item.metadata->sourcePath)
                                                   : std::nullopt;
    // The file URL's path goes first, so it leads the list and an equal source path is dropped.
    // Relative and empty paths fail the "/" test.
    for (const std::optional<QString> &path : {filePath, sourcePath}) {
        if (path && path->startsWith(u'/') && !recordedAbsolutePaths.contains(*path))
            recordedAbsolutePaths.push_back(*path);
    }

    const QString trimmedSubtitle = item.subtitle.trimmed();
    // The subtitle is tried both as stored and trimmed, because a folder name may itself begin or
    // end with spaces. The closing "/" keeps "/photos/a" from passing as the folder of
    // "/photos/ab/x.jpg".
    QStringList folderForms;
    for (const QString &form : {item.subtitle, trimmedSubtitle}) {
        if (form.isEmpty())
            continue;
        folderForms.push_back(form.endsWith(u'/') ? form : form + u'/');
    }
    const bool subtitleIsFolderOfFile = std::any_of(
        recordedAbsolutePaths.cbegin(), recordedAbsolutePaths.cend(), [&](const QString &path) {
            return std::any_of(folderForms.cbegin(), folderForms.cend(),
                               [&](const QString &form) { return path.startsWith(form); });
        });
    // A subtitle that is only the folder of a known path would lose the file name, so the full
    // path is used then. A subtitle equal to the file path is not its folder and is kept. With
    // neither a usable subtitle nor a path the recorded path is empty.
    if (!trimmedSubtitle.isEmpty() && !subtitleIsFolderOfFile)
        recordedPath = trimmedSubtitle;
    else
        recordedPath = filePath.value_or(sourcePath.value_or(QString()));

    const QString title = item.title.trimmed();
    // The title counts as a file name only with a dot that is not its last character and without
    // "/". One that differs from the recorded name by letter case alone adds nothing to the lookup
    // and is left out.
    if (title.contains(u'.') && !title.endsWith(u'.') && !title.contains(u'/') &&
        title.toLower() != recordedFilename().toLower())
        fullFilename = title;
}

std::vector<RelinkCatalogEntry> RelinkCatalogEntry::offlineEntries(const std::vector<BrowserItem> &items)
{
    std::vector<RelinkCatalogEntry> entries;
    for (const BrowserItem &item : items) {
        // An item without a file URL counts as offline without any look at the disk.
        if (!item.fileURL || !OriginalLocations::isReadableRegularFile(*item.fileURL))
            entries.emplace_back(item);
    }
    return entries;
}

QString RelinkCatalogEntry::recordedFilename() const
{
    // The last component without splitting the whole path: trailing slashes stand for no name.
    qsizetype end = recordedPath.size();
    while (end > 0 && recordedPath[end - 1] == u'/')
        --end;
    // Besides answering for "" and "///", this keeps the search below from starting at -1, which
    // Qt takes as the last character.
    if (end == 0)
        return QString();
    // Without any "/" lastIndexOf gives -1, so the name starts at 0. For "/a/b//" end is 4 and
    // start is 3, which gives "b".
    const qsizetype start = recordedPath.lastIndexOf(u'/', end - 1) + 1;
    return recordedPath.sliced(start, end - start);
}

QStringList RelinkCatalogEntry::lookupFilenames() const
{
    return lookupFilenamesLowered().names;
}

// With the title "Scan.TIF" and the recorded name "scan.tiff" the result is "Scan.TIF" and
// "Scan.tiff"; both spellings made from the recorded name are already present in lower case.
RelinkCatalogEntry::LookupNames RelinkCatalogEntry::lookupFilenamesLowered() const
{
    QStringList names;
    names.reserve(2);
    // The full name goes first, so its spelling is the one kept when the recorded name yields the
    // same one in other letter case.
    if (fullFilename)
        names.push_back(*fullFilename);
    if (const QString recorded = recordedFilename(); !recorded.isEmpty())
        names.push_back(recorded);
    // A few names at most: a list is quicker to search than a set is to build.
    LookupNames result;
    // Each name with at most one other extension.
    result.names.reserve(2 * names.size());
    result.lowered.reserve(2 * names.size());
    for (const QString &name : names) {
        for (const QString &spelling : equivalentFilenames(name)) {
            QString key = lowerCase(spelling);
            if (result.lowered.contains(key))
                continue;
            // Both lists grow together, so an index means the same name in each.
            result.lowered.push_back(std::move(key));
            result.names.push_back(spelling);
        }
    }
    return result;
}

int RelinkPlan::matchCount(RelinkMatchConfidence confidence) const
{
    return static_cast<int>(std::count_if(matches.cbegin(), matches.cend(),
                                          [&](const RelinkMatch &match) { return match.confidence == confidence; }));
}

namespace {

// The single test behind the bulk list, the bulk selections, the review rows and the volume names.
// Changing it moves matches between all of them at once. Callers may read preselected without a
// further check after it passes.
bool isRecordedLayoutMatch(const RelinkMatch &match)
{
    return isRecordedLayout(match.confidence) && match.preselected && match.candidates.size() == 1;
}

template <class Test> std::vector<RelinkMatch> matchesWhere(const std::vector<RelinkMatch> &matches, Test test)
{
    std::vector<RelinkMatch> result;
    std::copy_if(matches.cbegin(), matches.cend(), std::back_inserter(result), test);
    return result;
}

} // namespace

std::vector<RelinkMatch> RelinkPlan::recordedLayoutMatches() const
{
    return matchesWhere(matches, isRecordedLayoutMatch);
}

std::vector<RelinkMatch> RelinkPlan::reviewMatches() const
{
    // Together with recordedLayoutMatches and unmatchedMatches this splits the plan so that each
    // match is in exactly one list. A suffix match with two candidates, for example, belongs here.
    return matchesWhere(matches, [](const RelinkMatch &match) {
        return match.confidence != RelinkMatchConfidence::unmatched && !isRecordedLayoutMatch(match);
    });
}

std::vector<RelinkMatch> RelinkPlan::unmatchedMatches() const
{
    return matchesWhere(matches,
                        [](const RelinkMatch &match) { return match.confidence == RelinkMatchConfidence::unmatched; });
}

std::unordered_map<Uuid, QUrl> RelinkPlan::recordedLayoutSelections() const
{
    std::unordered_map<Uuid, QUrl> selections;
    for (const RelinkMatch &match : matches) {
        if (isRecordedLayoutMatch(match))
            selections.insert_or_assign(match.entry.id, *match.preselected);
    }
    return selections;
}

QStringList RelinkPlan::suffixMatchVolumeNames() const
{
    QStringList names;
    QSet<QString> seen;
    for (const RelinkMatch &match : matches) {
        // A suffix match that still needs review does not name its volume here.
        if (match.confidence != RelinkMatchConfidence::suffix || !isRecordedLayoutMatch(match) ||
            !match.entry.volumeName || match.entry.volumeName->isEmpty())
            continue;
        // The lower-case key only serves to find repeats; the list receives the name as the entry
        // spells it.
        const QString key = match.entry.volumeName->toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        names.push_back(*match.entry.volumeName);
    }
    // Plain text order, not the natural one.
    std::sort(names.begin(), names.end());
    return names;
}

// The first pass looks for a character outside ASCII and for a capital; only a text with a capital
// needs a second pass and a new string.
std::optional<QString> asciiLowered(const QString &text)
{
    const auto *characters = reinterpret_cast<const char16_t *>(text.utf16());
    bool upper = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t c = characters[at];
        if (c >= 0x80)
            return std::nullopt;
        upper = upper || (c >= u'A' && c <= u'Z');
    }
    // Returning the text itself shares its data instead of allocating. The empty text also ends
    // here.
    if (!upper)
        return text;
    // The new string starts without contents, so the loop below has to write every position.
    QString lowered(text.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(lowered.data());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t c = characters[at];
        out[at] = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
    }
    return lowered;
}

QStringList relinkPathComponents(QStringView path)
{
    // Every entry's path is split: the pieces go straight into the list, with no list of views.
    QStringList components;
    // One more than the number of slashes is the most pieces there can be; empty ones only leave
    // room unused.
    components.reserve(path.count(u'/') + 1);
    for (qsizetype start = 0; start < path.size();) {
        qsizetype end = path.indexOf(u'/', start);
        // The last piece has no "/" after it. Setting end to the size also makes the next start
        // pass the size, which ends the loop.
        if (end < 0)
            end = path.size();
        // Two slashes in a row, or one at the start, give end equal to start: "/a//b" yields "a"
        // and "b".
        if (end > start)
            components.push_back(path.sliced(start, end - start).toString());
        start = end + 1;
    }
    return components;
}

// Takes the extension without its dot. The result includes the extension's own lower-case form,
// which equivalentFilenames relies on and skips.
QStringList equivalentExtensions(const QString &extension)
{
    const QString lower = lowerCase(extension);
    if (lower == u"tif" || lower == u"tiff")
        return {QStringLiteral("tif"), QStringLiteral("tiff")};
    if (lower == u"jpg" || lower == u"jpeg")
        return {QStringLiteral("jpg"), QStringLiteral("jpeg")};
    return {lower};
}

QStringList equivalentFilenames(const QString &filename)
{
    const qsizetype dot = filename.lastIndexOf(u'.');
    // A name without a dot, one whose only dot comes first, such as ".jpg", and one ending in a
    // dot have no extension to exchange.
    if (dot <= 0 || dot + 1 >= filename.size())
        return {filename};
    const QString extension = filename.sliced(dot + 1);
    const QString lower = lowerCase(extension);
    // The stem keeps its dot, so another extension can be appended directly.
    const QString stem = filename.first(dot + 1);
    QStringList names{filename};
    for (const QString &other : equivalentExtensions(extension)) {
        // Compared in lower case, so "Scan.TIF" gains "Scan.tiff" but not "Scan.tif", which
        // differs from it by case alone.
        if (other != lower)
            names.push_back(stem + other);
    }
    return names;
}

void sortURLsByPath(std::vector<QUrl> &urls)
{
    if (urls.size() < 2)
        return;
    std::vector<std::pair<PathKey, QUrl>> keyed;
    keyed.reserve(urls.size());
    // The path is read before the URL is moved: std::move is only a cast, and the pair is built
    // after both arguments are evaluated. Keys are made once here rather than at every comparison
    // of the sort.
    for (QUrl &url : urls)
        keyed.emplace_back(pathKey(url.path()), std::move(url));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return text::naturalCompareKeyed(a.first.key, a.first.text, b.first.key, b.first.text) < 0;
    });
    // The elements were moved from above, so each one has to be given its value back, now in
    // sorted order.
    for (std::size_t i = 0; i < urls.size(); ++i)
        urls[i] = std::move(keyed[i].second);
}

void sortRelinkCandidates(std::vector<RelinkCandidate> &candidates)
{
    if (candidates.size() < 2)
        return;
    std::vector<std::pair<PathKey, RelinkCandidate>> keyed;
    keyed.reserve(candidates.size());
    for (RelinkCandidate &candidate : candidates)
        keyed.emplace_back(pathKey(candidate.url.path()), std::move(candidate));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        // The similarities are compared exactly. Treating nearly equal values as equal would not
        // be transitive, and the sort needs a consistent order.
        if (a.second.folderSimilarity != b.second.folderSimilarity)
            return a.second.folderSimilarity > b.second.folderSimilarity;
        return text::naturalCompareKeyed(a.first.key, a.first.text, b.first.key, b.first.text) < 0;
    });
    for (std::size_t i = 0; i < candidates.size(); ++i)
        candidates[i] = std::move(keyed[i].second);
}

// Clears the run after writing it, so the caller can collect the next number in the same string.
// "007" adds "7" and "000" adds "0".
void appendDigitRun(QString &run, QString &output)
{
    if (run.isEmpty())
        return;
    qsizetype zeros = 0;
    // Only the ASCII zero is stripped; zeros of other scripts stay in the run.
    while (zeros < run.size() && run[zeros] == u'0')
        ++zeros;
    output += zeros == run.size() ? QStringLiteral("0") : run.sliced(zeros);
    run.clear();
}

// lower must be ready first, because the other two forms are made from it. hasNumber is false at
// this point through its default value, as digitPattern requires.
RelinkFolderName::RelinkFolderName(const QString &name) : lower(lowerCase(name))
{
    numbers = numberNormalized(lower);
    pattern = digitPattern(lower, hasNumber);
}

std::vector<RelinkFolderName> relinkFolderNames(const QStringList &folders)
{
    std::vector<RelinkFolderName> names;
    names.reserve(std::size_t(folders.size()));
    for (const QString &folder : folders)
        names.emplace_back(folder);
    return names;
}

double relinkFolderSimilarity(const QStringList &recordedFolders, const QStringList &candidateFolders)
{
    // The walk usually stops at the first pair, so each name is made ready only when it is reached.
    return folderSimilarity(recordedFolders, candidateFolders, [](const QString &recorded, const QString &candidate) {
        return pairScore(RelinkFolderName(recorded), RelinkFolderName(candidate));
    });
}

// Fills names_ as it goes, so one object must not be used by several threads at once without a
// lock. folders_ is a reference, so the list given to the constructor must outlive this object.
double RelinkRecordedFolders::similarity(const std::vector<RelinkFolderName> &candidateFolders)
{
    return folderSimilarity(names_, candidateFolders,
                            [&](std::optional<RelinkFolderName> &recorded, const RelinkFolderName &candidate) {
                                if (!recorded)
                                    recorded.emplace(folders_[&recorded - names_.data()]);
                                return pairScore(*recorded, candidate);
                            });
}

BrowserItem relinkedItem(BrowserItem item, const QUrl &file)
{
    // The file should be a local URL; for any other toLocalFile gives an empty text, which would
    // become the subtitle and the source path.
    const QString path = file.toLocalFile();
    item.fileURL = file;
    item.originalRelativePath = std::nullopt;
    item.subtitle = path;
    item.originalStatus = BrowserItemOriginalStatus::available;
    // The metadata is copied, changed and put back whole, so its other fields stay. An item
    // without metadata is not given any.
    if (item.metadata) {
        BrowserItemMetadata metadata = *item.metadata;
        metadata.sourcePath = path;
        item.metadata = std::move(metadata);
    }
    return item;
}

} // namespace pondlark
