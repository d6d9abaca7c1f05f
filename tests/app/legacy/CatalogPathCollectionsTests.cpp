// The catalog-set and folder lists collected at open and save: the saved spellings first, one
// entry per path ignoring letter case, in natural order; the kit's lists agree for every case.
#include "database/CatalogPaths.h"
#include "items/BrowserText.h"
#include "items/FolderPaths.h"
#include "legacy/CatalogPathCollections.h"
#include "records/CatalogItem.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Texts = std::vector<std::string>;

// Lets one table of plain texts feed the Qt side and the standard-string side, so both are checked
// on the same input.
QStringList qt(const Texts &texts)
{
    return qtTexts(texts);
}

// One table row for both tests. The inner lists of `items` are read differently: as set paths in
// the first test, and as at most one file path in the second. `expected` is compared in order, so
// it states the sorting as well as the spelling.
struct ListCase {
    const char *name;
    Texts saved;
    std::vector<Texts> items;
    Texts expected;
};

// Runs the same row through both implementations, one on BrowserItem with Qt strings and one on
// CatalogItem with standard strings. A rule changed on one side alone fails here.
TEST(CatalogPathCollections, SetListsFollowTheSavedSpellingAndAgreeWithTheKit)
{
    // In "normal forms meet", " Travel | | 2019 " loses its outer spaces and its blank component
    // and becomes "Travel|2019", which merges with the first item's path, while "|Travel||"
    // becomes "Travel". No parent is invented: "Travel|Rome" does not bring in "Travel".
    const ListCase cases[] = {
        {"the saved form wins", {"Travel|Rome"}, {{"travel|rome", "Work"}}, {"Travel|Rome", "Work"}},
        {"an earlier item's spelling wins", {}, {{"Family"}, {"FAMILY", "family"}}, {"Family"}},
        {"normal forms meet", {" Travel | | 2019 "}, {{"Travel|2019"}, {"|Travel||"}}, {"Travel", "Travel|2019"}},
        {"inner spaces stay", {}, {{" New  York | Day 1"}}, {"New  York|Day 1"}},
        {"blank and separator-only paths drop", {"   "}, {{"", "|||", " | \t |"}}, {}},
        {"empty inputs", {}, {}, {}},
        {"digit runs by value", {"Set 10"}, {{"Set 2", "set 1"}}, {"set 1", "Set 2", "Set 10"}},
    };
    for (const ListCase &each : cases) {
        SCOPED_TRACE(each.name);
        std::vector<BrowserItem> items;
        std::vector<CatalogItem> stored;
        for (const Texts &sets : each.items) {
            items.emplace_back().catalogSets = qt(sets);
            stored.emplace_back().catalogSets = sets;
        }
        EXPECT_EQ(collectCatalogSetPaths(items, qt(each.saved)), qt(each.expected));
        EXPECT_EQ(CatalogPaths::normalizedCatalogSetPaths(stored, each.saved), each.expected);
    }
}

// Folders come from the parent of each original: "/P/2019/a.jpg" gives "/P/2019" and "/root.jpg"
// gives "/". Saved folders go through the same normal form, so a trailing slash does not make a
// second entry.
TEST(CatalogPathCollections, FolderListsFollowTheSavedSpellingAndAgreeWithTheKit)
{
    // Each item holds one original, named by the single entry of its list; an empty list is an
    // item without one.
    const ListCase cases[] = {
        {"one folder by letter case", {}, {{"/P/2019/a.jpg"}, {"/p/2019/b.jpg"}}, {"/P/2019"}},
        {"the saved spelling wins", {"/p/2019/"}, {{"/P/2019/a.jpg"}}, {"/p/2019"}},
        {"dots resolve, blanks drop", {" /a/./b/../c ", "  "}, {{"/a/c/x.jpg"}}, {"/a/c"}},
        {"items without an original add nothing", {}, {{}, {"/root.jpg"}}, {"/"}},
        {"natural order", {"/Roll 10"}, {{"/Roll 9/x.jpg"}}, {"/Roll 9", "/Roll 10"}},
    };
    for (const ListCase &each : cases) {
        SCOPED_TRACE(each.name);
        std::vector<BrowserItem> items;
        std::vector<CatalogItem> stored;
        for (const Texts &file : each.items) {
            BrowserItem &item = items.emplace_back();
            CatalogItem &record = stored.emplace_back();
            // The item is added to both vectors even when it has no file, so the collectors meet
            // an item whose location was left unset.
            if (!file.empty()) {
                item.fileURL = QUrl::fromLocalFile(qtText(file.front()));
                record.filePath = file.front();
            }
        }
        EXPECT_EQ(collectCatalogFolderPaths(items, qt(each.saved)), qt(each.expected));
        EXPECT_EQ(CatalogPaths::normalizedCatalogFolderPaths(stored, each.saved), each.expected);
    }
}

TEST(CatalogPathCollections, TheSingleRulesOfPathsAndLists)
{
    const QStringList romes = {QStringLiteral("Rome"), QStringLiteral("rome"), QStringLiteral("ROME"),
                               QStringLiteral("Paris")};
    // The first spelling met is the one kept. The exact variant below treats the three spellings
    // of Rome as different texts and leaves the list as it is.
    EXPECT_EQ(uniquedIgnoringCase(romes), (QStringList{QStringLiteral("Rome"), QStringLiteral("Paris")}));
    EXPECT_EQ(uniqued(romes), romes);
    EXPECT_EQ(uniqued({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    QStringList sets = {QStringLiteral("Set 10"), QStringLiteral("set 3"), QStringLiteral("Set 2")};
    // Plain character order would put "Set 10" before "Set 2" and "set 3" last, so this input
    // tells the two orders apart.
    sortLocalizedStandard(sets);
    EXPECT_EQ(sets, (QStringList{QStringLiteral("Set 2"), QStringLiteral("set 3"), QStringLiteral("Set 10")}))
        << "case-insensitive, digit runs by value";

    const struct {
        const char *given;
        std::optional<const char *> expected;
    } folders[] = {{"/Volumes/Photos/", "/Volumes/Photos"}, {" /a/./b/../c ", "/a/c"}, {"/", "/"},
                   {" \t\n", std::nullopt}};
    // A relative folder resolves against the working directory of the test run, so the expected
    // text has to be built at run time.
    const std::string relative = std::filesystem::current_path().string() + "/Photos";
    EXPECT_EQ(standardizedFolderPath(QStringLiteral("Photos/./")), qtText(relative));
    EXPECT_EQ(CatalogPaths::normalizedFolderPath("Photos/./"), relative);
    for (const auto &each : folders) {
        SCOPED_TRACE(each.given);
        const std::optional<QString> app = standardizedFolderPath(QString::fromUtf8(each.given));
        const std::optional<std::string> kit = CatalogPaths::normalizedFolderPath(each.given);
        // These must be assertions that end the test: the values are dereferenced below, which is
        // invalid on an empty optional.
        ASSERT_EQ(app.has_value(), each.expected.has_value());
        ASSERT_EQ(kit.has_value(), each.expected.has_value());
        if (each.expected) {
            EXPECT_EQ(*app, QString::fromUtf8(*each.expected));
            EXPECT_EQ(*kit, *each.expected);
        }
    }
}

} // namespace
} // namespace pondlark
