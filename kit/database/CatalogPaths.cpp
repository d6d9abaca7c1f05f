// Locations and path rules of catalog packages; apart from relativePath and checkPackage these
// are functions of their arguments and never touch the file system.
#include "database/CatalogPaths.h"

#include "database/CatalogPackageError.h"
#include "database/CatalogPackageLayout.h"
#include "database/CatalogPathProbe.h"
#include "records/CatalogItem.h"
#include "records/UnicodeText.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace pondlark::CatalogPaths {

namespace fs = std::filesystem;

namespace {

// "." and ".." removed and no trailing separator (the root stays "/").
fs::path standardized(const fs::path &path)
{
    // Works on the text alone, so "link/.." disappears without a look at where the link leads.
    // "/a/./b/../c/" becomes "/a/c/", and the step below then drops the last separator to give
    // "/a/c". The root has no relative part and is left as it is.
    fs::path result = path.lexically_normal();
    if (!result.has_filename() && result.has_relative_path())
        result = result.parent_path();
    return result;
}

fs::path resolvingLinks(const fs::path &path)
{
    std::error_code error;
    // Resolves the leading part that exists and appends the rest, so a file not yet written gets a
    // path too. When resolving fails, the path is used as it came.
    fs::path resolved = fs::weakly_canonical(path, error);
    return error ? path : resolved;
}

fs::path appending(const fs::path &package, std::string_view first, std::string_view second = {})
{
    fs::path result = package;
    result /= first;
    // Appending an empty name would add a trailing separator, and the folder would no longer
    // compare equal to the same folder written plainly.
    if (!second.empty())
        result /= second;
    return result;
}

// Keeps the first of every group of texts that are equal under the key, in order.
template <class Key> void removeDuplicates(std::vector<std::string> &texts, Key key)
{
    // The set owns its keys, because erase_if moves the texts about while it runs.
    std::unordered_set<std::string> seen;
    std::erase_if(texts, [&](const std::string &text) { return !seen.insert(key(text)).second; });
}

// Texts in the order they first came, each once; only a text not seen before is made.
class DistinctTexts {
public:
    explicit DistinctTexts(const std::vector<std::string> &first)
    {
        for (const std::string &text : first)
            add(text, [&] { return text; });
    }
    // The text is only looked up; make runs only when it is new and has to return an equal text,
    // since the view recorded in seen_ is that of the made one.
    template <class Make> void add(std::string_view text, Make &&make)
    {
        if (seen_.contains(text))
            return;
        texts_.push_back(std::make_unique<std::string>(make()));
        // Views the stored string, not the argument, which may belong to a local of the caller
        // that is gone by the next call.
        seen_.insert(*texts_.back());
    }
    // Moves the strings out and leaves the views in seen_ without their texts, so the object is at
    // its end after this call; hence the call on an rvalue only.
    std::vector<std::string> texts() &&
    {
        std::vector<std::string> result;
        result.reserve(texts_.size());
        for (auto &text : texts_)
            result.push_back(std::move(*text));
        return result;
    }

private:
    // Held by pointer, so that the views in seen_ stay valid as the list grows.
    std::vector<std::unique_ptr<std::string>> texts_;
    std::unordered_set<std::string_view> seen_;
};

// Repeats are removed twice: equal texts before the normalising, to spare the work, and texts
// equal but for letter case after it, since different inputs can normalise alike. "Trips| Rome"
// and "trips|rome" both pass the first step, and the second keeps "Trips|Rome".
template <class Normalize>
std::vector<std::string> normalizedList(std::vector<std::string> paths, Normalize normalize)
{
    removeDuplicates(paths, [](const std::string &text) { return text; });
    std::vector<std::string> normalized;
    normalized.reserve(paths.size());
    for (const std::string &path : paths) {
        if (std::optional<std::string> value = normalize(path))
            normalized.push_back(std::move(*value));
    }
    // Has to come before the sort: the spelling kept is the one that came first in the input, an
    // order the sort gives up.
    removeDuplicates(normalized, [](const std::string &text) { return text::lowercased(text); });
    std::stable_sort(normalized.begin(), normalized.end(), text::naturalLess);
    return normalized;
}

// The folder that holds a file path, the path taken as a file even when it ends in "/".
std::string containingFolder(const std::string &filePath)
{
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(filePath), error);
    if (error)
        absolute = fs::path(filePath);
    // The trailing separator is gone before the last component is taken off, so "/a/b/" gives "/a"
    // just as "/a/b" does.
    return standardized(absolute).parent_path().string();
}

} // namespace

fs::path databaseURL(const fs::path &package)
{
    return appending(package, CatalogPackageLayout::databaseFilename);
}

fs::path thumbnailsDirectoryURL(const fs::path &package)
{
    return appending(package, CatalogPackageLayout::thumbnailsDirectoryName);
}

fs::path presentationAssetsDirectoryURL(const fs::path &package)
{
    return appending(package, CatalogPackageLayout::presentationAssetsDirectoryName);
}

fs::path presentationImagesDirectoryURL(const fs::path &package)
{
    return appending(package, CatalogPackageLayout::presentationAssetsDirectoryName,
                     CatalogPackageLayout::presentationImagesDirectoryName);
}

fs::path presentationVideosDirectoryURL(const fs::path &package)
{
    return appending(package, CatalogPackageLayout::presentationAssetsDirectoryName,
                     CatalogPackageLayout::presentationVideosDirectoryName);
}

std::string thumbnailFilename(const Uuid &itemID)
{
    return itemID.uuidString() + ".jpg";
}

std::string relativePath(const fs::path &file, const fs::path &package)
{
    // "." and ".." are removed before links are followed, and the outer call drops a trailing
    // separator, which would count as an empty last component in the comparison below. Both paths
    // take the same steps, or a link on one side alone would hide their common part.
    const fs::path filePath = standardized(resolvingLinks(standardized(file)));
    const fs::path packagePath = standardized(resolvingLinks(standardized(package)));

    const std::vector<fs::path> fileComponents(filePath.begin(), filePath.end());
    const std::vector<fs::path> packageComponents(packagePath.begin(), packagePath.end());
    std::size_t common = 0;
    // Compares whole components, byte for byte, so "/a/Trips.plk2" is not taken to lie inside
    // "/a/Trips.plk".
    while (common < fileComponents.size() && common < packageComponents.size() &&
           fileComponents[common].native() == packageComponents[common].native())
        ++common;

    std::string result;
    const auto append = [&result](const std::string &component) {
        if (!result.empty())
            result.push_back('/');
        result += component;
    };
    // One step up for each package component the file does not share. For the file "/a/x.jpg" and
    // the package "/a/Trips.plk", "/" and "a" are common, which leaves one ".." and then "x.jpg".
    // Equal paths leave nothing to append and give "".
    for (std::size_t i = common; i < packageComponents.size(); ++i)
        append("..");
    for (std::size_t i = common; i < fileComponents.size(); ++i)
        append(fileComponents[i].native());
    return result;
}

std::optional<fs::path> originalFileURL(const std::optional<std::string> &relativePath,
                                        const std::optional<std::string> &absolutePath,
                                        const fs::path &package)
{
    if (!relativePath || relativePath->empty() || relativePath->starts_with('/')) {
        // An empty text names no file; it would otherwise stand for the current directory.
        if (!absolutePath || absolutePath->empty())
            return std::nullopt;
        return fs::path(*absolutePath);
    }
    // The counterpart of relativePath: "../x.jpg" in "/a/Trips.plk" gives "/a/x.jpg". Whether a
    // file is there is not looked at.
    return standardized(package / *relativePath);
}

std::string checkPackage(const fs::path &package)
{
    // The package is probed before its database, so that an absent package is reported as itself
    // and not as a missing database.
    switch (CatalogPathProbe::probe(package).probeCase) {
    case CatalogPathProbe::Case::directory:
        break;
    case CatalogPathProbe::Case::denied:
        throw CatalogPackageError::accessDenied(package);
    case CatalogPathProbe::Case::missing:
        throw CatalogPackageError::missingPackage(package);
    case CatalogPathProbe::Case::failed:
    case CatalogPathProbe::Case::file:
        throw CatalogPackageError::invalidPackage(package);
    }

    const fs::path database = databaseURL(package);
    switch (CatalogPathProbe::probe(database).probeCase) {
    // The probe calls everything that exists and is not a directory a file; the content is not
    // looked at here.
    case CatalogPathProbe::Case::file:
        break;
    case CatalogPathProbe::Case::denied:
        throw CatalogPackageError::accessDenied(database);
    case CatalogPathProbe::Case::failed:
    case CatalogPathProbe::Case::directory:
    case CatalogPathProbe::Case::missing:
        throw CatalogPackageError::missingDatabase(database);
    }

    fs::path named = package;
    // "/a/Trips.plk/" has no filename until its separator is dropped. The stem then loses only the
    // last extension: "Trips.old.plk" gives "Trips.old".
    if (!named.has_filename() && named.has_parent_path())
        named = named.parent_path();
    return named.stem().string();
}

std::optional<std::string> normalizedCatalogSetPath(std::string_view path)
{
    std::string result;
    std::size_t start = 0;
    // The bound includes the size itself, so the empty level after a final "|" is visited and
    // dropped like any other. "Trips| |Rome|" gives "Trips|Rome"; the last round sets start past
    // the size and ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('|', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string level = text::trimmed(path.substr(start, end - start));
        if (!level.empty()) {
            if (!result.empty())
                result.push_back('|');
            result += level;
        }
        start = end + 1;
    }
    if (result.empty())
        return std::nullopt;
    return result;
}

std::vector<std::string> normalizedCatalogSetPaths(const std::vector<CatalogItem> &items,
                                                   const std::vector<std::string> &explicitPaths)
{
    // Every item names a few of the same sets: each distinct text is gathered once.
    DistinctTexts paths(explicitPaths);
    for (const CatalogItem &item : items) {
        for (const std::string &path : item.catalogSets)
            paths.add(path, [&] { return path; });
    }
    return normalizedList(std::move(paths).texts(), normalizedCatalogSetPath);
}

std::optional<std::string> normalizedFolderPath(std::string_view path)
{
    const std::string trimmedPath = text::trimmed(path);
    if (trimmedPath.empty())
        return std::nullopt;
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(trimmedPath), error);
    if (error)
        absolute = fs::path(trimmedPath);
    // Keeps the last component, unlike containingFolder, as the path already names a folder.
    return standardized(absolute).string();
}

std::vector<std::string> normalizedCatalogFolderPaths(const std::vector<CatalogItem> &items,
                                                      const std::vector<std::string> &explicitPaths)
{
    // Files of one folder share the text before their name, and so its containing folder: that
    // is worked out once per distinct text. A name of "." or ".." or none changes what the folder
    // is, so such a path is worked out on its own.
    DistinctTexts paths(explicitPaths);
    // The views point into the file paths of items, which stay unchanged for the whole call.
    std::unordered_set<std::string_view> seenFolderTexts;
    for (const CatalogItem &item : items) {
        if (!item.filePath || item.filePath->empty())
            continue;
        const std::string_view path = *item.filePath;
        const auto slash = path.rfind('/');
        const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        // Only here does the text before the last "/" settle the folder. "/a/b/.." has the prefix
        // "/a/b", yet it normalises to "/a", whose containing folder is "/". A file directly under
        // the root has an empty prefix and is worked out on its own as well.
        const bool plainName =
            slash != std::string_view::npos && slash != 0 && !name.empty() && name != "." && name != "..";
        if (!plainName) {
            const std::string folder = containingFolder(*item.filePath);
            paths.add(folder, [&] { return folder; });
        } else if (seenFolderTexts.insert(path.substr(0, slash)).second) {
            std::string folder = containingFolder(*item.filePath);
            // Moving folder out is fine although the text passed views it: add looks the text up
            // before it calls make and not afterwards. Different prefixes such as "/a/b" and
            // "/a/./b" can still give one folder, which add keeps once.
            paths.add(folder, [&] { return std::move(folder); });
        }
    }
    return normalizedList(std::move(paths).texts(), normalizedFolderPath);
}

} // namespace pondlark::CatalogPaths
