// The sidecar reports' JSON forms and how a catalog fills them.
#include "metadata/SidecarReports.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace pondlark {
namespace {

// Text that does not parse gives an empty object, because the document is then null. A typing
// error in a literal would therefore look like missing keys.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

TEST(SidecarReports, AConflictRoundTripsAndNeedsItsThreeRequiredKeys)
{
    MetadataConflict conflict{Uuid::random(), QStringLiteral("/a/p.jpg"), QStringLiteral("/a/p.xmp"), 12.5,
                              std::nullopt, MetadataSyncStatus::writeFailed};
    EXPECT_EQ(MetadataConflict::fromJSON(conflict.toJSON()), conflict);
    // An absent time is left out of the object, and the round trip above shows that it reads back
    // as absent.
    EXPECT_FALSE(conflict.toJSON().contains(QStringLiteral("sidecarModifiedAt")));

    // The media ID may be missing and an unknown key is ignored.
    const auto read = MetadataConflict::fromJSON(
        json(R"({"mediaPath":"/m","sidecarPath":"/s","status":"sidecarNewer","other":1})"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->mediaID, std::nullopt);
    EXPECT_EQ(read->status, MetadataSyncStatus::sidecarNewer);
    // The first two rows each lack a required key, the third has a status in the wrong case. The
    // last shows that a media ID may be absent but not malformed.
    for (const char *bad : {R"({"sidecarPath":"/s","status":"inSync"})", R"({"mediaPath":"/m","status":"inSync"})",
                            R"({"mediaPath":"/m","sidecarPath":"/s","status":"InSync"})",
                            R"({"mediaPath":"/m","sidecarPath":"/s","status":"inSync","mediaID":"nope"})"})
        EXPECT_FALSE(MetadataConflict::fromJSON(json(bad))) << bad;
}

TEST(SidecarReports, DiagnosticsCountACatalogAndNeedEveryKey)
{
    std::vector<BrowserItem> items(4);
    items[0].sidecarPath = QStringLiteral("/a.xmp");
    items[1].metadataSyncStatus = MetadataSyncStatus::mirefoldNewer;
    items[2].metadataSyncStatus = MetadataSyncStatus::missingOriginal;
    items[3].metadataSyncStatus = MetadataSyncStatus::missingOriginal;
    const CatalogDiagnostics counted = CatalogDiagnostics::of(items);
    EXPECT_EQ(counted, (CatalogDiagnostics{4, 1, 1, 1, 0, 2, 0}));
    EXPECT_EQ(CatalogDiagnostics::fromJSON(counted.toJSON()), counted);
    QJsonObject missing = counted.toJSON();
    // This count is 0, so the refusal shows that a missing key is not read as zero.
    missing.remove(QStringLiteral("writeFailedCount"));
    EXPECT_FALSE(CatalogDiagnostics::fromJSON(missing));
    // A sidecar path alone makes no conflict; the status decides.
    EXPECT_EQ(MetadataConflict::of(items[0]), std::nullopt);
    EXPECT_EQ(MetadataConflict::of(items[2])->status, MetadataSyncStatus::missingOriginal);
}

} // namespace
} // namespace pondlark
