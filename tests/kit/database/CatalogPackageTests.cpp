// The catalog package: entry locations, relative addressing of originals, the probe, the
// package check and the texts of its errors.
#include "database/CatalogPackageError.h"
#include "database/CatalogPathProbe.h"
#include "database/CatalogPaths.h"
#include "support/UnprivilegedChild.h"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace pondlark {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh directory of its own to build packages in, and removes it afterwards
// even when the test took away access to parts of it.
class CatalogPackageFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a mutable
        // string, and root can be set only after the call. If the call fails, the assertion leaves
        // SetUp with root still empty.
        std::string pattern = (fs::temp_directory_path() / "pondlark-package-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        // The error_code overloads keep a failed cleanup step from throwing out of the teardown;
        // the value itself is not examined.
        std::error_code error;
        // Must come before the removal: without read and search permission on a folder, an
        // ordinary user cannot list or delete what is in it.
        for (const fs::path &folder : restoreAccess)
            fs::permissions(folder, fs::perms::owner_all, error);
        fs::remove_all(root, error);
    }
    // The temporary stream is closed at the end of the statement, so the byte is in the file on
    // return. The parent folder must already exist and be writable, since a failed open goes
    // unreported here.
    static void writeFile(const fs::path &path) { std::ofstream(path) << "x"; }
    // The checks run as another user, who must reach the folders the test closes.
    void openRootToOthers() const
    {
        // mkdtemp creates the directory for its owner alone. This adds reading and searching for
        // everyone else, but no writing.
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }

    fs::path root;
    // Folders a test has closed. A test adds each one right after removing its permissions, so
    // that a later failure still leaves the teardown able to delete it.
    std::vector<fs::path> restoreAccess;
};

TEST(CatalogPaths, LocationsInsideThePackage)
{
    const fs::path package = "/Users/me/Trip.plk";
    EXPECT_EQ(CatalogPaths::databaseURL(package), fs::path("/Users/me/Trip.plk/catalog.sqlite"));
    // A trailing slash gives the path an empty last component, which must not change the location.
    EXPECT_EQ(CatalogPaths::databaseURL("/Users/me/Trip.plk/"),
              fs::path("/Users/me/Trip.plk/catalog.sqlite"));
    EXPECT_EQ(CatalogPaths::thumbnailsDirectoryURL(package), fs::path("/Users/me/Trip.plk/thumbnails"));
    EXPECT_EQ(CatalogPaths::presentationAssetsDirectoryURL(package),
              fs::path("/Users/me/Trip.plk/presentation-assets"));
    EXPECT_EQ(CatalogPaths::presentationImagesDirectoryURL(package),
              fs::path("/Users/me/Trip.plk/presentation-assets/images"));
    EXPECT_EQ(CatalogPaths::presentationVideosDirectoryURL(package),
              fs::path("/Users/me/Trip.plk/presentation-assets/videos"));
}

TEST(CatalogPaths, ThumbnailNamesAreUpperCase)
{
    EXPECT_EQ(CatalogPaths::thumbnailFilename(*Uuid::parse("00000000-0000-0000-0000-00000000000a")),
              "00000000-0000-0000-0000-00000000000A.jpg");
    EXPECT_EQ(CatalogPaths::thumbnailFilename(*Uuid::parse("abcdef12-3456-4789-8abc-def012345678")),
              "ABCDEF12-3456-4789-8ABC-DEF012345678.jpg");
}

TEST(CatalogPaths, OriginalLocationPrefersAUsableRelativePath)
{
    const fs::path package = "/a/b.plk";
    // The package itself is the base, not its parent: from /a/b.plk the ".." leads to /a, hence
    // /a/y.jpg. The absolute path is passed over although it is present.
    EXPECT_EQ(CatalogPaths::originalFileURL("../y.jpg", "/elsewhere/y.jpg", package), fs::path("/a/y.jpg"));
    EXPECT_EQ(CatalogPaths::originalFileURL("./x/../z.jpg", std::nullopt, package),
              fs::path("/a/b.plk/z.jpg"));
    // An absolute path in the relative slot is not usable, nor is an empty one, so both fall back
    // to the stored absolute path. With no absolute path to fall back on, the result is nullopt,
    // not the unusable value.
    EXPECT_EQ(CatalogPaths::originalFileURL("/ignored/y.jpg", "/abs/y.jpg", package), fs::path("/abs/y.jpg"));
    EXPECT_EQ(CatalogPaths::originalFileURL("", "/abs/y.jpg", package), fs::path("/abs/y.jpg"));
    EXPECT_EQ(CatalogPaths::originalFileURL(std::nullopt, "/abs/y.jpg", package), fs::path("/abs/y.jpg"));
    EXPECT_EQ(CatalogPaths::originalFileURL(std::nullopt, std::nullopt, package), std::nullopt);
    EXPECT_EQ(CatalogPaths::originalFileURL("/y.jpg", std::nullopt, package), std::nullopt);
}

TEST_F(CatalogPackageFiles, RelativePathsFromThePackage)
{
    const fs::path package = root / "Trip.plk";
    fs::create_directories(package / "thumbnails");
    writeFile(package / "thumbnails" / "x.jpg");
    writeFile(root / "x.jpg");

    EXPECT_EQ(CatalogPaths::relativePath(package / "thumbnails" / "x.jpg", package), "thumbnails/x.jpg");
    EXPECT_EQ(CatalogPaths::relativePath(root / "x.jpg", package), "../x.jpg");
    EXPECT_EQ(CatalogPaths::relativePath(package, package), "");
    // The target does not exist yet, so the answer cannot depend on finding it. "thumbnails/.."
    // cancels out, and the empty component at the end of the package path adds no extra "..".
    EXPECT_EQ(CatalogPaths::relativePath(package / "thumbnails" / ".." / "." / "new.jpg", package / ""),
              "new.jpg");
    EXPECT_EQ(CatalogPaths::relativePath(root / "other" / "deep" / "y.jpg", package), "../other/deep/y.jpg");
    // Components compare exactly: a sibling whose name extends the package's is not inside it.
    EXPECT_EQ(CatalogPaths::relativePath(root / "Trip.plk2" / "y.jpg", package), "../Trip.plk2/y.jpg");
    EXPECT_EQ(CatalogPaths::relativePath(root / "trip.plk" / "y.jpg", package), "../trip.plk/y.jpg");

    // A link to the package resolves to the package itself.
    fs::create_directory_symlink(package, root / "Link.plk");
    // The link is tried on each side in turn. Were only one side resolved, the second call would
    // give "../Link.plk/thumbnails/x.jpg".
    EXPECT_EQ(CatalogPaths::relativePath(package / "thumbnails" / "x.jpg", root / "Link.plk"),
              "thumbnails/x.jpg");
    EXPECT_EQ(CatalogPaths::relativePath(root / "Link.plk" / "thumbnails" / "x.jpg", package),
              "thumbnails/x.jpg");
}

TEST_F(CatalogPackageFiles, ProbeSortsEveryOutcome)
{
    writeFile(root / "file");
    fs::create_directory(root / "folder");
    fs::create_symlink(root / "folder", root / "link-to-folder");

    EXPECT_EQ(CatalogPathProbe::probe(root / "file"), CatalogPathProbe::file());
    EXPECT_EQ(CatalogPathProbe::probe(root / "folder"), CatalogPathProbe::directory());
    EXPECT_EQ(CatalogPathProbe::probe(root / "link-to-folder"), CatalogPathProbe::directory());
    // A device is neither a regular file nor a directory; it counts as a file.
    EXPECT_EQ(CatalogPathProbe::probe("/dev/null"), CatalogPathProbe::file());
    EXPECT_EQ(CatalogPathProbe::probe(root / "absent"), CatalogPathProbe::missing());
    // The lookup fails here because a parent is a regular file (ENOTDIR), not because a name is
    // absent (ENOENT). Both count as missing.
    EXPECT_EQ(CatalogPathProbe::probe(root / "file" / "below"), CatalogPathProbe::missing());
    // A name of 5000 characters is over the system's limit, so nothing can be said about whether
    // it exists: the outcome is a failure that carries the error number, not missing.
    EXPECT_EQ(CatalogPathProbe::probe(std::string(5000, 'a')), CatalogPathProbe::failed(ENAMETOOLONG));
    EXPECT_FALSE(CatalogPathProbe::probe(root / "absent").isAccessDenied());
}

TEST_F(CatalogPackageFiles, ProbeReportsADeniedFolder)
{
    openRootToOthers();
    fs::create_directory(root / "closed");
    writeFile(root / "closed" / "inside");
    // Looking up a name needs search permission on its folder, so "inside" exists but cannot be
    // examined.
    fs::permissions(root / "closed", fs::perms::none);
    restoreAccess.push_back(root / "closed");
    // The superuser is not held back by permission bits, so the probe has to run without
    // privileges to be refused at all.
    testing::runUnprivileged([&] {
        const CatalogPathProbe denied = CatalogPathProbe::probe(root / "closed" / "inside");
        EXPECT_EQ(denied, CatalogPathProbe::denied(EACCES));
        EXPECT_TRUE(denied.isAccessDenied());
        // The same error number under another outcome is not equal: the comparison covers the kind
        // as well as the code.
        EXPECT_NE(denied, CatalogPathProbe::failed(EACCES));
    });
}

// The error the check throws, or none when the package opens.
std::optional<CatalogPackageError> checkError(const fs::path &package)
{
    // Only CatalogPackageError is turned into a value; another exception type passes through and
    // fails the test. The package name returned on success is dropped.
    try {
        CatalogPaths::checkPackage(package);
    } catch (const CatalogPackageError &error) {
        return error;
    }
    return std::nullopt;
}

TEST_F(CatalogPackageFiles, PackageCheck)
{
    // Only the last extension is removed, so the space and the inner ".v2" stay in the name.
    const fs::path good = root / "My Trip.v2.plk";
    fs::create_directory(good);
    writeFile(good / "catalog.sqlite");
    EXPECT_EQ(CatalogPaths::checkPackage(good), "My Trip.v2");
    EXPECT_EQ(CatalogPaths::checkPackage(good / ""), "My Trip.v2");

    EXPECT_EQ(checkError(root / "absent.plk"), CatalogPackageError::missingPackage(root / "absent.plk"));
    writeFile(root / "plain.plk");
    EXPECT_EQ(checkError(root / "plain.plk"), CatalogPackageError::invalidPackage(root / "plain.plk"));

    const fs::path empty = root / "empty.plk";
    fs::create_directory(empty);
    EXPECT_EQ(checkError(empty), CatalogPackageError::missingDatabase(empty / "catalog.sqlite"));
    const fs::path folderDatabase = root / "folder.plk";
    // A directory called catalog.sqlite does not count as a database; the error is the same as
    // when the entry is absent.
    fs::create_directories(folderDatabase / "catalog.sqlite");
    EXPECT_EQ(checkError(folderDatabase),
              CatalogPackageError::missingDatabase(folderDatabase / "catalog.sqlite"));
}

TEST_F(CatalogPackageFiles, PackageCheckReportsDeniedAccess)
{
    openRootToOthers();
    const fs::path closedParent = root / "closed";
    // Here the package itself cannot be examined, so the error names the package. The second
    // package lies in a readable folder and can be seen, but its contents cannot, so that error
    // names the database path.
    fs::create_directories(closedParent / "Inside.plk");
    fs::permissions(closedParent, fs::perms::none);
    restoreAccess.push_back(closedParent);
    const fs::path closedPackage = root / "Closed.plk";
    fs::create_directory(closedPackage);
    // The database has to be written before the next line closes the folder.
    writeFile(closedPackage / "catalog.sqlite");
    fs::permissions(closedPackage, fs::perms::none);
    restoreAccess.push_back(closedPackage);

    testing::runUnprivileged([&] {
        EXPECT_EQ(checkError(closedParent / "Inside.plk"),
                  CatalogPackageError::accessDenied(closedParent / "Inside.plk"));
        EXPECT_EQ(checkError(closedPackage),
                  CatalogPackageError::accessDenied(closedPackage / "catalog.sqlite"));
    });
}

TEST(CatalogPackageError, TextsAreExact)
{
    EXPECT_EQ(CatalogPackageError::invalidPackage("/x/Trip.plk").errorDescription(),
              "Trip.plk is not a valid Pondlark catalog package.");
    EXPECT_EQ(CatalogPackageError::missingPackage("/x/Trip.plk").errorDescription(),
              "Trip.plk is missing: there is nothing at /x/Trip.plk.");
    EXPECT_EQ(CatalogPackageError::missingDatabase("/x/Trip.plk/catalog.sqlite").errorDescription(),
              "The catalog package is missing catalog.sqlite.");
    // The name shown is still Trip.plk, although the last component after the trailing slash is
    // empty.
    EXPECT_EQ(CatalogPackageError::notADirectory("/x/Trip.plk/").errorDescription(),
              "Trip.plk is not a catalog package directory.");
    const std::string denied = CatalogPackageError::accessDenied("/x/Trip.plk").errorDescription();
    EXPECT_EQ(denied,
              "Pondlark doesn’t have permission to open “Trip.plk”. Check the permissions of the catalog "
              "and of the folder that holds it, then try again.");
    // The curly apostrophe and quotation marks as explicit UTF-8 bytes, so these checks do not
    // depend on how the source file's own characters are read.
    EXPECT_NE(denied.find("\xE2\x80\x99"), std::string::npos);
    EXPECT_NE(denied.find("\xE2\x80\x9C"), std::string::npos);
    EXPECT_NE(denied.find("\xE2\x80\x9D"), std::string::npos);
    EXPECT_EQ(CatalogPackageError::unsupportedSchemaVersion(11, 10).errorDescription(),
              "This catalog uses schema version 11, newer than the supported maximum of 10.");
    // Both texts belong to temporaries, which live until the comparison in this statement is done;
    // the pointers must not be kept beyond it.
    EXPECT_STREQ(CatalogPackageError::unsupportedSchemaVersion(11, 10).what(),
                 CatalogPackageError::unsupportedSchemaVersion(11, 10).errorDescription().c_str());

    // Equality takes in the kind, the path and the version numbers, which the checkError
    // comparisons rely on to tell a wrong path from a wrong kind.
    EXPECT_EQ(CatalogPackageError::invalidPackage("/x/a.plk"),
              CatalogPackageError::invalidPackage("/x/a.plk"));
    EXPECT_NE(CatalogPackageError::invalidPackage("/x/a.plk"),
              CatalogPackageError::notADirectory("/x/a.plk"));
    EXPECT_NE(CatalogPackageError::unsupportedSchemaVersion(11, 10),
              CatalogPackageError::unsupportedSchemaVersion(12, 10));
}

} // namespace
} // namespace pondlark
