// Grants to live access: bad grants are skipped, one folder is one entry, every start is stopped.
#include "catalog/OriginalFolderAccessManager.h"

#include "originals/OriginalFolderAccessGrant.h"
#include "platform/SecurityScopedBookmark.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QDir>

namespace pondlark {
namespace {

// The tests make bookmarks of real folders, wrap them in grants and hand these to a manager, then
// compare its active paths and returned counts with the access count kept per path outside it.
// Each activation replaces the one before, so a folder's access count must be back at zero once no
// manager holds it.
OriginalFolderAccessGrant grantFor(const QString &bookmarkBase64)
{
    OriginalFolderAccessGrant grant;
    grant.id = Uuid::random();
    grant.bookmarkDataBase64 = bookmarkBase64;
    return grant;
}

QString bookmarkOf(const QString &path)
{
    return QString::fromLatin1(SecurityScopedBookmark::create(path).value().toBase64());
}

TEST(OriginalFolderAccessManagerTests, OpensWhatOpensAndBalancesAccess)
{
    testing::TemporaryDirectory folder;
    const QString photos = QString::fromStdString((folder / "photos").string());
    const QString gone = QString::fromStdString((folder / "gone").string());
    QDir().mkpath(photos);
    // The folder is made, bookmarked and removed again, which gives a well-formed bookmark that
    // leads nowhere.
    QDir().mkpath(gone);
    const QString goneBookmark = bookmarkOf(gone);
    QDir().rmdir(gone);

    OriginalFolderAccessManager manager;
    int published = 0;
    QObject::connect(&manager, &OriginalFolderAccessManager::activeFolderPathsChanged, [&] { ++published; });
    const QString photosBookmark = bookmarkOf(photos);
    // This is the good bookmark with a line break after four characters; it must be refused, not
    // read with the break ignored.
    QString wrapped = photosBookmark;
    wrapped.insert(4, u'\n');
    // Of six grants, four fail: the bad text, the broken line, the removed folder and the relative
    // path. The last two name one folder, the second by way of "..", so the path must be tidied
    // before it is compared.
    const OriginalFolderAccessCounts counts = manager.activate(
        {grantFor("not base64!"), grantFor(wrapped), grantFor(goneBookmark),
         grantFor(QString::fromLatin1(QByteArray("{\"path\":\"relative\"}").toBase64())), grantFor(photosBookmark),
         grantFor(bookmarkOf(photos + "/../photos"))});
    EXPECT_EQ(manager.activeFolderPaths(), QSet<QString>{photos});
    // Two grants of one folder make one active folder; every grant that did not open is counted.
    EXPECT_EQ(counts, (OriginalFolderAccessCounts{1, 0, 4}));
    // One activation publishes once, however many grants it was given.
    EXPECT_EQ(published, 1);
    EXPECT_EQ(SecurityScopedBookmark::accessCount(photos), 1);

    // Activating the same folder again must not stack a second access on the first.
    manager.activate({grantFor(photosBookmark)});
    EXPECT_EQ(SecurityScopedBookmark::accessCount(photos), 1);
    manager.activate({});
    EXPECT_TRUE(manager.activeFolderPaths().isEmpty());
    EXPECT_EQ(SecurityScopedBookmark::accessCount(photos), 0);

    {
        // The access count outlives the manager, so its destructor has to stop what is still open.
        OriginalFolderAccessManager ending;
        ending.activate({grantFor(photosBookmark)});
        EXPECT_EQ(SecurityScopedBookmark::accessCount(photos), 1);
    }
    EXPECT_EQ(SecurityScopedBookmark::accessCount(photos), 0);
}

TEST(OriginalFolderAccessManagerTests, AFolderMadeAnewOpensButCountsAsStale)
{
    testing::TemporaryDirectory folder;
    const QString photos = QString::fromStdString((folder / "photos").string());
    QDir().mkpath(photos);
    const QString old = bookmarkOf(photos);
    // Another folder, made while the first exists so it cannot reuse its number, takes its place.
    QDir().mkpath(photos + "2");
    QDir().rmdir(photos);
    QDir().rename(photos + "2", photos);
    OriginalFolderAccessManager manager;
    // A stale folder is counted as active and as stale, not as failed.
    EXPECT_EQ(manager.activate({grantFor(old)}), (OriginalFolderAccessCounts{1, 1, 0}));
    EXPECT_EQ(manager.activeFolderPaths(), QSet<QString>{photos});
}

TEST(OriginalFolderAccessManagerTests, StopOnNewManagerPublishesEmpty)
{
    OriginalFolderAccessManager manager;
    int published = 0;
    QObject::connect(&manager, &OriginalFolderAccessManager::activeFolderPathsChanged, [&] { ++published; });
    // The signal comes even with nothing to stop, so it does not prove that the paths changed.
    manager.stopAccessingAll();
    EXPECT_EQ(published, 1);
    EXPECT_TRUE(manager.activeFolderPaths().isEmpty());
}

TEST(SecurityScopedBookmarkTests, ReplacedFolderIsStale)
{
    testing::TemporaryDirectory folder;
    const QString path = QString::fromStdString((folder / "a").string());
    QDir().mkpath(path);
    const QByteArray bookmark = SecurityScopedBookmark::create(path).value();
    // The bookmark is fresh while its folder stands; this shows that the replacement below is what
    // makes it stale.
    EXPECT_FALSE(SecurityScopedBookmark::resolve(bookmark)->isStale);
    QDir().mkpath(path + "x");
    QDir().rmdir(path);
    QDir().rename(path + "x", path);
    const auto resolution = SecurityScopedBookmark::resolve(bookmark);
    ASSERT_TRUE(resolution);
    EXPECT_EQ(resolution->path, path);
    // This is valid JSON but not an object with a path, so it resolves to nothing.
    EXPECT_FALSE(SecurityScopedBookmark::resolve("[1]"));
}

} // namespace
} // namespace pondlark
