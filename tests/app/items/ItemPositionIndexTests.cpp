// The position index answers as an unordered map filled in list order would: the first position
// of each ID, for lists below, at and above the size where it splits into regions, filled on
// every core or on one, from random IDs and from IDs that differ in one byte only.
#include "items/ItemPositionIndex.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace pondlark {
namespace {

// IDs counting up in their last bytes, as no random source makes them.
Uuid countedID(std::uint32_t n)
{
    Uuid::Bytes bytes{};
    for (int k = 0; k < 4; ++k)
        bytes[15 - k] = static_cast<std::uint8_t>(n >> (8 * k));
    return Uuid(bytes);
}

// Every 7th ID repeats an earlier one.
std::vector<Uuid> listOf(std::size_t count, bool random)
{
    std::vector<Uuid> ids;
    for (std::size_t index = 0; index < count; ++index) {
        if (index % 7 == 6)
            ids.push_back(ids[index / 2]);
        else
            ids.push_back(random ? Uuid::random() : countedID(static_cast<std::uint32_t>(index)));
    }
    return ids;
}

void expectFirstPositions(const ItemPositionIndex &index, const std::vector<Uuid> &ids)
{
    std::unordered_map<Uuid, std::int64_t> expected;
    for (std::size_t position = 0; position < ids.size(); ++position)
        expected.try_emplace(ids[position], static_cast<std::int64_t>(position));
    ASSERT_EQ(index.size(), expected.size());
    for (const auto &[id, position] : expected) {
        const ItemPositionIndex::Entry *found = index.find(id);
        ASSERT_NE(found, index.end());
        EXPECT_EQ(found->second, position);
    }
    EXPECT_FALSE(index.contains(countedID(0xFFFFFFFF)));
    EXPECT_FALSE(index.contains(Uuid::random()));
}

TEST(ItemPositionIndex, KeepsTheFirstPositionOfEachIDAtEverySize)
{
    for (const std::size_t count : {0, 1, 2047, 2048, 5000, 70'000}) {
        for (const bool random : {true, false}) {
            SCOPED_TRACE(::testing::Message() << count << (random ? " random" : " counted"));
            const std::vector<Uuid> ids = listOf(count, random);
            const ItemPositionIndex parallel = ItemPositionIndex::of(ids);
            expectFirstPositions(parallel, ids);
            ItemPositionIndex::buildsInParallel() = false;
            const ItemPositionIndex serial = ItemPositionIndex::of(ids);
            ItemPositionIndex::buildsInParallel() = true;
            EXPECT_TRUE(serial == parallel);
            // Grown one ID at a time, as an import appends, it holds the same.
            ItemPositionIndex appended;
            for (std::size_t position = 0; position < ids.size(); ++position)
                appended.try_emplace(ids[position], static_cast<std::int64_t>(position));
            EXPECT_TRUE(appended == parallel);
        }
    }
}

TEST(ItemPositionIndex, AppendsAfterABuildAndClears)
{
    const std::vector<Uuid> ids = listOf(10'000, true);
    ItemPositionIndex index = ItemPositionIndex::of(std::span(ids).first(6000));
    for (std::size_t position = 6000; position < ids.size(); ++position)
        EXPECT_EQ(index.try_emplace(ids[position], static_cast<std::int64_t>(position)), position % 7 != 6);
    expectFirstPositions(index, ids);
    EXPECT_EQ(index.at(ids[1]), 1);
    EXPECT_THROW(index.at(Uuid::random()), std::out_of_range);
    EXPECT_FALSE(index == ItemPositionIndex::of(std::span(ids).first(6000)));

    index.clear();
    EXPECT_TRUE(index.empty());
    EXPECT_FALSE(index.contains(ids[0]));
    EXPECT_TRUE(index.try_emplace(ids[0], 3));
    EXPECT_EQ(index.at(ids[0]), 3);
}

} // namespace
} // namespace pondlark
