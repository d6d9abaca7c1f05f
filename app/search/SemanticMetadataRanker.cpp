// Each tier adds weight / (60 + position) for the items it matches, best grade first. Every text
// is folded before ranking, once, so the tiers compare folded texts only.
#include "search/SemanticMetadataRanker.h"

#include "items/BrowserText.h"

#include <algorithm>
#include <functional>

namespace pondlark::SemanticMetadataRanker {

namespace {

// A dot at position 0 or no dot at all gives no extension: "a/b.tar.gz" yields "gz", while
// ".hidden" and "notes" yield an empty string.
QString extensionOf(const QString &name)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    const QString last = name.mid(slash + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    return dot <= 0 ? QString() : last.mid(dot + 1);
}

// The counterpart of extensionOf, with the same rule for a leading dot: "a/b.tar.gz" yields
// "b.tar" and ".hidden" stays whole. Folders in front of the name are dropped as well.
QString withoutExtension(const QString &name)
{
    const QString last = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    return dot <= 0 ? last : last.left(dot);
}

bool passes(const SearchRequest &request, const QString &foldedRequestPath, const FoldedCandidate &candidate)
{
    // An item whose isAIMedia is unset equals neither requirement, so it is dropped whenever one
    // is given.
    if (request.aiRequirement && candidate.isAIMedia != request.aiRequirement)
        return false;
    if (!request.fileTypes.empty()) {
        bool accepted = false;
        // The path's extension counts only when the file name has none. An item with neither fails
        // as soon as a file type is requested.
        if (!candidate.fileNameExtension.isEmpty())
            accepted = request.matchesFileType(utf8Text(candidate.fileNameExtension));
        else if (!candidate.pathExtension.isEmpty())
            accepted = request.matchesFileType(utf8Text(candidate.pathExtension));
        if (!accepted)
            return false;
    }
    // Both sides are folded, so separators compare as spaces: "Trips/2024" becomes "trips 2024"
    // and is found in "photos trips 2024 a jpg". A requested path that folds to nothing is
    // contained in every text and filters nothing out.
    return !request.path || candidate.foldedPath.contains(foldedRequestPath);
}

void addFolded(QStringList &texts, const QString &text)
{
    QString folded = foldedSearchText(text);
    if (!folded.isEmpty())
        texts.push_back(std::move(folded));
}

void addFolded(QStringList &texts, const std::optional<QString> &text)
{
    if (text)
        addFolded(texts, *text);
}

// The lowest grade over all texts wins. For the query "red car", the text "red car" gives 0, "my
// red car" 1, "car in red" 2 and "red bus" 3. Tokens are found as substrings, so "car" also
// matches "scarf", and grade 2 needs all tokens in one text: they are not collected across
// several.
std::optional<int> gradeOfFolded(const QString &foldedQuery, const QStringList &tokens, const QStringList &folded)
{
    std::optional<int> best;
    for (const QString &text : folded) {
        std::optional<int> grade;
        if (text == foldedQuery) {
            grade = 0;
        } else if (text.contains(foldedQuery)) {
            grade = 1;
        } else if (tokens.size() > 1 || (tokens.size() == 1 && tokens.front() != foldedQuery)) {
            // Each token is looked for once; a lone token equal to the query was just looked for.
            const auto found = std::count_if(tokens.begin(), tokens.end(),
                                             [&](const QString &token) { return text.contains(token); });
            if (found == tokens.size())
                grade = 2;
            else if (found > 0)
                grade = 3;
        }
        if (grade && (!best || *grade < *best))
            best = grade;
        // No later text can beat an exact match.
        if (best == 0)
            break;
    }
    return best;
}

// Indexed like tierTexts, so the order here must follow the one foldCandidate fills. The weights
// favour earlier tiers without making them absolute: place 31 in the first tier earns 12/91, about
// 0.1319, just above the 8/61, about 0.1311, of first place in the second, and place 32 falls
// below it.
constexpr std::array<double, tierCount> tierWeights{12.0, 8.0, 6.0, 4.0, 2.0};

} // namespace

QString foldedSearchText(const QString &text)
{
    const QString folded = foldedText(text).toLower();
    QString result;
    result.reserve(folded.size());
    bool previousOutside = false;
    // Walking whole code points lets a letter outside the basic plane be judged as one character
    // instead of two surrogates. Marks count as part of a word, so a combining mark left after
    // folding does not split it. For example, "IMG_0042--b.JPG" becomes "img 0042 b jpg".
    for (const char32_t scalar : folded.toUcs4()) {
        const bool alphanumeric = QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar);
        if (alphanumeric) {
            // Appended as UTF-16 units: a string per character would cost an allocation each.
            if (QChar::requiresSurrogates(scalar)) {
                result += QChar(QChar::highSurrogate(scalar));
                result += QChar(QChar::lowSurrogate(scalar));
            } else {
                result += QChar(char16_t(scalar));
            }
            previousOutside = false;
        } else if (!previousOutside) {
            result += u' ';
            previousOutside = true;
        }
    }
    // A run of other characters at either end has left one space there, which is removed here.
    return result.trimmed();
}

// Only texts are folded here; foldedQuery and tokens must arrive folded, or differences in case
// would hide matches.
std::optional<int> matchGrade(const QString &foldedQuery, const QStringList &tokens, const QStringList &texts)
{
    QStringList folded;
    for (const QString &text : texts)
        addFolded(folded, text);
    return gradeOfFolded(foldedQuery, tokens, folded);
}

FoldedCandidate foldCandidate(const Candidate &candidate)
{
    FoldedCandidate folded;
    folded.itemID = candidate.itemID;
    folded.isAIMedia = candidate.isAIMedia;
    folded.fileNameExtension = extensionOf(candidate.fileName);
    if (candidate.path)
        folded.pathExtension = extensionOf(*candidate.path);
    folded.foldedFileName = foldedSearchText(candidate.fileName);
    folded.foldedPath = candidate.path ? foldedSearchText(*candidate.path) : folded.foldedFileName;
    addFolded(folded.tierTexts[0], candidate.fileName);
    // The name is entered with and without its extension, so the query "sunset" equals
    // "sunset.jpg" at grade 0, where the full text "sunset jpg" alone would give grade 1.
    addFolded(folded.tierTexts[0], withoutExtension(candidate.fileName));
    for (const QString &keyword : candidate.keywords)
        addFolded(folded.tierTexts[1], keyword);
    addFolded(folded.tierTexts[2], candidate.title);
    addFolded(folded.tierTexts[2], candidate.headline);
    addFolded(folded.tierTexts[2], candidate.caption);
    addFolded(folded.tierTexts[3], candidate.prompt);
    addFolded(folded.tierTexts[4], candidate.creator);
    addFolded(folded.tierTexts[4], candidate.software);
    return folded;
}

std::vector<RankedCandidate> rank(const SearchRequest &request, const std::vector<Candidate> &candidates,
                                  std::int64_t limit, std::stop_token stop)
{
    if (limit < 1)
        return {};
    std::vector<FoldedCandidate> folded;
    // The reserve is required, not just faster: pointers holds addresses of elements in folded,
    // and a reallocation while it grows would leave them dangling.
    folded.reserve(candidates.size());
    std::vector<const FoldedCandidate *> pointers;
    pointers.reserve(candidates.size());
    for (const Candidate &candidate : candidates)
        pointers.push_back(&folded.emplace_back(foldCandidate(candidate)));
    return rank(request, pointers, limit, std::move(stop));
}

std::vector<RankedCandidate> rank(const SearchRequest &request, const std::vector<const FoldedCandidate *> &candidates,
                                  std::int64_t limit, std::stop_token stop)
{
    // Limits below 1 must end here, because limit is cast to std::size_t further down and a
    // negative one would turn into a huge count.
    if (limit < 1)
        return {};
    const QString foldedRequestPath = request.path ? foldedSearchText(qtText(*request.path)) : QString();
    std::vector<const FoldedCandidate *> passed;
    for (const FoldedCandidate *candidate : candidates) {
        if (passes(request, foldedRequestPath, *candidate))
            passed.push_back(candidate);
    }
    if (passed.empty())
        return {};
    const QString query = foldedSearchText(qtText(request.text));
    std::vector<RankedCandidate> ranked;
    // Without a query, or with one made only of punctuation, the items that pass the filters are
    // listed by folded file name, then by ID.
    if (query.isEmpty()) {
        std::sort(passed.begin(), passed.end(), [](const FoldedCandidate *left, const FoldedCandidate *right) {
            const int order = left->foldedFileName.compare(right->foldedFileName);
            return order != 0 ? order < 0 : left->itemID < right->itemID;
        });
        const auto count = std::min<std::size_t>(passed.size(), std::size_t(limit));
        // Scores count down from the number of passed items, so they agree with the order: five
        // items and a limit of 2 give 5 and 4.
        for (std::size_t index = 0; index < count; ++index)
            ranked.push_back({passed[index]->itemID, double(passed.size() - index)});
        return ranked;
    }
    const QStringList tokens = query.split(u' ', Qt::SkipEmptyParts);
    // Scores by position in the passed list; an item that matched in no tier is not returned.
    std::vector<double> scores(passed.size(), 0.0);
    std::vector<bool> matched(passed.size(), false);
    struct Graded {
        int grade;
        std::uint32_t position;
    };
    // One pass grades every tier of a candidate while its texts are at hand; the tiers are then
    // ordered and scored one by one, as if graded one by one.
    std::array<std::vector<Graded>, tierCount> graded;
    for (std::size_t position = 0; position < passed.size(); ++position) {
        // Candidates not reached before the stop stay unmatched and are left out; those already
        // graded are still scored below.
        if (stop.stop_requested())
            break;
        for (std::size_t tier = 0; tier < tierCount; ++tier) {
            if (const std::optional<int> grade = gradeOfFolded(query, tokens, passed[position]->tierTexts[tier]))
                graded[tier].push_back({*grade, std::uint32_t(position)});
        }
    }
    for (std::size_t tier = 0; tier < tierCount; ++tier) {
        std::vector<Graded> &inTier = graded[tier];
        // Uuid order is the order of the upper-case UUID text.
        std::sort(inTier.begin(), inTier.end(), [&](const Graded &left, const Graded &right) {
            return left.grade != right.grade ? left.grade < right.grade
                                             : passed[left.position]->itemID < passed[right.position]->itemID;
        });
        // Places start at 1 and an item's tiers add up: first place in the first two tiers gives
        // 12/61 + 8/61, about 0.328. Items of equal grade still take successive places, so their
        // scores differ slightly.
        for (std::size_t place = 0; place < inTier.size(); ++place) {
            scores[inTier[place].position] += tierWeights[tier] / (60.0 + double(place + 1));
            matched[inTier[place].position] = true;
        }
    }
    for (std::size_t position = 0; position < passed.size(); ++position) {
        if (matched[position])
            ranked.push_back({passed[position]->itemID, scores[position]});
    }
    const auto better = [](const RankedCandidate &left, const RankedCandidate &right) {
        return left.score != right.score ? left.score > right.score : left.itemID < right.itemID;
    };
    // Only the part that is returned gets sorted. Equal scores fall back to the ID, which keeps
    // the cut at limit repeatable.
    const std::size_t taken = std::min<std::size_t>(ranked.size(), std::size_t(limit));
    std::partial_sort(ranked.begin(), ranked.begin() + std::ptrdiff_t(taken), ranked.end(), better);
    ranked.resize(taken);
    return ranked;
}

} // namespace pondlark::SemanticMetadataRanker
