// The iView import rules: remapping, labels, metadata, cleaned terms, the tally's summary and
// loading a catalog file with its options.
#include "IViewCatalogBuilder.h"
#include "support/TemporaryDirectory.h"
#include "support/UnprivilegedChild.h"

#include "database/CatalogPackageError.h"
#include "legacy/IViewImporter.h"

#include <QFile>

#include <gtest/gtest.h>

#include <system_error>

namespace pondlark {
namespace {

using namespace pondlark::testing;

// Checks the import from its small rules up to whole files. The first two tests call the path,
// label, term, metadata and summary functions on values built in memory, with no file involved.
// The last two write a built catalog to a temporary folder and pass its URL through the options to
// loadRecords, which either returns records or throws. Failures come in two kinds: system_error
// for a missing file or a folder, CatalogPackageError for denied access.
TEST(IViewImporter, RemappingLabelsAndTerms)
{
    IViewImportOptions options;
    // Both prefixes match the first path below. The shorter one would give
    // /Volumes/Archive/2003/a.tif, so the expected /Archive2003/a.tif shows that the longer prefix
    // wins although it is written second.
    options.pathRemapping = {{QStringLiteral("/Volumes/OldDisk"), QStringLiteral("/Volumes/Archive")},
                             {QStringLiteral("/Volumes/OldDisk/2003"), QStringLiteral("/Archive2003")}};
    EXPECT_EQ(options.remappedPath(QStringLiteral("/Volumes/OldDisk/2003/a.tif")), QStringLiteral("/Archive2003/a.tif"));
    EXPECT_EQ(options.remappedPath(QStringLiteral("/Volumes/OldDisk/b.tif")), QStringLiteral("/Volumes/Archive/b.tif"));
    // Prefixes are compared case-sensitively, and a path that matches none comes back unchanged.
    EXPECT_EQ(options.remappedPath(QStringLiteral("/volumes/OldDisk/b.tif")), QStringLiteral("/volumes/OldDisk/b.tif"));

    // An index with no colour name of its own, such as 2 or 7, gets a numbered name, while zero,
    // negative and absent indexes give no label at all.
    for (const auto &[index, name] : std::vector<std::pair<std::optional<std::int64_t>, std::optional<QString>>>{
             {1, QStringLiteral("Red")},
             {5, QStringLiteral("Purple")},
             {2, QStringLiteral("iView Label 2")},
             {7, QStringLiteral("iView Label 7")},
             {0, std::nullopt},
             {-3, std::nullopt},
             {std::nullopt, std::nullopt}}) {
        IViewCatalogRecord record;
        record.labelIndex = index;
        EXPECT_EQ(record.labelName(), name);
    }
    // Terms are trimmed, empty ones dropped and repeats ignored regardless of case. The first
    // spelling stays, so ROME adds nothing after Rome, and the order is kept.
    EXPECT_EQ(IViewImporter::cleanedTerms({QStringLiteral(" Rome "), QStringLiteral("ROME"), QString(), QStringLiteral("Paris")}),
              (QStringList{QStringLiteral("Rome"), QStringLiteral("Paris")}));

    IViewCatalogRecord termsOnly;
    termsOnly.keywords = {QStringLiteral("  "), QStringLiteral("Beach")};
    // Differs from the keyword only in case, so the result must still hold a single Beach.
    termsOnly.categories = {QStringLiteral("beach")};
    const auto metadata = IViewImporter::itemMetadata(termsOnly, QStringLiteral("/a.jpg"));
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->keywords, QStringList{QStringLiteral("Beach")});
    EXPECT_EQ(metadata->sourcePath, QStringLiteral("/a.jpg"));
    // A record with no content and no source path yields no metadata object rather than an empty
    // one.
    EXPECT_FALSE(IViewImporter::itemMetadata(IViewCatalogRecord{}, std::nullopt));

    IViewCatalogRecord ranged;
    EXPECT_FALSE(ranged.hasEmbeddedThumbnail());
    // The byte range alone counts as having a thumbnail, even though no image bytes were loaded.
    ranged.embeddedThumbnailRange = BrowserItemByteRange{10, 20};
    EXPECT_TRUE(ranged.hasEmbeddedThumbnail());
}

TEST(IViewImporter, TallyAndSummary)
{
    IViewImportTally tally;
    using Preview = BrowserItemPreviewStatus;
    using Original = BrowserItemOriginalStatus;
    // Each call adds one record and sorts it twice, by preview and by original: three calls give 2
    // + 1 previews and 1 + 2 originals.
    IViewImporter::countRecord(tally, Preview::catalogThumbnailPresent, Original::available);
    IViewImporter::countRecord(tally, Preview::catalogThumbnailPresent, Original::offline);
    IViewImporter::countRecord(tally, Preview::catalogThumbnailMissing, Original::offline);
    EXPECT_EQ(IViewImporter::summaryText(QStringLiteral("Photos.ivc"), tally),
              QStringLiteral("Opened Photos.ivc: 3 records, 2 catalog thumbs, 1 no thumbs, 1 originals found, 2 offline"));
    // An imported original raises the total to 4 but neither thumbnail count, which stay at 2 and
    // 1. The unknown and parser note parts appear only now that they are no longer zero.
    IViewImporter::countRecord(tally, Preview::importedOriginal, Original::unknown);
    tally.parserNoteCount = 1;
    EXPECT_EQ(IViewImporter::summaryText(QStringLiteral("P.ivc"), tally),
              QStringLiteral("Opened P.ivc: 4 records, 2 catalog thumbs, 1 no thumbs, 1 originals found, 2 offline, "
                             "1 unknown, 1 parser notes"));
}

TEST(IViewImporter, LoadRecordsAppliesTheOptions)
{
    const TemporaryDirectory temporary;
    const QString folder = QString::fromStdString(temporary.path().string());
    IViewCatalogBuilder builder;
    RecordArea area;
    area.headerPath = "OldDisk:2003:a.jpg";
    area.fixedBlock = {{1, 1, 1}};
    area.thumbnail = jpeg();
    builder.addRecord(area.bytes(), 1);
    const QString path = folder + QStringLiteral("/old.ivc");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(builder.finished());
    // Closing flushes the buffered bytes, so loadRecords sees the complete catalog when it opens
    // the path itself.
    file.close();

    IViewImportOptions options;
    options.sourceFile = QUrl::fromLocalFile(path);
    // The rule has no leading slash because the volume name is dropped first: OldDisk:2003:a.jpg
    // becomes 2003/a.jpg, then Archive/2003/a.jpg. The HFS path keeps its original form.
    options.pathRemapping = {{QStringLiteral("2003"), QStringLiteral("Archive/2003")}};
    // Turning thumbnails off leaves out the image bytes but still records where they lie in the
    // file.
    options.importThumbnails = false;
    const std::vector<IViewCatalogRecord> records = IViewImporter::loadRecords(options);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].posixPath, QStringLiteral("Archive/2003/a.jpg"));
    EXPECT_EQ(records[0].hfsPath, QStringLiteral("OldDisk:2003:a.jpg"));
    EXPECT_TRUE(records[0].embeddedThumbnailRange);
    EXPECT_FALSE(records[0].embeddedThumbnail);

    options.sourceFile = QUrl::fromLocalFile(folder + QStringLiteral("/missing.ivc"));
    EXPECT_THROW(IViewImporter::loadRecords(options), std::system_error);
    options.sourceFile = QUrl::fromLocalFile(folder);
    EXPECT_THROW(IViewImporter::loadRecords(options), std::system_error);
}

TEST(IViewImporter, ADeniedCatalogIsRefusedAsDenied)
{
    const TemporaryDirectory temporary;
    // Lets other users pass through the temporary folder, so that the refusal comes from the
    // locked folder inside it.
    std::filesystem::permissions(temporary.path(), std::filesystem::perms::all, std::filesystem::perm_options::add);
    const std::filesystem::path locked = temporary.path() / "locked";
    std::filesystem::create_directories(locked);
    const QString path = QString::fromStdString((locked / "old.ivc").string());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(IViewCatalogBuilder("HD:Photos:a.jpg").finished(false));
    }
    // Must follow the write above, since without search permission on the folder the file can't be
    // reached by its path.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // Permission bits don't stop a privileged user, so the load has to run without privileges for
    // the denial to happen.
    testing::runUnprivileged([&] {
        IViewImportOptions options;
        options.sourceFile = QUrl::fromLocalFile(path);
        try {
            IViewImporter::loadRecords(options);
            // Without this line a load that succeeded would let the test pass.
            ADD_FAILURE() << "a denied catalog must not be read";
        } catch (const CatalogPackageError &error) {
            EXPECT_EQ(error.errorCase(), CatalogPackageError::Case::accessDenied);
        }
    });
    // Gives the owner access again so that the folder's contents can be removed during cleanup.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

} // namespace
} // namespace pondlark
