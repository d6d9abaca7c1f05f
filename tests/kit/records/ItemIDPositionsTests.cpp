// The positions of item identifiers, flat and in nodes alike: the first position of a repeated
// identifier is kept, the table grows past the room it was made with, and identifiers that differ
// only in their first or last bytes are told apart.
#include "records/ItemIDPositions.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

Uuid idWithByte(std::size_t index, std::uint8_t value)
{
    Uuid::Bytes bytes{};
    bytes[index] = value;
    return Uuid(bytes);
}

TEST(ItemIDPositions, KeepsTheFirstPositionOfEachIdentifierEitherWay)
{
    for (const bool flat : {true, false}) {
        setKeepsItemIDPositionsFlat(flat);
        std::vector<Uuid> ids;
        for (int value = 0; value < 200; ++value)
            ids.push_back(idWithByte(value % 2 == 0 ? 0 : 15, std::uint8_t(value / 2 + 1)));
        ItemIDPositions positions(4); // made small: it grows
        for (std::size_t index = 0; index < ids.size(); ++index)
            EXPECT_TRUE(positions.insert(ids[index], std::int64_t(index))) << index;
        EXPECT_FALSE(positions.insert(ids[7], 1000)) << "a repeat keeps the first position";
        for (std::size_t index = 0; index < ids.size(); ++index)
            EXPECT_EQ(positions.find(ids[index]), std::optional<std::int64_t>(std::int64_t(index))) << index;
        EXPECT_EQ(positions.find(idWithByte(8, 1)), std::nullopt);

        const std::vector<Uuid> repeated{ids[3], ids[1], ids[3], ids[0], ids[1]};
        const DistinctItemIDs distinct(repeated);
        EXPECT_EQ(distinct.ids(), (std::vector<Uuid>{ids[3], ids[1], ids[0]})) << flat;
        for (std::size_t index = 0; index < distinct.size(); ++index)
            EXPECT_EQ(distinct.positions().find(distinct.ids()[index]), std::optional(std::int64_t(index))) << flat;
        EXPECT_EQ(distinct.positions().find(ids[2]), std::nullopt) << flat;
        EXPECT_TRUE(DistinctItemIDs({}).ids().empty());
    }
    setKeepsItemIDPositionsFlat(true);
}

} // namespace
} // namespace pondlark
