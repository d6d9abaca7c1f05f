// Scoring one child against its gathered candidates: typed evidence with fixed points and texts,
// the kept candidates in order, and the outcome with its diagnostics.
#include "families/ImageFamilyCandidateIndex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace pondlark {

namespace {

using Kind = ImageFamilyEvidence::Kind;
using Outcome = ImageFamilySuggestion::Outcome;

// One row of the table below, found by its position and not by a search. Adding a kind means
// adding a row at the index of its enumerator and raising the array size.
struct EvidenceRule {
    // Read by the compile-time order check alone; scoring and writing reach a row through its
    // index.
    Kind kind;
    // Added to a pair's running score. A negative value counts against the pair, and zero records
    // a remark without moving the score.
    std::int64_t points;
    std::string_view detail;
};

// The points each kind adds and the sentence it shows; a recorded identifier sets the score to
// its points, and the similar prompt's sentence is completed with the overlap.
constexpr std::array<EvidenceRule, 12> evidenceRules{{
    {Kind::recordedParentIdentifier, 100, "Recorded parent identifier matches; metadata claim requires review."},
    {Kind::exactPrompt, 45, "Same normalized prompt; repeated generations can share a prompt."},
    {Kind::similarPrompt, 25, "Prompt token overlap: "},
    {Kind::filenameFamily, 35, "Distinctive filename stem matches after removing stage words; naming hint only."},
    {Kind::filenameParent, 55, "Removing one nested upscale prefix yields this filename; naming hint only."},
    {Kind::earlierTimestamp, 5, "Candidate has an earlier recorded timestamp; file dates may reflect copies."},
    {Kind::laterTimestamp, -20, "Candidate timestamp is later; direction conflicts with chronology."},
    {Kind::equalTimestamp, 0, "Equal timestamps cannot establish direction."},
    {Kind::unknownChronology, 0, "Missing timestamps leave relationship direction unknown."},
    {Kind::largerSameAspect, 5, "Child is larger at a similar aspect ratio; consistent with an upscale."},
    {Kind::differentAspect, 0, "Aspect ratios differ; crop or other edits remain possible."},
    {Kind::visualSimilarity, 15,
     "Supplied visual signatures are similar; visual resemblance cannot prove parentage."},
}};
// Follows the percentage when the sentence is written, as in "Prompt token overlap: 66%;
// similarity is not ancestry."
constexpr std::string_view similarPromptEnding = "%; similarity is not ancestry.";

// Direct lookup by enumerator value with no bounds check, so it relies on the table having a row
// for the kind passed in.
constexpr const EvidenceRule &rule(Kind kind)
{
    return evidenceRules[static_cast<std::size_t>(kind)];
}
// Stops the build when a row is out of enumerator order, which would otherwise give a kind the
// points and sentence of another. A row left out fails too: the array's last entry is then
// zero-filled, and its kind does not equal its index.
static_assert([] {
    for (std::size_t index = 0; index < evidenceRules.size(); ++index)
        if (static_cast<std::size_t>(evidenceRules[index].kind) != index)
            return false;
    return true;
}());

// Limits for scoring and judging. The two scores, the overlap and the likeness are inclusive lower
// bounds, while the aspect tolerance is an exclusive upper bound.
struct Thresholds {
    // Applied in suggestion() after all evidence is summed. A similar prompt with unknown
    // chronology scores 25 and stays; with a later candidate it scores 25 - 20 = 5 and is dropped.
    std::int64_t minimumScore;
    // Tested when the best candidate is directed by its earlier timestamp and not by a recorded
    // identifier. A filename parent with that timestamp reaches 55 + 5 = 60 exactly.
    std::int64_t suggestionScore;
    double promptOverlap;
    double aspectTolerance;
    double visualSimilarity;
    // Counted in vector elements; a longer signature is treated as not comparable.
    std::size_t longestSignature;
};
constexpr Thresholds thresholds{25, 60, 0.6, 0.025, 0.9, 2048};
// Prompts with fewer tokens give no prompt evidence, neither exact nor similar, because so few
// words match by chance too easily.
constexpr std::size_t fewestPromptTokens = 3;

// Used as an index into diagnosticTexts, so both must keep the same order.
enum class Diagnostic {
    childAbsent,
    parentIdentifierNotFound,
    noCandidate,
    comparable,
    noDirection,
    truncated,
    hypotheses
};
constexpr std::array<std::pair<Diagnostic, std::string_view>, 7> diagnosticTexts{{
    {Diagnostic::childAbsent, "Child is absent from this catalog snapshot."},
    {Diagnostic::parentIdentifierNotFound, "Recorded parent identifier was not found in this catalog."},
    {Diagnostic::noCandidate, "No sufficiently supported candidate was found; ancestry remains unknown."},
    {Diagnostic::comparable, "Several candidates have comparable evidence; choose the immediate parent manually."},
    {Diagnostic::noDirection, "Evidence does not establish relationship direction."},
    {Diagnostic::truncated, "Candidate search reached its bound; unexamined bucket members may be relevant."},
    {Diagnostic::hypotheses,
     "Suggestions are hypotheses. Acceptance records your decision, not verified historical ancestry."},
}};

// The same guard as for the evidence rules: a reordered or missing text fails the build instead of
// showing the wrong message.
static_assert([] {
    for (std::size_t index = 0; index < diagnosticTexts.size(); ++index)
        if (static_cast<std::size_t>(diagnosticTexts[index].first) != index)
            return false;
    return true;
}());

std::string text(Diagnostic diagnostic)
{
    return std::string(diagnosticTexts[static_cast<std::size_t>(diagnostic)].second);
}

// Shared tokens over distinct tokens of both sorted sets, in one merge.
double tokenOverlap(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    // The merge relies on both vectors being sorted ascending without duplicates; unsorted input
    // would step past shared tokens. For {cat, red, sky} and {cat, red, sun} it finds 2 shared of
    // 3 + 3 - 2 = 4 distinct, an overlap of 0.5.
    std::size_t shared = 0;
    auto left = a.begin();
    auto right = b.begin();
    // Without branches on the order: which side moves is unpredictable, and mispredicting it
    // cost more than the compares.
    while (left != a.end() && right != b.end()) {
        const int order = left->compare(*right);
        // The comparisons become 0 or 1. On equal tokens the count and both iterators advance;
        // otherwise just the side with the smaller token moves, so each pass makes progress.
        shared += std::size_t(order == 0);
        left += std::ptrdiff_t(order <= 0);
        right += std::ptrdiff_t(order >= 0);
    }
    // Taken from the sizes, so tokens left over in the longer set when the loop ends still count
    // as distinct.
    const std::size_t distinct = a.size() + b.size() - shared;
    // Two empty sets give zero overlap rather than a division by zero.
    return distinct == 0 ? 0.0 : double(shared) / double(distinct);
}

// Cosine similarity of two signatures, so their overall scale does not matter. For (3, 4) and (4,
// 3) the dot product is 24 and the squares are 25 each, giving 24 / 25 = 0.96, which passes 0.9.
bool areCloseSignatures(const std::optional<std::vector<float>> &child, const std::optional<std::vector<float>> &other)
{
    // Checking the child's length and then equality bounds both vectors, and makes the shared
    // index in the loop valid for each.
    if (!child || !other || child->empty() || child->size() > thresholds.longestSignature ||
        child->size() != other->size())
        return false;
    double dot = 0;
    double childSquares = 0;
    double otherSquares = 0;
    for (std::size_t index = 0; index < child->size(); ++index) {
        const double a = (*child)[index];
        const double b = (*other)[index];
        // One NaN or infinity discards the whole comparison, as it would spoil all three sums.
        if (!std::isfinite(a) || !std::isfinite(b))
            return false;
        dot += a * b;
        childSquares += a * a;
        otherSquares += b * b;
    }
    // An all-zero signature has no direction; testing the squares first also keeps the division
    // away from zero.
    return childSquares > 0 && otherSquares > 0 &&
           dot / std::sqrt(childSquares * otherSquares) >= thresholds.visualSimilarity;
}

// A scored pair before its sentences are written: most pairs are dropped or not returned, so
// their texts are only made for the candidates a suggestion returns.
struct ScoredPair {
    std::int64_t score = 0;
    // Holds the kinds in the order they were added. A pair gathers at most seven: identifier, one
    // prompt kind, family, filename parent, one chronology kind, one aspect kind and likeness.
    // add() does not check the capacity, so a new independent kind must still fit.
    std::array<Kind, 8> kinds{};
    std::size_t kindCount = 0;
    // Meaningful only when similarPrompt is among the kinds.
    std::int64_t overlapPercent = 0;
    // Index into the signals, filled in by suggestion() for the pairs it keeps; scorePair() leaves
    // it at 0.
    std::int32_t position = 0;

    // Keeps score and kinds in step: the score is the sum of the points of the recorded kinds.
    void add(Kind kind)
    {
        score += rule(kind).points;
        kinds[kindCount++] = kind;
    }
    bool has(Kind kind) const
    {
        // The search must end at kindCount. Unused slots are zero-filled, and zero is
        // recordedParentIdentifier, so searching the whole array would report a recorded
        // identifier for almost any pair.
        const auto end = kinds.begin() + std::ptrdiff_t(kindCount);
        return std::find(kinds.begin(), end, kind) != end;
    }
};

// Scores in two stages. Identity, prompt and filename evidence must first connect the pair, or
// there is no result; chronology, aspect and likeness then adjust the score. Points accumulate, so
// a recorded identifier with a later timestamp gives 100 - 20 = 80. The roles are not
// interchangeable, as several tests have a direction.
std::optional<ScoredPair> scorePair(const ImageFamilySignals &child, const ImageFamilySignals &candidate)
{
    ScoredPair pair;
    // Both identifiers must be present, so two missing ones do not count as a match.
    if (child.parentIdentifier && candidate.identifier && *child.parentIdentifier == *candidate.identifier)
        pair.add(Kind::recordedParentIdentifier);
    const bool childHasPrompt = child.tokens.size() >= fewestPromptTokens;
    // Equal texts count as exact only if both are marked complete. Otherwise the pair falls
    // through to token overlap, where equal token sets earn the lower similar prompt points. The
    // two prompt kinds therefore exclude each other.
    if (child.promptIsComplete && candidate.promptIsComplete && !child.prompt.empty() && childHasPrompt &&
        child.prompt == candidate.prompt) {
        pair.add(Kind::exactPrompt);
    } else if (childHasPrompt && candidate.tokens.size() >= fewestPromptTokens) {
        const double overlap = tokenOverlap(child.tokens, candidate.tokens);
        if (overlap >= thresholds.promptOverlap) {
            pair.add(Kind::similarPrompt);
            // The cast cuts off the fraction: 2 shared of 3 distinct tokens is shown as 66.
            pair.overlapPercent = static_cast<std::int64_t>(overlap * 100);
        }
    }
    if (child.family && candidate.family && *child.family == *candidate.family)
        pair.add(Kind::filenameFamily);
    if (child.filenameParent && *child.filenameParent == candidate.stem)
        pair.add(Kind::filenameParent);
    // Chronology, aspect and likeness only qualify a pair that identity, prompt or name connected.
    if (pair.score == 0)
        return std::nullopt;

    // From here the score is positive, since each connecting kind has positive points. In the
    // tests below, a is the child and b the possible parent.
    const ImageFamilyFeatures &a = child.item;
    const ImageFamilyFeatures &b = candidate.item;
    // Exactly one of the four chronology kinds is added, which suggestion() relies on when it
    // reads the direction from the best pair.
    if (!a.createdAt || !b.createdAt)
        pair.add(Kind::unknownChronology);
    else if (*b.createdAt < *a.createdAt)
        pair.add(Kind::earlierTimestamp);
    else if (*b.createdAt > *a.createdAt)
        pair.add(Kind::laterTimestamp);
    else
        pair.add(Kind::equalTimestamp);

    // Missing or non-positive dimensions leave out aspect evidence altogether, and the check
    // protects the divisions that follow.
    if (a.pixelWidth && a.pixelHeight && b.pixelWidth && b.pixelHeight && *a.pixelWidth > 0 && *a.pixelHeight > 0 &&
        *b.pixelWidth > 0 && *b.pixelHeight > 0) {
        const double childAspect = double(*a.pixelWidth) / double(*a.pixelHeight);
        const double candidateAspect = double(*b.pixelWidth) / double(*b.pixelHeight);
        // Relative to the candidate's ratio, not an absolute gap. A 3000x2000 child against a
        // 1500x1000 candidate gives 0, while 1920x1080 against the same candidate gives about
        // 0.185 and counts as a different aspect.
        const double difference = std::abs(childAspect / candidateAspect - 1);
        if (difference < thresholds.aspectTolerance) {
            // Both sides must be strictly larger; a child of equal or smaller size at the same
            // aspect gets no aspect kind at all.
            if (*b.pixelWidth < *a.pixelWidth && *b.pixelHeight < *a.pixelHeight)
                pair.add(Kind::largerSameAspect);
        } else {
            pair.add(Kind::differentAspect);
        }
    }
    if (areCloseSignatures(a.visualSignature, b.visualSignature))
        pair.add(Kind::visualSimilarity);
    return pair;
}

// Turns the compact pair into the returned form, with evidence in the order scorePair() added it.
// The identifier is passed in because the pair itself holds just a position.
ImageFamilyCandidate written(const ScoredPair &pair, const Uuid &parentID)
{
    ImageFamilyCandidate candidate;
    candidate.parentID = parentID;
    candidate.score = pair.score;
    candidate.evidence.reserve(pair.kindCount);
    for (std::size_t index = 0; index < pair.kindCount; ++index) {
        const Kind kind = pair.kinds[index];
        std::string detail(rule(kind).detail);
        if (kind == Kind::similarPrompt) {
            detail += std::to_string(pair.overlapPercent);
            detail += similarPromptEnding;
        }
        candidate.evidence.push_back({kind, std::move(detail)});
    }
    return candidate;
}

} // namespace

// Explains one given pair without the minimum score of suggestion(), so a connected pair comes
// back even at 5 points. It is empty only when nothing connects the two.
std::optional<ImageFamilyCandidate> ImageFamilyCandidateIndex::evidence(const ImageFamilySignals &child,
                                                                        const ImageFamilySignals &candidate)
{
    const std::optional<ScoredPair> pair = scorePair(child, candidate);
    if (!pair)
        return std::nullopt;
    return written(*pair, candidate.item.id);
}

// Gathers candidate positions, scores each against the child, keeps and sorts those above the
// minimum, then judges the outcome from the best one, its lead over the second and whether the
// search was cut short. Sentences are written last, for the returned candidates.
ImageFamilySuggestion ImageFamilyCandidateIndex::suggestion(const Uuid &childID,
                                                            const std::unordered_set<Uuid> &excluding) const
{
    ImageFamilySuggestion suggestion;
    suggestion.childID = childID;
    // An absent child returns early with a single diagnostic, no candidates and the outcome's
    // default value.
    const std::optional<std::int32_t> at = position(childID);
    if (!at) {
        suggestion.diagnostics.push_back(text(Diagnostic::childAbsent));
        return suggestion;
    }
    const ImageFamilySignals &child = signals_[std::size_t(*at)];
    // A note, not a stop: prompt and filename evidence can still produce candidates when the
    // recorded parent is not in the catalog.
    if (child.parentIdentifier && !bucket("id:" + *child.parentIdentifier))
        suggestion.diagnostics.push_back(text(Diagnostic::parentIdentifierNotFound));

    const Gathered gathered = candidatePositions(*at, excluding);
    std::vector<ScoredPair> kept;
    for (const std::int32_t member : gathered.positions) {
        std::optional<ScoredPair> pair = scorePair(child, signals_[std::size_t(member)]);
        if (pair && pair->score >= thresholds.minimumScore) {
            pair->position = member;
            kept.push_back(*pair);
        }
    }
    // Equal scores by identifier text, which orders as the identifiers' bytes do.
    const auto idOf = [&](const ScoredPair &pair) -> const Uuid & {
        return signals_[std::size_t(pair.position)].item.id;
    };
    // Best score first. The identifier tie-break makes the order independent of how candidates
    // were gathered, which matters because std::sort does not preserve the order of equal
    // elements.
    std::sort(kept.begin(), kept.end(), [&](const ScoredPair &a, const ScoredPair &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return idOf(a) < idOf(b);
    });

    const bool truncated = gathered.truncated;
    auto &diagnostics = suggestion.diagnostics;
    if (kept.empty()) {
        diagnostics.push_back(text(Diagnostic::noCandidate));
        if (truncated)
            diagnostics.push_back(text(Diagnostic::truncated));
        suggestion.outcome = Outcome::unknown;
    } else {
        const ScoredPair &top = kept.front();
        const bool recorded = top.has(Kind::recordedParentIdentifier);
        // Direction comes from a recorded identifier or an earlier candidate timestamp; other
        // evidence, such as an equal prompt, fits either way round.
        const bool directed = recorded || top.has(Kind::earlierTimestamp);
        const bool later = top.has(Kind::laterTimestamp);
        // A lead equal to the margin still counts as comparable. This comes first, so even a
        // recorded identifier is ambiguous when the runner-up is close.
        if (kept.size() >= 2 && top.score - kept[1].score <= configuration_.ambiguityMargin()) {
            diagnostics.push_back(text(Diagnostic::comparable));
            if (!directed)
                diagnostics.push_back(text(Diagnostic::noDirection));
            if (truncated)
                diagnostics.push_back(text(Diagnostic::truncated));
            suggestion.outcome = Outcome::ambiguous;
        } else if (truncated) {
            if (!directed)
                diagnostics.push_back(text(Diagnostic::noDirection));
            diagnostics.push_back(text(Diagnostic::truncated));
            // A clear leader is not enough after a cut search, as an unexamined member could score
            // as high.
            suggestion.outcome = Outcome::ambiguous;
        } else if (!directed) {
            diagnostics.push_back(text(Diagnostic::noDirection));
            suggestion.outcome = Outcome::ambiguous;
        } else if (later) {
            // Reached only with a recorded identifier: a pair has one chronology kind, so a
            // directed pair with a later timestamp cannot also have the earlier one. The conflict
            // keeps the outcome ambiguous whatever the score.
            suggestion.outcome = Outcome::ambiguous;
        } else if (recorded) {
            suggestion.outcome = Outcome::suggested;
        } else {
            // Here the earlier timestamp alone gives the direction, so the total must reach 60. An
            // exact prompt plus that timestamp is 45 + 5 = 50 and stays ambiguous.
            suggestion.outcome = top.score >= thresholds.suggestionScore ? Outcome::suggested : Outcome::ambiguous;
        }
    }
    // Closes the diagnostics for every child that was found, even when no candidate was.
    diagnostics.push_back(text(Diagnostic::hypotheses));

    // Cut after judging, so a close second candidate makes the outcome ambiguous even if the limit
    // leaves it out of the list.
    const std::size_t returned = std::min(kept.size(), std::size_t(configuration_.maxCandidates()));
    suggestion.candidates.reserve(returned);
    for (std::size_t index = 0; index < returned; ++index)
        suggestion.candidates.push_back(written(kept[index], idOf(kept[index])));
    // Counts all gathered positions, including pairs that were dropped.
    suggestion.comparisonCount = std::int64_t(gathered.positions.size());
    suggestion.searchWasTruncated = truncated;
    return suggestion;
}

} // namespace pondlark
