// Folder grants: their standard path form and their strict JSON form.
#include "records/CatalogDocument.h"
#include "support/CatalogPrinters.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pondlark {
namespace {

// The result is worked out from the text of the path, so these folders need not exist. Repeated
// and trailing slashes and "." disappear, ".." removes the component before it, and at the root it
// has nothing left to remove.
TEST(CatalogFolderAccessGrant, StandardizedPathIsAbsoluteAndLexical)
{
    // Relative inputs are resolved against the working directory, which depends on how the tests
    // are started, so the expectation is built at run time.
    const std::string current = std::filesystem::current_path().string();
    const std::pair<std::string, std::string> cases[] = {
        {"/Users/a/../b/./c/", "/Users/b/c"},
        {"/Users/b/c", "/Users/b/c"},
        {"/Users//b///", "/Users/b"},
        {"/..", "/"},
        {"/", "/"},
        {"Pictures/./2024/../2025", current + "/Pictures/2025"},
        {".", current},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(CatalogFolderAccessGrant::standardizedFolderPath(input), expected) << input;

    // Only the folder path may change; comparing the whole grant shows that the identifier,
    // bookmark and dates are carried over.
    CatalogFolderAccessGrant grant{Uuid::random(), "/x/y/../z/", "Ym9vaw==", 1, 2};
    CatalogFolderAccessGrant expected = grant;
    expected.folderPath = "/x/z";
    EXPECT_EQ(grant.standardized(), expected);
}

TEST(CatalogFolderAccessGrant, StandardizedPathKeepsSymbolicLinks)
{
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and the
    // folder's name can be read only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "grant-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    std::filesystem::create_directories(folder / "real" / "inner");
    std::filesystem::create_directory_symlink(folder / "real" / "inner", folder / "link");

    // The trailing slash goes, but the link's name stays and is not replaced by real/inner.
    EXPECT_EQ(CatalogFolderAccessGrant::standardizedFolderPath((folder / "link/").string()),
              (folder / "link").string());
    // ".." of a link goes back to the link's own folder, not to the target's.
    EXPECT_EQ(CatalogFolderAccessGrant::standardizedFolderPath((folder / "link" / ".." / "real").string()),
              (folder / "real").string());
    std::filesystem::remove_all(folder);
}

TEST(CatalogFolderAccessGrant, JSONFormHasExactlyFiveRequiredKeys)
{
    // Parsed from lower case, yet the JSON below holds the identifier in upper case.
    const auto id = *Uuid::parse("0e9d8f4c-1b2a-4c3d-9e8f-7a6b5c4d3e2f");
    const CatalogFolderAccessGrant grant{id, "/Volumes/Photos", "Ym9vaw==", 1709647629, 1709647630};
    const CatalogJSONValue encoded = grant.toJSON(CatalogJSONEncoder::catalog());
    EXPECT_EQ(
        serializeCatalogJSON(encoded, false),
        R"({"bookmarkDataBase64":"Ym9vaw==","createdAt":"2024-03-05T14:07:09Z","folderPath":"/Volumes/Photos",)"
        R"("id":"0E9D8F4C-1B2A-4C3D-9E8F-7A6B5C4D3E2F","modifiedAt":"2024-03-05T14:07:10Z"})");
    EXPECT_EQ(CatalogFolderAccessGrant::fromJSON(encoded, {}, CatalogJSONDecoder::catalog()), grant);

    for (const std::string key : {"id", "folderPath", "bookmarkDataBase64", "createdAt", "modifiedAt"}) {
        // A fresh copy on each pass keeps the other four keys in place, so the error can only come
        // from the one removed.
        CatalogJSONValue missing = encoded;
        missing.asObject()->erase(key);
        try {
            CatalogFolderAccessGrant::fromJSON(missing, {}, CatalogJSONDecoder::catalog());
            FAIL() << key;
        } catch (const CatalogDecodingError &error) {
            EXPECT_EQ(error.errorCase(), CatalogDecodingError::Case::keyNotFound) << key;
        }
    }
    // The value has the right JSON type but is not a date, so the decoder must reject it and not
    // fall back to a default.
    CatalogJSONValue badDate = encoded;
    (*badDate.asObject())["createdAt"] = CatalogJSONValue::string("yesterday");
    EXPECT_THROW(CatalogFolderAccessGrant::fromJSON(badDate, {}, CatalogJSONDecoder::catalog()),
                 CatalogDecodingError);
}

} // namespace
} // namespace pondlark
