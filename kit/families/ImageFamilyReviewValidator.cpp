/*
 * Lays the proposed decisions over the stored ones and judges the resulting state as a whole, so a
 * new link is tested against links already in the catalog. Duplicates are ruled out first, then
 * each decision is checked alone while its accepted link is collected into a child-to-parent map,
 * and last that map is walked for loops. The loop walk relies on the earlier passes: both ends of
 * a collected link exist, and no item is its own parent. Nothing is written to the arguments; the
 * outcome is either a plain return or a thrown error.
 */
#include "families/ImageFamilyReviewValidator.h"

#include "records/ItemIDPositions.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace pondlark {
namespace {

using Kind = ImageFamilyValidationError::Kind;
using Status = ImageFamilyReviewDecision::Status;

const char *description(Kind kind)
{
    switch (kind) {
    case Kind::duplicateItemID:
        return "The catalog contains duplicate item IDs; review cannot identify items safely.";
    case Kind::duplicateDecision:
        return "A batch contains more than one review for the same child.";
    case Kind::missingItem:
        return "A proposed item or parent is no longer present in the catalog.";
    case Kind::missingParent:
        return "An accepted relationship requires a parent.";
    case Kind::selfParent:
        return "An image cannot be its own parent.";
    case Kind::unexpectedParent:
        return "An unrelated decision must not select a parent.";
    case Kind::cycle:
        return "These relationships would create a parent cycle. Correct a link before applying the batch.";
    }
    // Reached only by a value that matches no enumerator.
    return "";
}

[[noreturn]] void fail(Kind kind, const Uuid &item)
{
    throw ImageFamilyValidationError(kind, {item});
}

} // namespace

ImageFamilyValidationError::ImageFamilyValidationError(Kind kind, std::vector<Uuid> items)
    : std::runtime_error(description(kind)), kind_(kind), items_(std::move(items))
{
}

void ImageFamilyReviewValidator::validate(const std::vector<Uuid> &itemIDs,
                                          const std::vector<ImageFamilyReviewDecision> &existing,
                                          const std::vector<ImageFamilyReviewDecision> &proposed)
{
    ItemIDPositions items(itemIDs.size());
    for (std::size_t position = 0; position < itemIDs.size(); ++position) {
        if (!items.insert(itemIDs[position], std::int64_t(position)))
            fail(Kind::duplicateItemID, itemIDs[position]);
    }
    // Ordered by the child's canonical text, the order decisions are judged in.
    std::map<std::string, const ImageFamilyReviewDecision *> filed;
    for (const ImageFamilyReviewDecision &decision : existing) {
        if (!filed.try_emplace(decision.childID.uuidString(), &decision).second)
            fail(Kind::duplicateDecision, decision.childID);
    }
    // Kept apart from filed, which already holds the stored decisions: a proposal for a stored
    // child is a replacement, and only a second proposal for it is a duplicate.
    std::unordered_set<Uuid> proposedChildren;
    for (const ImageFamilyReviewDecision &decision : proposed) {
        if (!proposedChildren.insert(decision.childID).second)
            fail(Kind::duplicateDecision, decision.childID);
        // The stored decision drops out before any link is judged. With A under B stored,
        // proposing B under A alone is a cycle, but proposing A unrelated in the same batch lets
        // it pass. The map holds pointers into the caller's vectors, so neither may change during
        // the call.
        filed.insert_or_assign(decision.childID.uuidString(), &decision);
    }
    std::unordered_map<Uuid, Uuid> parentOf;
    for (const auto &entry : filed) {
        const ImageFamilyReviewDecision &decision = *entry.second;
        const bool isProposal = proposedChildren.contains(decision.childID);
        if (!items.find(decision.childID)) {
            if (isProposal)
                fail(Kind::missingItem, decision.childID);
            // Skips the status and parent checks too, and adds no link.
            continue;
        }
        if (decision.status == Status::accepted && !decision.parentID)
            fail(Kind::missingParent, decision.childID);
        if (decision.status == Status::unrelated && decision.parentID)
            fail(Kind::unexpectedParent, decision.childID);
        if (!decision.parentID)
            continue;
        if (items.find(*decision.parentID)) {
            if (*decision.parentID == decision.childID)
                fail(Kind::selfParent, *decision.parentID);
            // Links of any other status are checked for existence and self-reference but cannot
            // form a cycle.
            if (decision.status == Status::accepted)
                parentOf.emplace(decision.childID, *decision.parentID);
        } else if (isProposal) {
            fail(Kind::missingItem, *decision.parentID);
        }
    }
    // Items whose chain of parents is known to end without a loop. Stopping at one is sound, and
    // it keeps shared ancestors from being walked again.
    std::unordered_set<Uuid> finished;
    for (const auto &entry : filed) {
        const Uuid start = entry.second->childID;
        if (finished.contains(start))
            continue;
        std::vector<Uuid> path;
        std::unordered_map<Uuid, std::size_t> positionOnPath;
        std::optional<Uuid> at = start;
        while (at && !finished.contains(*at)) {
            // With A under B, B under C and C under B, the path is A, B, C when B comes up again
            // at position 1. The error then lists B, C, B and leaves out A, which only leads into
            // the loop.
            if (const auto seen = positionOnPath.find(*at); seen != positionOnPath.end()) {
                std::vector<Uuid> loop(path.begin() + std::ptrdiff_t(seen->second), path.end());
                loop.push_back(*at);
                throw ImageFamilyValidationError(Kind::cycle, std::move(loop));
            }
            positionOnPath.emplace(*at, path.size());
            path.push_back(*at);
            const auto parent = parentOf.find(*at);
            at = parent == parentOf.end() ? std::nullopt : std::optional<Uuid>(parent->second);
        }
        finished.insert(path.begin(), path.end());
    }
}

} // namespace pondlark
