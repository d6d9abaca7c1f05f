// The errors of opening, reading and writing a catalog package.
#include "database/CatalogPackageError.h"

namespace pondlark {

namespace {

// The last path component, also for a folder written with a trailing separator.
std::string lastComponent(const std::filesystem::path &url)
{
    std::filesystem::path path = url;
    // A path written with a trailing separator has an empty filename, so "/a/Trips.plk/" first
    // steps up to "/a/Trips.plk" and gives "Trips.plk". An empty path has neither part and gives
    // an empty text.
    if (!path.has_filename() && path.has_parent_path())
        path = path.parent_path();
    return path.filename().string();
}

} // namespace

// The base class is initialised before any member, so describe reads url while it is still whole;
// only then is url moved into url_. describe is static because it runs before the object exists.
CatalogPackageError::CatalogPackageError(Case errorCase, std::filesystem::path url, std::int64_t found,
                                         std::int64_t maximumSupported)
    : CatalogError(describe(errorCase, url, found, maximumSupported)), case_(errorCase), url_(std::move(url)),
      found_(found), maximumSupported_(maximumSupported)
{
}

CatalogPackageError CatalogPackageError::invalidPackage(std::filesystem::path package)
{
    return {Case::invalidPackage, std::move(package), 0, 0};
}

CatalogPackageError CatalogPackageError::missingDatabase(std::filesystem::path database)
{
    return {Case::missingDatabase, std::move(database), 0, 0};
}

CatalogPackageError CatalogPackageError::notADirectory(std::filesystem::path package)
{
    return {Case::notADirectory, std::move(package), 0, 0};
}

CatalogPackageError CatalogPackageError::missingPackage(std::filesystem::path package)
{
    return {Case::missingPackage, std::move(package), 0, 0};
}

CatalogPackageError CatalogPackageError::accessDenied(std::filesystem::path location)
{
    return {Case::accessDenied, std::move(location), 0, 0};
}

CatalogPackageError CatalogPackageError::unsupportedSchemaVersion(std::int64_t found,
                                                                  std::int64_t maximumSupported)
{
    // No path belongs to this error: url() stays empty, and the text is made from the two numbers
    // alone.
    return {Case::unsupportedSchemaVersion, {}, found, maximumSupported};
}

std::string CatalogPackageError::describe(Case errorCase, const std::filesystem::path &url,
                                          std::int64_t found, std::int64_t maximumSupported)
{
    const std::string name = lastComponent(url);
    switch (errorCase) {
    case Case::invalidPackage:
        return name + " is not a valid Pondlark catalog package.";
    case Case::missingPackage:
        // The one text that shows the full path besides the name.
        return name + " is missing: there is nothing at " + url.string() + ".";
    case Case::missingDatabase:
        // The url here is the database file's, not the package's, so the name shown is that of the
        // file, such as "catalog.sqlite".
        return "The catalog package is missing " + name + ".";
    case Case::notADirectory:
        return name + " is not a catalog package directory.";
    case Case::accessDenied:
        return "Pondlark doesn\u2019t have permission to open \u201c" + name +
               "\u201d. Check the permissions of the catalog and of the folder that holds it, then try again.";
    case Case::unsupportedSchemaVersion:
        return "This catalog uses schema version " + std::to_string(found) +
               ", newer than the supported maximum of " + std::to_string(maximumSupported) + ".";
    }
    // Reached only by a value that is none of the enumerators, since every one of them returns
    // above. A new Case needs its own text there, or its message is empty.
    return {};
}

} // namespace pondlark
