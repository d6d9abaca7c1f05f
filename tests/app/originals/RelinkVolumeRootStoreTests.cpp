// Remembered volume roots: the key of a catalog, what counts as stored, and the suggestion.
#include "originals/RelinkVolumeRootStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// The random id keeps entries of the same volume distinct.
RelinkCatalogEntry onVolume(std::optional<QString> volume)
{
    RelinkCatalogEntry entry;
    entry.id = Uuid::random();
    entry.volumeName = std::move(volume);
    return entry;
}

// Expands each pair into that many entries: Photos 5 and Archive 5 become ten, the Photos ones
// first.
std::vector<RelinkCatalogEntry> entries(std::initializer_list<std::pair<std::optional<QString>, int>> counts)
{
    std::vector<RelinkCatalogEntry> result;
    for (const auto &[volume, count] : counts) {
        for (int i = 0; i < count; ++i)
            result.push_back(onVolume(volume));
    }
    return result;
}

TEST(RelinkVolumeRootStoreTests, RootsAreKeptPerCatalogAndSuggestedForTheLargestVolume)
{
    QTemporaryDir directory;
    UserDefaults defaults(directory.filePath(QStringLiteral("settings.ini")));
    RelinkVolumeRootStore store(defaults);
    const QUrl catalog = QUrl::fromLocalFile(QStringLiteral("/Users/ann/Cats/Main.plk"));

    EXPECT_EQ(RelinkVolumeRootStore::defaultsKey(catalog), QStringLiteral("relink.volumeRoots./Users/ann/Cats/Main.plk"));
    // A "." segment and a trailing slash do not change the key, so one catalog cannot end up with
    // two sets of roots.
    EXPECT_EQ(RelinkVolumeRootStore::defaultsKey(QUrl::fromLocalFile(QStringLiteral("/Users/ann/./Cats/Main.plk/"))),
              RelinkVolumeRootStore::defaultsKey(catalog));
    // Without a catalog URL a fixed key takes the place of the path.
    EXPECT_EQ(RelinkVolumeRootStore::defaultsKey(std::nullopt), QStringLiteral("relink.volumeRoots.<unsaved>"));

    // Names are trimmed and lower-cased before they become keys, and the folder is cleaned and
    // given a trailing slash.
    store.remember({" Photos ", "ARCHIVE"}, QUrl::fromLocalFile(QStringLiteral("/Backups/./Disk1/")), catalog);
    const std::map<QString, QUrl> roots = store.roots(catalog);
    EXPECT_EQ(roots, (std::map<QString, QUrl>{{"archive", QUrl::fromLocalFile("/Backups/Disk1/")},
                                             {"photos", QUrl::fromLocalFile("/Backups/Disk1/")}}));
    EXPECT_TRUE(store.roots(std::nullopt).empty());

    // Replaces the root of Photos only; the first case below still finds Archive's old one.
    store.remember({"Photos"}, QUrl::fromLocalFile(QStringLiteral("/Elsewhere")), catalog);
    struct Case {
        const char *name;
        std::vector<RelinkCatalogEntry> entries;
        std::optional<QString> root;
    };
    // At five entries each, "archive" sorts before "photos" and its root is suggested. Other leads
    // with nine but has no root, so Photos follows with one. Missing and empty volume names count
    // for nothing.
    const std::vector<Case> cases{
        {"tie broken by key", entries({{"Photos", 5}, {"Archive", 5}}), "/Backups/Disk1/"},
        {"largest volume", entries({{"photos ", 6}, {"Archive", 5}}), "/Elsewhere/"},
        {"volume without a root passed over", entries({{"Other", 9}, {"PHOTOS", 1}}), "/Elsewhere/"},
        {"no volume names", entries({{std::nullopt, 4}, {QString(), 3}}), std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> root = store.suggestedRoot(c.entries, catalog);
        EXPECT_EQ(root ? std::optional<QString>(root->path()) : std::nullopt, c.root) << c.name;
    }

    // One value that is not a string voids the whole dictionary, the well-formed "photos" entry
    // included.
    defaults.setDictionary(RelinkVolumeRootStore::defaultsKey(catalog), {{"photos", "/a"}, {"archive", 7}});
    EXPECT_TRUE(store.roots(catalog).empty());
    EXPECT_FALSE(store.suggestedRoot(entries({{"Photos", 1}}), catalog));
    defaults.setString(RelinkVolumeRootStore::defaultsKey(catalog), QStringLiteral("/a"));
    EXPECT_TRUE(store.roots(catalog).empty());
    // Remembering over an unusable value starts a new dictionary in its place.
    store.remember({"Photos"}, QUrl::fromLocalFile(QStringLiteral("/b")), catalog);
    EXPECT_EQ(store.roots(catalog), (std::map<QString, QUrl>{{"photos", QUrl::fromLocalFile("/b/")}}));
}

} // namespace
} // namespace pondlark
