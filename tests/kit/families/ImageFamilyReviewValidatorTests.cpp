// The review decision check: each rule's error with its item, the order in which errors are met,
// tolerance of stored decisions about items gone, and the loops of accepted parents.
#include "families/ImageFamilyReviewValidator.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Kind = ImageFamilyValidationError::Kind;
using Status = ImageFamilyReviewDecision::Status;

// Identifiers whose texts sort as their letters do: a < b < c < d, and gone is not an item.
Uuid id(char letter)
{
    // The letter must be a hexadecimal digit, because the parsed result is dereferenced without a
    // check.
    return *Uuid::parse(std::string(8, letter) + "-0000-4000-8000-000000000000");
}
const Uuid a = id('A'), b = id('B'), c = id('C'), gone = id('F');

// The status defaults to accepted, so a case that names no status describes an accepted link, the
// kind that the loop check follows.
ImageFamilyReviewDecision decision(Uuid child, std::optional<Uuid> parent, Status status = Status::accepted)
{
    ImageFamilyReviewDecision made;
    made.childID = child;
    made.parentID = parent;
    made.status = status;
    return made;
}

// Existing decisions are those already stored and proposed ones are about to be applied. They are
// kept apart because the same content can be an error when proposed and be tolerated when stored.
struct Case {
    const char *name;
    std::vector<Uuid> items;
    std::vector<ImageFamilyReviewDecision> existing;
    std::vector<ImageFamilyReviewDecision> proposed;
    // Absent: the decisions pass.
    std::optional<ImageFamilyValidationError> error;
};

TEST(ImageFamilyReviewValidator, RulesAndTheirOrder)
{
    const std::vector<Uuid> abc{a, b, c};
    // Several cases hold a second condition to fix precedence. The stored decision on an item that
    // is gone does not hide the repeated item. In the replacement case the stored decision would
    // itself lack a parent, but the proposal for the same child takes its place. In the case on
    // child order c comes first in the list, yet b is reported because it sorts first. A loop is
    // given from its first item back to that item, so the chain leading in from 0 is left out of
    // a, b, a.
    const std::vector<Case> cases{
        {"repeated item",
         {a, b, a},
         {decision(gone, a)},
         {},
         ImageFamilyValidationError(Kind::duplicateItemID, {a})},
        {"two stored for one child",
         abc,
         {decision(a, b), decision(a, b)},
         {},
         ImageFamilyValidationError(Kind::duplicateDecision, {a})},
        {"two proposed for one child",
         abc,
         {},
         {decision(b, a), decision(b, c, Status::rejected)},
         ImageFamilyValidationError(Kind::duplicateDecision, {b})},
        {"a proposal replaces the stored one",
         abc,
         {decision(a, std::nullopt)},
         {decision(a, std::nullopt, Status::rejected)},
         std::nullopt},
        {"proposed child gone",
         abc,
         {},
         {decision(gone, a)},
         ImageFamilyValidationError(Kind::missingItem, {gone})},
        {"stored child gone", abc, {decision(gone, a)}, {}, std::nullopt},
        {"proposed parent gone",
         abc,
         {},
         {decision(a, gone)},
         ImageFamilyValidationError(Kind::missingItem, {gone})},
        {"stored parent gone", abc, {decision(a, gone)}, {}, std::nullopt},
        {"accepted without parent",
         abc,
         {},
         {decision(b, std::nullopt)},
         ImageFamilyValidationError(Kind::missingParent, {b})},
        {"unrelated with parent",
         abc,
         {},
         {decision(b, a, Status::unrelated)},
         ImageFamilyValidationError(Kind::unexpectedParent, {b})},
        {"deferred either way",
         abc,
         {},
         {decision(a, b, Status::deferred), decision(b, std::nullopt, Status::deferred)},
         std::nullopt},
        {"rejected self parent",
         abc,
         {},
         {decision(c, c, Status::rejected)},
         ImageFamilyValidationError(Kind::selfParent, {c})},
        {"errors in child order",
         abc,
         {},
         {decision(c, c, Status::rejected), decision(b, std::nullopt)},
         ImageFamilyValidationError(Kind::missingParent, {b})},
        {"two-link loop",
         abc,
         {decision(a, b)},
         {decision(b, a)},
         ImageFamilyValidationError(Kind::cycle, {a, b, a})},
        {"a chain into a loop",
         {a, b, id('0')},
         {decision(a, b), decision(b, a)},
         {decision(id('0'), a)},
         ImageFamilyValidationError(Kind::cycle, {a, b, a})},
        {"a chain", abc, {}, {decision(a, b), decision(b, c)}, std::nullopt},
        {"rejected back link", abc, {}, {decision(a, b), decision(b, a, Status::rejected)}, std::nullopt},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        try {
            ImageFamilyReviewValidator::validate(testCase.items, testCase.existing, testCase.proposed);
            // This line is reached when validate returns normally, so a case that expected an
            // error fails here.
            EXPECT_FALSE(testCase.error.has_value());
        } catch (const ImageFamilyValidationError &error) {
            // The assertion has to come before the dereference below, and it prints the message of
            // an error that no case expected.
            ASSERT_TRUE(testCase.error.has_value()) << error.what();
            // The comparison includes the items, so naming the wrong child or giving the loop from
            // another starting point fails as well.
            EXPECT_EQ(error, *testCase.error);
        }
    }
    // The message is a fixed sentence for the kind; the identifiers of the loop do not appear in
    // it.
    EXPECT_STREQ(
        ImageFamilyValidationError(Kind::cycle, {a, a}).what(),
        "These relationships would create a parent cycle. Correct a link before applying the batch.");
}

} // namespace
} // namespace pondlark
