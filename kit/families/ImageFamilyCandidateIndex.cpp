// Building the family index and gathering the candidates of one child.
#include "families/ImageFamilyCandidateIndex.h"

#include "families/ImageFamilyReviewValidator.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pondlark {

namespace {

// All kinds of key share one map; the prefix keeps a stem apart from a token or a name with the
// same text.
constexpr std::string_view idPrefix = "id:";
constexpr std::string_view stemPrefix = "stem:";
constexpr std::string_view namePrefix = "name:";
constexpr std::string_view promptPrefix = "prompt:";
constexpr std::string_view tokenPrefix = "token:";
// Images with fewer tokens are neither filed nor looked up by prompt.
constexpr std::size_t fewestPromptTokens = 3;
// An image is filed under at most this many of its tokens, the first ones in its list, and looks
// up only the rarest few of them.
constexpr std::size_t filedTokens = 32;
constexpr std::size_t queriedTokens = 6;
// Every window but an identifier's holds at most this many bucket members.
constexpr std::int64_t widestSharedWindow = 25;

std::string keyOf(std::string_view prefix, std::string_view text)
{
    std::string key;
    key.reserve(prefix.size() + text.size());
    key.append(prefix);
    key.append(text);
    return key;
}

// Absent dates, and dates that are no number, sort first.
bool isDated(const ImageFamilyFeatures &features)
{
    // NaN has to count as undated: compared as a date it would break the consistent ordering
    // std::sort requires.
    return features.createdAt && !std::isnan(*features.createdAt);
}

// Chronological, then by identifier: the canonical upper-case text of identifiers orders them as
// their bytes do, so the bytes are compared.
bool chronologicallyBefore(const ImageFamilyFeatures &a, const ImageFamilyFeatures &b)
{
    const bool aDated = isDated(a);
    const bool bDated = isDated(b);
    // When just one of the two is dated, a comes first exactly if b is the dated one.
    if (aDated != bDated)
        return bDated;
    if (aDated && *a.createdAt != *b.createdAt)
        return *a.createdAt < *b.createdAt;
    // Identifiers are unique within an index, so this settles every tie and the order does not
    // depend on the order of the input.
    return a.id < b.id;
}

} // namespace

// Works in passes that depend on each other: reject duplicates, sort by time, file each image
// under its keys, then pick each image's rarest token buckets. An image's position is its index in
// the sorted signals_, and the buckets hold these positions.
ImageFamilyCandidateIndex::ImageFamilyCandidateIndex(const std::vector<ImageFamilyFeatures> &features,
                                                     ImageFamilyRankingConfiguration configuration)
    : configuration_(configuration)
{
    positions_.reserve(features.size());
    for (const ImageFamilyFeatures &feature : features) {
        // The 0 is a placeholder until the filing pass below sets the real position.
        if (!positions_.emplace(feature.id, 0).second)
            throw ImageFamilyValidationError(ImageFamilyValidationError::Kind::duplicateItemID, {feature.id});
    }
    std::vector<std::size_t> order(features.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return chronologicallyBefore(features[a], features[b]); });

    signals_.reserve(features.size());
    for (const std::size_t index : order)
        signals_.emplace_back(features[index]);
    // Walking the positions upwards leaves each bucket sorted, which the binary search in
    // forEachNearest relies on.
    for (std::size_t position = 0; position < signals_.size(); ++position) {
        const ImageFamilySignals &signal = signals_[position];
        const auto at = static_cast<std::int32_t>(position);
        positions_[signal.item.id] = at;
        if (signal.identifier)
            file(keyOf(idPrefix, *signal.identifier), at);
        file(keyOf(stemPrefix, signal.stem), at);
        if (signal.family)
            file(keyOf(namePrefix, *signal.family), at);
        if (signal.tokens.size() >= fewestPromptTokens) {
            file(keyOf(promptPrefix, signal.prompt), at);
            const std::size_t filed = std::min(filedTokens, signal.tokens.size());
            for (std::size_t token = 0; token < filed; ++token)
                file(keyOf(tokenPrefix, signal.tokens[token]), at);
        }
    }

    // The bucket lists of all images lie end to end in rareTokenBuckets_; those of position p run
    // from rareTokenStarts_[p] up to rareTokenStarts_[p + 1]. Images with 6, 0 and 4 buckets give
    // the starts 0, 6, 6, 10. This pass must follow the filing, since bucket sizes tell rarity
    // only once every image is in, and the pointers kept here refer to the vectors in buckets_.
    rareTokenStarts_.reserve(signals_.size() + 1);
    std::string key;
    for (const ImageFamilySignals &signal : signals_) {
        // Pushed before the check on the token count, so an image with too few tokens still gets
        // its entry, with an empty range.
        rareTokenStarts_.push_back(std::uint32_t(rareTokenBuckets_.size()));
        if (signal.tokens.size() < fewestPromptTokens)
            continue;
        struct TokenKey {
            std::string_view token;
            const std::vector<std::int32_t> *members;
        };
        std::vector<TokenKey> tokenKeys;
        const std::size_t considered = std::min(filedTokens, signal.tokens.size());
        for (std::size_t index = 0; index < considered; ++index) {
            key.assign(tokenPrefix);
            key.append(signal.tokens[index]);
            if (const std::vector<std::int32_t> *members = bucket(key))
                tokenKeys.push_back({signal.tokens[index], members});
        }
        // Rarest first; the keys share their prefix, so their tokens order them.
        std::sort(tokenKeys.begin(), tokenKeys.end(), [](const TokenKey &a, const TokenKey &b) {
            if (a.members->size() != b.members->size())
                return a.members->size() < b.members->size();
            // Equal sizes are common, so the token decides and the choice of buckets stays the
            // same from run to run.
            return a.token < b.token;
        });
        for (std::size_t index = 0; index < std::min(queriedTokens, tokenKeys.size()); ++index)
            rareTokenBuckets_.push_back(tokenKeys[index].members);
    }
    // One entry past the last image, so that its range has an end too.
    rareTokenStarts_.push_back(std::uint32_t(rareTokenBuckets_.size()));
}

// The first position filed under a key creates the bucket, so a bucket that exists is never empty.
void ImageFamilyCandidateIndex::file(std::string key, std::int32_t position)
{
    // Positions come in ascending order; an image carries each key once, but a prompt may repeat
    // a token only as one set member, so the check is for safety of the invariant alone.
    std::vector<std::int32_t> &members = buckets_[std::move(key)];
    if (members.empty() || members.back() != position)
        members.push_back(position);
}

// Turns an ID into the chronological position that candidatePositions takes.
std::optional<std::int32_t> ImageFamilyCandidateIndex::position(const Uuid &id) const
{
    const auto found = positions_.find(id);
    if (found == positions_.end())
        return std::nullopt;
    return found->second;
}

const std::vector<std::int32_t> *ImageFamilyCandidateIndex::bucket(std::string_view key) const
{
    const auto found = buckets_.find(key);
    return found == buckets_.end() ? nullptr : &found->second;
}

namespace {

// visit(member) for up to limit members nearest to target, in taking order, without a list.
template <class Visit>
std::size_t forEachNearest(std::span<const std::int32_t> members, std::int64_t target, std::int64_t limit,
                           Visit &&visit)
{
    // A negative limit would turn into a huge count in the unsigned cast below.
    if (limit < 1)
        return 0;
    // Capped at the number of members, so the loop cannot run on after both sides are used up.
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(limit, std::int64_t(members.size())));
    // The first member not less than the target, so the target itself, if present, counts as the
    // first one above.
    const auto first = std::lower_bound(members.begin(), members.end(), target,
                                        [](std::int32_t member, std::int64_t value) { return member < value; });
    auto above = static_cast<std::size_t>(first - members.begin());
    std::size_t below = above; // one past the next member below
    std::size_t taken = 0;
    // The two sides take turns, the lower first, and once one runs out the other fills the rest.
    // Members 2, 5, 9, 12 with target 9 and limit 3 are visited as 5, 9, 2.
    while (taken < wanted) {
        if (below > 0) {
            visit(members[--below]);
            ++taken;
        }
        // The limit is tested again because the visit below may just have reached it.
        if (taken < wanted && above < members.size()) {
            visit(members[above++]);
            ++taken;
        }
    }
    // Counts the members visited, whether or not the visitor kept them.
    return taken;
}

} // namespace

std::vector<std::int32_t> ImageFamilyCandidateIndex::nearestMembers(std::span<const std::int32_t> members,
                                                                    std::int64_t target, std::int64_t limit)
{
    std::vector<std::int32_t> taken;
    forEachNearest(members, target, limit, [&](std::int32_t member) { taken.push_back(member); });
    return taken;
}

// Gathers the buckets that may hold relatives of the child, then walks each outwards from the
// child's position. The result is ordered by query, then by the order of that walk.
ImageFamilyCandidateIndex::Gathered
ImageFamilyCandidateIndex::candidatePositions(std::int64_t childPosition, const std::unordered_set<Uuid> &excluding) const
{
    Gathered gathered;
    // A position outside the index gives an empty result that is not marked as truncated.
    if (childPosition < 0 || childPosition >= std::int64_t(signals_.size()))
        return gathered;
    const ImageFamilySignals &child = signals_[static_cast<std::size_t>(childPosition)];
    const std::int64_t bound = configuration_.maxComparisonsPerItem();

    struct Query {
        const std::vector<std::int32_t> *members;
        bool isIdentifier;
    };
    std::vector<Query> queries;
    // One buffer serves every key of the child.
    std::string key;
    const auto lookUp = [&](std::string_view prefix, std::string_view text) {
        key.assign(prefix);
        key.append(text);
        return bucket(key);
    };
    const auto query = [&](std::string_view prefix, std::string_view text, bool isIdentifier) {
        if (const std::vector<std::int32_t> *members = lookUp(prefix, text))
            queries.push_back({members, isIdentifier});
    };
    // The order of the queries is their priority: when the bound is reached, the later ones lose
    // their candidates.
    if (child.parentIdentifier)
        query(idPrefix, *child.parentIdentifier, true);
    if (child.filenameParent)
        query(stemPrefix, *child.filenameParent, false);
    const bool hasPrompt = child.tokens.size() >= fewestPromptTokens;
    if (hasPrompt)
        query(promptPrefix, child.prompt, false);
    if (child.family)
        query(namePrefix, *child.family, false);
    if (hasPrompt) {
        const auto at = static_cast<std::size_t>(childPosition);
        for (std::uint32_t index = rareTokenStarts_[at]; index < rareTokenStarts_[at + 1]; ++index)
            queries.push_back({rareTokenBuckets_[index], false});
    }

    // A few hundred at most (the windows are small), so a list searched in order beats a set.
    std::vector<std::int32_t> seen;
    for (const Query &each : queries) {
        // The extra place makes up for the child, which may sit in the bucket and use one. A bound
        // of 10 gives 11 for both kinds; a bound of 100 gives 101 for an identifier and 25 for the
        // others.
        const std::int64_t limit = each.isIdentifier ? bound + 1 : std::min(bound + 1, widestSharedWindow);
        const std::size_t taken = forEachNearest(*each.members, childPosition, limit, [&](std::int32_t member) {
            // The child, excluded items and members met in an earlier bucket are skipped without
            // marking a truncation, though each still uses a place in the window.
            if (member == childPosition ||
                (!excluding.empty() && excluding.contains(signals_[std::size_t(member)].item.id)) ||
                std::find(seen.begin(), seen.end(), member) != seen.end())
                return;
            seen.push_back(member);
            // Only a new, admissible member that finds no room marks the result as truncated here.
            if (std::int64_t(gathered.positions.size()) >= bound) {
                gathered.truncated = true;
                return;
            }
            gathered.positions.push_back(member);
        });
        // Members outside the window were not looked at, so the result counts as truncated even if
        // they would have been skipped.
        if (taken < each.members->size())
            gathered.truncated = true;
    }
    return gathered;
}

} // namespace pondlark
