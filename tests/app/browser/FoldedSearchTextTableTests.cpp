// The search text table against a plain map of what was set: replaced and kept path texts, the
// lookups across the sort-ins of a large build, compaction and texts larger than a block.
#include "browser/FoldedSearchTextTable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace pondlark {
namespace {

struct Held {
    std::string text;
    std::optional<std::string> pathText;
};

class FoldedSearchTextTableTest : public ::testing::Test {
protected:
    FoldedSearchTextTable table;
    std::map<Uuid, Held> model;

    void set(const Uuid &id, const std::string &text, std::optional<std::string> pathText)
    {
        table.set(id, text, pathText);
        Held &held = model[id];
        held.text = text;
        if (pathText)
            held.pathText = std::move(pathText);
    }

    // Every id set finds its latest texts, by lookup and through its entry, and nothing else does.
    void expectHoldsModel()
    {
        ASSERT_EQ(table.size(), model.size());
        for (const auto &[id, held] : model) {
            const std::uint32_t entry = table.find(id);
            ASSERT_NE(entry, FoldedSearchTextTable::noEntry);
            EXPECT_EQ(table.find(id, entry), entry);
            EXPECT_EQ(table.find(id, (entry + 1) % model.size()), entry);
            ASSERT_TRUE(table.text(id));
            EXPECT_EQ(*table.text(id), held.text);
            EXPECT_EQ(table.pathText(entry), held.pathText);
        }
        const Uuid stranger = Uuid::random();
        EXPECT_EQ(table.find(stranger), FoldedSearchTextTable::noEntry);
        EXPECT_FALSE(table.text(stranger));
        EXPECT_FALSE(table.pathText(stranger));
        EXPECT_FALSE(table.text(FoldedSearchTextTable::noEntry));
    }
};

TEST_F(FoldedSearchTextTableTest, PathTextsAreSetReplacedOrKept)
{
    const Uuid first = Uuid::random();
    const Uuid second = Uuid::random();
    const Uuid third = Uuid::random();
    expectHoldsModel();
    // Each step: the item, its word text, its path text or none (the one held stays).
    const struct {
        const Uuid *id;
        std::string text;
        std::optional<std::string> pathText;
    } steps[] = {
        {&first, "beach sand", "beach /a/b.jpg /a/b.jpg"},
        {&second, "", std::nullopt},
        {&first, "beach sand dunes", std::nullopt},
        {&third, "hill", ""},
        {&second, "no path yet", "x /c.png /c.png"},
        {&first, "b", "b /d/e.jpg /d/e.jpg /v"},
        {&third, std::string(300, 'h'), std::nullopt},
    };
    for (const auto &step : steps) {
        set(*step.id, step.text, step.pathText);
        expectHoldsModel();
    }
}

// Many items, in the order of a build, then patches of some and more items added: the recent
// ones are sorted in again and again, and every lookup still lands.
TEST_F(FoldedSearchTextTableTest, LookupsHoldAcrossSortInsAndPatches)
{
    std::mt19937 random(7);
    std::vector<Uuid> ids;
    for (int index = 0; index < 5000; ++index) {
        ids.push_back(Uuid::random());
        const std::string name = "img_" + std::to_string(index) + ".jpg";
        set(ids.back(), "words of " + name, name + " /photos/" + name + " /photos/" + name);
    }
    table.finishBuild();
    expectHoldsModel();
    for (int round = 0; round < 3000; ++round) {
        if (round % 3 == 0)
            ids.push_back(Uuid::random());
        const Uuid &id = ids[random() % ids.size()];
        set(id, "patched " + std::to_string(round),
            round % 2 ? std::optional("p" + std::to_string(round)) : std::nullopt);
    }
    expectHoldsModel();
}

// Rewriting the same items over and over leaves mostly replaced texts behind, which compaction
// drops; the texts still held, kept path texts among them, are the latest.
TEST_F(FoldedSearchTextTableTest, CompactionKeepsEveryLiveText)
{
    std::vector<Uuid> ids;
    for (int index = 0; index < 40; ++index) {
        ids.push_back(Uuid::random());
        set(ids.back(), "first", "path " + std::to_string(index));
    }
    for (int round = 0; round < 200; ++round) {
        const std::size_t slot = std::size_t(round) % ids.size();
        set(ids[slot], std::string(100 + round, char('a' + round % 26)),
            slot % 4 == 0 ? std::optional("new " + std::to_string(round)) : std::nullopt);
    }
    expectHoldsModel();
}

TEST_F(FoldedSearchTextTableTest, TextsLargerThanABlockAreHeldWhole)
{
    const Uuid small = Uuid::random();
    const Uuid large = Uuid::random();
    set(small, "small", "s");
    set(large, std::string(5 << 20, 'w'), std::string(2 << 20, 'p'));
    set(small, "still small", std::nullopt);
    expectHoldsModel();
}

} // namespace
} // namespace pondlark
