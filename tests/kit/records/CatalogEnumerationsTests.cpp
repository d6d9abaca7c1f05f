// Stored texts, the tolerant status parsers, the JSON form of an item's source and file stamps.
#include "records/CatalogEnumerations.h"
#include "support/CatalogPrinters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace pondlark {
namespace {

// Stored texts are a format of their own: neither the enumerator's name nor the display text may
// stand in for them. The lookup reports an unknown text as no value, while JSON decoding throws.
TEST(CatalogEnumerations, StoredTextsAreExactAndCaseSensitive)
{
    EXPECT_EQ(fromStoredText<CatalogPresentationAssetRole>("still_image"),
              CatalogPresentationAssetRole::stillImage);
    EXPECT_EQ(fromStoredText<CatalogPresentationAssetRole>("stillImage"), std::nullopt);
    EXPECT_EQ(storedText(CatalogPresentationAssetSourceKind::thumbnailDerived), "thumbnail_derived");
    EXPECT_EQ(storedText(CatalogColorLabel::grey), "grey");
    // The lookups take stored texts only, never display texts.
    EXPECT_EQ(fromStoredText<CatalogOriginalStatus>("Original found"), std::nullopt);
    EXPECT_EQ(fromStoredText<CatalogFitMode>("Fit"), std::nullopt);

    try {
        json::decodeEnumeration<CatalogPresentationAssetRole>(CatalogJSONValue::string("stillImage"),
                                                              {"role"}, "CatalogPresentationAssetRole");
        FAIL() << "a case name is not a stored text";
    } catch (const CatalogDecodingError &error) {
        // The value is a string, so its type is right and only its content is wrong; hence
        // corrupted data and not a type mismatch.
        EXPECT_EQ(error.errorCase(), CatalogDecodingError::Case::dataCorrupted);
    }
}

// An unrecognized text falls back by source: a folder import reads as an imported original, and an
// iView item as thumbnail present or missing, depending on the flag.
TEST(CatalogEnumerations, PreviewStatusParsesEveryFormAndFallsBackBySource)
{
    const CatalogItemSource folder = CatalogItemSource::folderImport();
    const CatalogItemSource iView = CatalogItemSource::iViewCatalog("Archive");
    using S = CatalogPreviewStatus;
    struct Case {
        const char *text;
        CatalogItemSource source;
        bool hasThumbnail;
        S expected;
    };
    // In the first nine rows the source and flag are chosen so that the fallback would give
    // another answer. "Imported file" with an iView source and no thumbnail would otherwise read
    // as missing, so the row passes only if the text itself is recognized. The lower-case "catalog
    // thumbnail present" is not, and does end up as missing.
    const Case cases[] = {
        {"Imported original", iView, false, S::importedOriginal},
        {"importedOriginal", iView, false, S::importedOriginal},
        {"Imported file", iView, false, S::importedOriginal},
        {"Catalog thumbnail present", folder, false, S::catalogThumbnailPresent},
        {"catalogThumbnailPresent", folder, false, S::catalogThumbnailPresent},
        {"Catalog thumb", folder, false, S::catalogThumbnailPresent},
        {"No catalog thumbnail", folder, true, S::catalogThumbnailMissing},
        {"catalogThumbnailMissing", folder, true, S::catalogThumbnailMissing},
        {"No catalog thumb", folder, true, S::catalogThumbnailMissing},
        {"imported original", folder, false, S::importedOriginal},
        {"catalog thumbnail present", iView, false, S::catalogThumbnailMissing},
        {"", iView, true, S::catalogThumbnailPresent},
        {"", folder, false, S::importedOriginal},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseCatalogPreviewStatus(c.text, c.source, c.hasThumbnail), c.expected)
            << '"' << c.text << '"';

    // The flag is again set against the expected status: false for thumbnail present, true for the
    // others. Falling back would therefore give the wrong status, so display texts and short
    // labels must be parsed themselves.
    for (const auto &[status, stored] : StoredTexts<S>::table) {
        EXPECT_EQ(parseCatalogPreviewStatus(displayText(status), iView, status != S::catalogThumbnailPresent),
                  status);
        EXPECT_EQ(parseCatalogPreviewStatus(shortLabel(status), iView, status != S::catalogThumbnailPresent),
                  status);
    }
}

// Stored and display texts are both accepted, but only in their exact case. "Offline" is neither,
// since the display text is "Original offline", and like other unrecognized texts it reads as
// unknown, without an error.
TEST(CatalogEnumerations, OriginalStatusParsesStoredAndDisplayTexts)
{
    using S = CatalogOriginalStatus;
    const std::pair<const char *, S> cases[] = {
        {"Original found", S::available}, {"available", S::available},
        {"Original offline", S::offline}, {"offline", S::offline},
        {"Offline", S::unknown},          {"Original unknown", S::unknown},
        {"unknown", S::unknown},          {"", S::unknown},
        {"Available", S::unknown},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(parseCatalogOriginalStatus(text), expected) << '"' << text << '"';
    EXPECT_EQ(displayText(S::available), "Original found");
    EXPECT_EQ(displayText(CatalogPreviewStatus::catalogThumbnailMissing), "No catalog thumbnail");
}

TEST(CatalogItemSource, StoredKindAndName)
{
    using Source = CatalogItemSource;
    // An absent name and an empty one differ: absent gets the default name, while empty is kept as
    // it is.
    EXPECT_EQ(Source::fromStoredKind("iViewCatalog", std::string("Archive")),
              Source::iViewCatalog("Archive"));
    EXPECT_EQ(Source::fromStoredKind("iViewCatalog", std::nullopt),
              Source::iViewCatalog("Saved iView catalog"));
    EXPECT_EQ(Source::fromStoredKind("iViewCatalog", std::string()), Source::iViewCatalog(""));
    // The kind is matched with its case, and a kind that does not match becomes a folder import,
    // which drops the name.
    EXPECT_EQ(Source::fromStoredKind("iviewcatalog", std::string("Archive")), Source::folderImport());
    EXPECT_EQ(Source::fromStoredKind("folderImport", std::string("ignored")).name, "");
    EXPECT_EQ(Source::iViewCatalog("x").storedKind(), "iViewCatalog");
    EXPECT_EQ(Source::folderImport().storedKind(), "folderImport");
    EXPECT_NE(Source::iViewCatalog("a"), Source::iViewCatalog("b"));
}

TEST(CatalogItemSource, JSONFormRoundTrips)
{
    const CatalogItemSource sources[] = {CatalogItemSource::folderImport(),
                                         CatalogItemSource::iViewCatalog("A/B")};
    // Paired by index with the sources above. The case name is the single key, and the catalog's
    // name sits under "_0" inside it; a folder import keeps an empty object there.
    const char *texts[] = {R"({"folderImport":{}})", R"({"iViewCatalog":{"_0":"A/B"}})"};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(serializeCatalogJSON(sources[i].toJSON(), false), texts[i]);
        EXPECT_EQ(CatalogItemSource::fromJSON(parseCatalogJSON(texts[i]), {}), sources[i]);
    }
    // Unknown keys are ignored, both beside the case key and inside it, so they do not count
    // towards the one key that is expected.
    EXPECT_EQ(CatalogItemSource::fromJSON(parseCatalogJSON(R"({"iViewCatalog":{"_0":"A"},"other":1})"), {}),
              CatalogItemSource::iViewCatalog("A"));
    EXPECT_EQ(CatalogItemSource::fromJSON(parseCatalogJSON(R"({"folderImport":{"x":1}})"), {}),
              CatalogItemSource::folderImport());
}

TEST(CatalogItemSource, JSONDecodingErrors)
{
    const JSONCodingPath path{"source"};
    // None, an unknown one, and two known keys all fail in the same way, because exactly one known
    // case key is required. The error carries the path of the source itself, not of a key within
    // it.
    for (const char *text : {"{}", R"({"other":{}})", R"({"folderImport":{},"iViewCatalog":{"_0":"A"}})"}) {
        try {
            CatalogItemSource::fromJSON(parseCatalogJSON(text), path);
            FAIL() << text;
        } catch (const CatalogDecodingError &error) {
            EXPECT_EQ(error.errorCase(), CatalogDecodingError::Case::typeMismatch) << text;
            EXPECT_EQ(error.debugDescription(), "Invalid number of keys found, expected one.");
            EXPECT_EQ(error.codingPath(), path);
        }
    }
    // Here the number of keys is right or the value is not an object at all. A missing "_0" is
    // reported as a missing key, while a wrong type at any level, including a bare string in place
    // of the object, is a type mismatch.
    const std::pair<const char *, CatalogDecodingError::Case> failures[] = {
        {R"({"iViewCatalog":{}})", CatalogDecodingError::Case::keyNotFound},
        {R"({"iViewCatalog":{"_0":7}})", CatalogDecodingError::Case::typeMismatch},
        {R"({"iViewCatalog":"A"})", CatalogDecodingError::Case::typeMismatch},
        {R"({"folderImport":[]})", CatalogDecodingError::Case::typeMismatch},
        {R"("folderImport")", CatalogDecodingError::Case::typeMismatch},
    };
    for (const auto &[text, kind] : failures) {
        try {
            CatalogItemSource::fromJSON(parseCatalogJSON(text), path);
            FAIL() << text;
        } catch (const CatalogDecodingError &error) {
            EXPECT_EQ(error.errorCase(), kind) << text;
        }
    }
}

// Gives each test its own temporary folder. GoogleTest calls TearDown even after a fatal failure
// in the test body, so the folder is removed then too.
class CatalogFileStampTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "stamp-XXXXXX").string();
        // A fatal failure in SetUp keeps the test body from running, so no test works with an
        // empty folder path.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void write(const std::filesystem::path &file, const std::string &content)
    {
        // The temporary stream is closed at the end of this statement. The tests depend on that:
        // they set the modification time right after writing, and a later flush would change it
        // again.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    }

    std::filesystem::path folder;
};

TEST_F(CatalogFileStampTest, StampsSizeAndModificationTime)
{
    const auto file = folder / "catalog.sqlite";
    // A file that does not exist gives no stamp instead of an error, and so does a folder without
    // a database.
    EXPECT_EQ(CatalogFileStamp::ofFile(file), std::nullopt);
    EXPECT_EQ(CatalogFileStamp::ofDatabase(folder), std::nullopt);

    write(file, "0123456789");
    // A time with a fraction of a second, to show the nanoseconds are kept.
    const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(file, when);
    const auto stamp = CatalogFileStamp::ofFile(file);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->byteSize, 10);
    // The stamp holds seconds, so one hour is 3600. The tolerance of 5 covers the time that passes
    // between the two clock readings.
    EXPECT_NEAR(stamp->modificationDate, catalogNow() - 3600, 5);
    // The database stamp takes the folder and finds catalog.sqlite in it, so both calls must
    // agree.
    EXPECT_EQ(CatalogFileStamp::ofDatabase(folder), stamp);

    // Same length, same modification time: the stamp cannot tell; a new time shows the change.
    write(file, "abcdefghij");
    std::filesystem::last_write_time(file, when);
    EXPECT_EQ(CatalogFileStamp::ofFile(file), stamp);
    // One microsecond is enough to make the stamps differ, which they could not do reliably if
    // only whole seconds were kept.
    std::filesystem::last_write_time(file, when + std::chrono::microseconds(1));
    EXPECT_NE(CatalogFileStamp::ofFile(file), stamp);
}

} // namespace
} // namespace pondlark
