// The window's record of pictures that cannot be read: a change is announced once per new item,
// and a set a view holds stays as the view was handed it.
#include "thumbnails/UnreadableImages.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(UnreadableImages, AnnouncesNewItemsAndLeavesAHeldSetAlone)
{
    UnreadableImages images;
    int changes = 0;
    QObject::connect(&images, &UnreadableImages::changed, [&] { ++changes; });
    const Uuid first = Uuid::random();
    const Uuid second = Uuid::random();
    EXPECT_TRUE(images.note(first));
    EXPECT_FALSE(images.note(first));
    EXPECT_EQ(changes, 1);

    const std::shared_ptr<const std::unordered_set<Uuid>> held = images.itemIDs();
    EXPECT_TRUE(images.note(second));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(*held, std::unordered_set<Uuid>{first});
    EXPECT_TRUE(images.contains(second));
    EXPECT_EQ(images.itemIDs()->size(), 2u);
}

} // namespace
} // namespace pondlark
