// Folder grants: new grants are distinct, paths are cleaned once and for all, only strict Base64
// gives bookmark data, and the JSON form needs all five keys.
#include "originals/OriginalFolderAccessGrant.h"

#include "app/presentations/RequiredKeys.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(OriginalFolderAccessGrantTests, GrantsFromEqualInputsAreDistinctAndStandardized)
{
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/Volumes/Photos/./2024/../Trips/"));
    const QByteArray bookmark(1500, '\x7f');
    const auto first = OriginalFolderAccessGrant::made(folder, bookmark, 42);
    const auto second = OriginalFolderAccessGrant::made(folder, bookmark, 42);
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.folderPath, QStringLiteral("/Volumes/Photos/Trips"));
    EXPECT_EQ(first.createdAt, 42);
    EXPECT_EQ(first.modifiedAt, 42);
    // A long bookmark is written on one line and decodes to the same bytes.
    EXPECT_FALSE(first.bookmarkDataBase64.contains(u'\n'));
    EXPECT_EQ(first.bookmarkData(), bookmark);
    EXPECT_EQ(first.displayName(), QStringLiteral("Trips"));
}

TEST(OriginalFolderAccessGrantTests, StandardizingCleansThePathAsAPathAndIsIdempotent)
{
    for (const char *path : {"/a/b/", "/a/./b", "/a/c/../b", "/a//b", "/a/b/."}) {
        OriginalFolderAccessGrant grant;
        grant.folderPath = QString::fromUtf8(path);
        const OriginalFolderAccessGrant once = grant.standardized();
        EXPECT_EQ(once.folderPath, QStringLiteral("/a/b")) << path;
        EXPECT_EQ(once.standardized(), once) << path;
    }
    // Read as a path: URL escapes and "#" are characters of a folder name.
    OriginalFolderAccessGrant named;
    named.folderPath = QStringLiteral("/Shoots/100%25 #1/");
    EXPECT_EQ(named.standardized().folderPath, QStringLiteral("/Shoots/100%25 #1"));
    EXPECT_EQ(named.displayName(), QStringLiteral("100%25 #1"));
    named.folderPath = QStringLiteral("/");
    EXPECT_EQ(named.displayName(), QStringLiteral("/"));
}

TEST(OriginalFolderAccessGrantTests, OnlyStrictBase64GivesBookmarkData)
{
    const std::vector<std::pair<const char *, std::optional<QByteArray>>> cases{
        {"", QByteArray()},
        {"QUJD", QByteArray("ABC")},
        {"QUI=", QByteArray("AB")},
        {"QQ==", QByteArray("A")},
        {"QQ=", std::nullopt},      // length not a multiple of four
        {"QQ", std::nullopt},       // padding left out
        {"Q===", std::nullopt},     // three padding characters
        {"QQ==QUJD", std::nullopt}, // padding before the end
        {"Q=Q=", std::nullopt},
        {"QU\nJD", std::nullopt},   // a line break
        {"QU JD", std::nullopt},    // a space
        {"QUJD ", std::nullopt},
        {"QU-_", std::nullopt},     // the URL alphabet
        {"QUJ\xc3\xa9", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        OriginalFolderAccessGrant grant;
        grant.bookmarkDataBase64 = QString::fromUtf8(text);
        EXPECT_EQ(grant.bookmarkData(), expected) << text;
    }
}

TEST(OriginalFolderAccessGrantTests, JSONNeedsAllFiveKeysAndRoundTrips)
{
    const CatalogJSONEncoder encoder = CatalogJSONEncoder::catalog();
    const CatalogJSONDecoder decoder = CatalogJSONDecoder::catalog();
    const OriginalFolderAccessGrant grant{Uuid::random(), QStringLiteral("/Photos"), QStringLiteral("QUJD"), 1000, 2000};
    const CatalogJSONValue written = grant.toJSON(encoder);
    EXPECT_EQ(written.asObject()->size(), 5u);
    EXPECT_EQ(OriginalFolderAccessGrant::fromJSON(parseCatalogJSON(encoder.text(written)), {}, decoder), grant);
    testing::expectEveryKeyRequired(written, {"id", "folderPath", "bookmarkDataBase64", "createdAt", "modifiedAt"},
                                    [&](const CatalogJSONValue &value) {
                                        return OriginalFolderAccessGrant::fromJSON(value, {}, decoder);
                                    });
    for (const auto &[key, value] : {std::pair{"id", "not-a-uuid"}, std::pair{"createdAt", "last week"}}) {
        CatalogJSONValue copy = written;
        (*copy.asObject())[key] = CatalogJSONValue::string(value);
        EXPECT_THROW(OriginalFolderAccessGrant::fromJSON(copy, {}, decoder), CatalogDecodingError) << key;
    }
    // A bookmark that does not decode leaves the record as it was.
    CatalogJSONValue broken = written;
    (*broken.asObject())["bookmarkDataBase64"] = CatalogJSONValue::string("not base64!");
    const OriginalFolderAccessGrant read = OriginalFolderAccessGrant::fromJSON(broken, {}, decoder);
    EXPECT_EQ(read.bookmarkDataBase64, QStringLiteral("not base64!"));
    EXPECT_FALSE(read.bookmarkData());
}

} // namespace
} // namespace pondlark
