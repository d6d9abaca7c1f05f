// The copy of an item array that background jobs share: one copy per owner and revision while a
// job holds it, a fresh one after any change, and a copy per job with the switch off.
#include "items/SharedItemsCopy.h"

#include <gtest/gtest.h>

#include <vector>

namespace pondlark {
namespace {

std::vector<BrowserItem> itemsTitled(std::initializer_list<const char *> titles)
{
    std::vector<BrowserItem> items;
    for (const char *title : titles) {
        BrowserItem item;
        item.id = Uuid::random();
        item.title = QString::fromUtf8(title);
        items.push_back(std::move(item));
    }
    return items;
}

TEST(SharedItemsCopyTests, JobsOfOneRevisionShareACopyAndAChangeMakesANewOne)
{
    SharedItemsCopy copies;
    const Uuid owner = Uuid::random();
    std::vector<BrowserItem> items = itemsTitled({"a", "b"});
    const auto first = copies.of(items, owner, 1);
    EXPECT_EQ(*first, items);
    EXPECT_EQ(copies.of(items, owner, 1), first);
    EXPECT_EQ(copies.held(owner, 1), first);

    // The array moves on: a held copy keeps what it had, a new job sees the change.
    items[0].title = QStringLiteral("changed");
    const auto second = copies.of(items, owner, 2);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->front().title, QStringLiteral("a"));
    EXPECT_EQ(second->front().title, QStringLiteral("changed"));
    // Another owner's array at the same revision number is not this one.
    const std::vector<BrowserItem> others = itemsTitled({"x"});
    const Uuid otherOwner = Uuid::random();
    auto elsewhere = copies.of(others, otherOwner, 2);
    EXPECT_EQ(*elsewhere, others);

    // Nothing is kept once the jobs let go: the next copy is made from the items as they are.
    std::vector<BrowserItem> later = itemsTitled({"c"});
    std::weak_ptr<const std::vector<BrowserItem>> released = elsewhere;
    elsewhere.reset();
    EXPECT_TRUE(released.expired());
    EXPECT_EQ(copies.held(otherOwner, 2), nullptr);
    EXPECT_EQ(*copies.of(later, owner, 3), later);
}

TEST(SharedItemsCopyTests, WithTheSwitchOffEveryJobCopiesForItself)
{
    setSharesItemsCopies(false);
    SharedItemsCopy copies;
    const Uuid owner = Uuid::random();
    const std::vector<BrowserItem> items = itemsTitled({"a"});
    const auto first = copies.of(items, owner, 1);
    const auto second = copies.of(items, owner, 1);
    const auto held = copies.held(owner, 1);
    setSharesItemsCopies(true);
    EXPECT_EQ(held, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(*first, items);
    EXPECT_EQ(*second, items);
}

} // namespace
} // namespace pondlark
