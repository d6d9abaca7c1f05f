// The recent-catalog list: newest first, at most twelve, bookmarks kept per entry, the legacy form
// read and rewritten, and an unreadable value read as empty.
#include "document/RecentCatalogStore.h"

#include "platform/UserDefaults.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

namespace Store = RecentCatalogStore;

// Gives each test its own folder and its own settings file inside it, so that no list carries
// over. The folder is declared first because the path of the settings file is taken from it.
// Catalogs made here exist on disk, which recording needs for a bookmark, and the stored list is
// read back from the raw setting, with an unreadable value taken as empty.
class RecentCatalogStoreTest : public ::testing::Test {
protected:
    QString catalog(const QString &name)
    {
        const QString path = folder.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    std::vector<Store::Entry> stored() const
    {
        return Store::decodeEntries(defaults.stringValue(Store::defaultsKey)).value_or(std::vector<Store::Entry>{});
    }

    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
};

TEST_F(RecentCatalogStoreTest, RecordingPutsTheCatalogFirstWithABookmark)
{
    const QString first = catalog("First.plk");
    const QString second = catalog("Second.plk");
    Store::recordCatalogURL(QUrl::fromLocalFile(first), defaults);
    // A roundabout spelling of the second folder. The entry must hold the plain path, or one
    // catalog could be listed under several spellings.
    Store::recordCatalogURL(QUrl::fromLocalFile(second + "/../Second.plk/."), defaults);
    // Recording the first catalog again moves it to the front in place of adding a third entry, so
    // three recordings leave two entries.
    Store::recordCatalogURL(QUrl::fromLocalFile(first), defaults);
    const auto entries = stored();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, first);
    EXPECT_EQ(entries[1].path, second);
    EXPECT_TRUE(entries[0].bookmarkDataBase64);
    // A path that differs only in case is another catalog, and a folder that does not exist is
    // listed without a bookmark.
    Store::recordCatalogURL(QUrl::fromLocalFile(folder.filePath("FIRST.plk")), defaults);
    EXPECT_EQ(stored().size(), 3u);
    EXPECT_FALSE(stored()[0].bookmarkDataBase64);
}

TEST_F(RecentCatalogStoreTest, KeepsTwelveAndDropsTheOldest)
{
    // Thirteen recordings, C0 to C12, are one more than the list holds. C0 drops off the end,
    // leaving C12 in front and C1 last. The folders do not exist, which does not keep them off the
    // list.
    for (int index = 0; index < 13; ++index)
        Store::recordCatalogURL(QUrl::fromLocalFile(folder.filePath(QStringLiteral("C%1.plk").arg(index))), defaults);
    const auto entries = stored();
    ASSERT_EQ(entries.size(), 12u);
    EXPECT_EQ(entries.front().path, folder.filePath("C12.plk"));
    EXPECT_EQ(entries.back().path, folder.filePath("C1.plk"));
}

TEST_F(RecentCatalogStoreTest, ALegacyListIsRewrittenInTheCurrentForm)
{
    // The legacy form is a bare array of path strings, with no place for a bookmark.
    defaults.setString(Store::defaultsKey, R"(["/old/A.plk","/old/B.plk","/old/C.plk"])");
    // Recording reads the old list, puts the new catalog before it and writes everything in the
    // current form: one new entry and three old ones make four.
    Store::recordCatalogURL(QUrl::fromLocalFile(catalog("New.plk")), defaults);
    const auto entries = stored();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries[0].bookmarkDataBase64);
    // Old entries keep their order and gain no bookmark from the rewrite.
    EXPECT_EQ(entries[1], (Store::Entry{"/old/A.plk", std::nullopt}));
    EXPECT_EQ(entries[3], (Store::Entry{"/old/C.plk", std::nullopt}));
}

TEST_F(RecentCatalogStoreTest, ResolvingFollowsTheBookmarkElseTheStandardizedURL)
{
    const QString moved = catalog("Moved.plk");
    Store::recordCatalogURL(QUrl::fromLocalFile(moved), defaults);
    // The extra "/./" must not hide the entry: the address is brought to its plain form before the
    // list is searched.
    EXPECT_EQ(Store::resolvedURL(QUrl::fromLocalFile(moved + "/./"), defaults), QUrl::fromLocalFile(moved));
    // No entry matches this address, so the result is the address itself with "x/.." folded away.
    EXPECT_EQ(Store::resolvedURL(QUrl::fromLocalFile("/elsewhere/x/../Other.plk"), defaults),
              QUrl::fromLocalFile("/elsewhere/Other.plk"));
    // The bookmark text is not valid Base64. A damaged bookmark must not make the catalog
    // unreachable, so the address is used as it is.
    defaults.setString(Store::defaultsKey, R"([{"path":"/a/B.plk","bookmarkDataBase64":"%%%"}])");
    EXPECT_EQ(Store::resolvedURL(QUrl::fromLocalFile("/a/B.plk"), defaults), QUrl::fromLocalFile("/a/B.plk"));
}

TEST(RecentCatalogStoreDecoding, ReadsBothFormsAndNothingElse)
{
    struct Case {
        std::optional<QString> text;
        QStringList paths;
    };
    // Covers a missing value, both list forms, and shapes that must give no address: an entry
    // without a path, an object in place of a list, text that is not JSON, and a list of numbers.
    const std::vector<Case> cases{
        {std::nullopt, {}},
        {"[]", {}},
        {R"(["/a/One.plk","/b/Two.json"])", {"/a/One.plk", "/b/Two.json"}},
        {R"([{"path":"/a/One.plk"},{"path":"/b/Two.plk","bookmarkDataBase64":"e30="}])", {"/a/One.plk", "/b/Two.plk"}},
        {R"([{"bookmarkDataBase64":"e30="}])", {}},
        {R"({"path":"/a"})", {}},
        {"not json", {}},
        {R"([1, 2])", {}},
    };
    for (const Case &each : cases) {
        QStringList paths;
        for (const QUrl &url : Store::decodeRecentURLs(each.text))
            paths << url.toLocalFile();
        EXPECT_EQ(paths, each.paths) << each.text.value_or("(none)").toStdString();
    }
    // An empty list is a successful reading, distinct from the missing result an unreadable text
    // gives. The comparison would fail if no value came back.
    EXPECT_EQ(Store::decodeEntries(std::optional<QString>("[]")), std::vector<Store::Entry>{});
    // An entry without a bookmark leaves the key out and does not write a null. The keys stand in
    // alphabetical order, so the bookmark comes before the path.
    EXPECT_EQ(Store::encodeEntries({{"/a/One.plk", std::nullopt}, {"/b", QString("e30=")}}),
              QStringLiteral(R"([{"path":"/a/One.plk"},{"bookmarkDataBase64":"e30=","path":"/b"}])"));
}

} // namespace
} // namespace pondlark
