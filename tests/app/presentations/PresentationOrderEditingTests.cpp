// Order moves and their change test over entries and browser rows, and the matrix form of the
// shuffle.
#include "presentations/PresentationOrderEditing.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Entries named by letters; upper case marks the selected ones.
struct Lettered {
    // The entries in their given order; a test passes them to the order functions unchanged.
    std::vector<SavedSlideshowItem> entries;
    std::unordered_set<Uuid> selected;
    // Leads from an entry's id back to its letter, so a reordered list can be compared as a short
    // text.
    std::map<Uuid, char> letters;

    explicit Lettered(std::string_view text)
    {
        for (const char letter : text) {
            // The entry and its catalog item get different random ids. A function that confused
            // the two would find nothing selected.
            SavedSlideshowItem entry{Uuid::random(), Uuid::random(), std::nullopt, std::nullopt, std::nullopt};
            letters[entry.id] = letter;
            // The cast is needed because isupper is undefined for negative values, which a plain
            // char can hold.
            if (std::isupper(static_cast<unsigned char>(letter)))
                selected.insert(entry.id);
            entries.push_back(entry);
        }
    }
    // Keeps the letter case, so the result also shows which entries are selected. An entry that
    // was not made by this object would make at throw.
    std::string text(const std::vector<SavedSlideshowItem> &list) const
    {
        std::string made;
        for (const SavedSlideshowItem &entry : list)
            made += letters.at(entry.id);
        return made;
    }
};

TEST(PresentationOrderEditingTests, TheMovesOfThePartsCases)
{
    struct Case {
        const char *given;
        PresentationOrderMove move;
        const char *expected;
    };
    // For up in aBcD, B passes a and D passes c, giving BaDc. In AbC the A is at the start and
    // stays, while C still passes b, giving ACb. Neighbouring selected entries move as a block, so
    // aBCd becomes BCad. Moving to the top or bottom gathers the selected entries and keeps their
    // order among themselves.
    const Case cases[] = {
        {"aBcD", PresentationOrderMove::top, "BDac"},   {"aBcD", PresentationOrderMove::bottom, "acBD"},
        {"aBcD", PresentationOrderMove::up, "BaDc"},    {"aBcD", PresentationOrderMove::down, "acBD"},
        {"AbC", PresentationOrderMove::up, "ACb"},      {"AbC", PresentationOrderMove::down, "bAC"},
        {"aBCd", PresentationOrderMove::up, "BCad"},    {"aBCd", PresentationOrderMove::down, "adBC"},
        {"ABC", PresentationOrderMove::top, "ABC"},     {"ABC", PresentationOrderMove::down, "ABC"},
        {"A", PresentationOrderMove::up, "A"},          {"A", PresentationOrderMove::bottom, "A"},
        {"abc", PresentationOrderMove::top, "abc"},     {"abc", PresentationOrderMove::down, "abc"},
        {"", PresentationOrderMove::up, ""},            {"", PresentationOrderMove::top, ""},
    };
    for (const Case &c : cases) {
        const Lettered list(c.given);
        SCOPED_TRACE(std::string(c.given) + " " + std::string(storedText(c.move)));
        const auto moved = PresentationOrderEditing::reordered(list.entries, list.selected, c.move);
        EXPECT_EQ(list.text(moved), c.expected);
        // The change test must agree with the actual move, so its expected value is simply whether
        // the two texts differ.
        EXPECT_EQ(PresentationOrderEditing::changesOrder(list.entries, list.selected, c.move),
                  std::string(c.given) != c.expected);
    }
    // A selection of identifiers that match no entry selects nothing.
    const Lettered unknown("abc");
    for (const PresentationOrderMove move : allPresentationOrderMoves)
        EXPECT_FALSE(PresentationOrderEditing::changesOrder(unknown.entries, {Uuid::random()}, move));
}

TEST(PresentationOrderEditingTests, MovesTowardAnEndChangeNothingExactlyWhenTheSelectionIsThere)
{
    // Every selection of five entries: a permutation always, and no change exactly at the ends.
    constexpr int count = 5;
    // Each bit of the mask selects one entry, from 0 for none to 31 for all five. Mask 5 has bits
    // 0 and 2 set and gives AbCde.
    for (unsigned mask = 0; mask < (1u << count); ++mask) {
        std::string given;
        for (int index = 0; index < count; ++index)
            given += char(((mask >> index) & 1u) ? 'A' + index : 'a' + index);
        const Lettered list(given);
        const std::size_t selected = list.selected.size();
        // Two selected entries are at the start when the mask is 3, that is bits 0 and 1.
        const bool atStart = mask == (1u << selected) - 1;
        // For two selected entries this is 31 minus 7, or 24, which is bits 3 and 4. With all five
        // selected both conditions hold.
        const bool atEnd = mask == ((1u << count) - 1) - ((1u << (count - selected)) - 1);
        for (const PresentationOrderMove move : allPresentationOrderMoves) {
            std::string moved = list.text(PresentationOrderEditing::reordered(list.entries, list.selected, move));
            const bool towardStart = move == PresentationOrderMove::top || move == PresentationOrderMove::up;
            EXPECT_EQ(PresentationOrderEditing::changesOrder(list.entries, list.selected, move),
                      selected > 0 && !(towardStart ? atStart : atEnd))
                << given << " " << storedText(move);
            // The letters are all different, so equal sorted texts mean that no entry was lost or
            // doubled by the move.
            std::sort(moved.begin(), moved.end());
            std::string sorted = given;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(moved, sorted);
        }
    }
}

// Moves work on browser rows as well as on plain entries. A row pairs an entry with its catalog
// item, and the selection is matched against the entry's id.
TEST(PresentationOrderEditingTests, BrowserRowsMoveByTheirEntryIdentifier)
{
    const Lettered list("aBc");
    std::vector<PresentationBrowserItem> rows;
    for (const SavedSlideshowItem &entry : list.entries) {
        BrowserItem item;
        item.id = entry.itemID;
        rows.push_back({entry, item});
    }
    const auto moved = PresentationOrderEditing::reordered(rows, list.selected, PresentationOrderMove::top);
    ASSERT_EQ(moved.size(), 3u);
    // Whole rows are compared, so the item must have travelled together with its entry.
    EXPECT_EQ(moved[0], rows[1]);
    EXPECT_EQ(moved[1], rows[0]);
    // The catalog item's identifier selects nothing: rows are entries.
    EXPECT_FALSE(PresentationOrderEditing::changesOrder(rows, {rows[1].item.id}, PresentationOrderMove::top));
}

TEST(PresentationOrderEditingTests, MovesHaveTheirTextsAndTitles)
{
    const std::pair<PresentationOrderMove, const char *> titles[] = {{PresentationOrderMove::top, "Move to Top"},
                                                                     {PresentationOrderMove::bottom, "Move to Bottom"},
                                                                     {PresentationOrderMove::up, "Move Up"},
                                                                     {PresentationOrderMove::down, "Move Down"}};
    for (const auto &[move, title] : titles) {
        EXPECT_EQ(orderMoveTitle(move), QString::fromUtf8(title));
        // The stored text of a move must read back as the same move. Reading is case-sensitive, so
        // Top with a capital is rejected below.
        EXPECT_EQ(fromStoredText<PresentationOrderMove>(storedText(move)), move);
    }
    EXPECT_FALSE(fromStoredText<PresentationOrderMove>("Top"));
    EXPECT_EQ(allPresentationOrderMoves.front(), PresentationOrderMove::top);
}

TEST(PresentationOrderEditingTests, AMatrixShuffleKeepsEveryCellAndEachEntrysOwnValues)
{
    // Six entries fill two rows of three columns: index 4 is in row 1, column 1. Every caption is
    // different, so a value that ended up with the wrong entry shows.
    std::vector<SavedSlideshowItem> previous;
    for (int index = 0; index < 6; ++index)
        previous.push_back({Uuid::random(), Uuid::random(), QStringLiteral("c%1").arg(index), index / 3, index % 3});
    // A generator that always gives the current order still moves the entries: 2^64 - 16 is a
    // multiple of every bound from 2 to 6 and above their surplus.
    PresentationShuffleSource identity([] { return std::uint64_t(0) - 16; });
    const auto shuffled = PresentationOrderEditing::shuffled(previous, identity);
    ASSERT_NE(shuffled, previous);
    // Takes the cells from the previous list by position and everything else from the shuffled
    // one. Without this the entries would carry their old cells along and the matrix would look
    // unshuffled.
    const auto kept = PresentationOrderEditing::keepingMatrixPositions(shuffled, previous);
    ASSERT_EQ(kept.size(), previous.size());
    for (std::size_t index = 0; index < kept.size(); ++index) {
        EXPECT_EQ(kept[index].row, previous[index].row);
        EXPECT_EQ(kept[index].column, previous[index].column);
        EXPECT_EQ(kept[index].id, shuffled[index].id);
        EXPECT_EQ(kept[index].itemID, shuffled[index].itemID);
        EXPECT_EQ(kept[index].caption, shuffled[index].caption);
    }
    // With lists of different lengths the result has one entry here, as there is one earlier cell
    // to give out.
    EXPECT_EQ(PresentationOrderEditing::keepingMatrixPositions(shuffled, {previous[0]}).size(), 1u);
}

} // namespace
} // namespace pondlark
