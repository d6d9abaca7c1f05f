// Packages come from elsewhere: whatever file names sit in a package and whatever names and paths
// its rows hold, the load must finish and never resolve a thumbnail or asset outside the package.
#include "catalog/PondlarkCatalogStore.h"

#include "database/CatalogBulkWriter.h"
#include "database/CatalogConnection.h"
#include "database/CatalogPaths.h"
#include "records/CatalogDocument.h"

#include "FuzzPackageInput.h"

#include <QCoreApplication>
#include <QDir>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace pondlark;

// Compares paths as text after folding "." and "..", so "/p/thumbnails/../x" counts as "/p/x". The
// folder must already be clean, and it does not count as inside itself.
bool inside(const QUrl &url, const QString &folder)
{
    // The added slash stops a sibling such as "/p/thumbnails2" from passing for "/p/thumbnails".
    return url.isLocalFile() && QDir::cleanPath(url.toLocalFile()).startsWith(folder + u'/');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Named by process id, so harnesses running side by side do not clear each other's packages.
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() /
        ("pondlark-fuzz-package-" + std::to_string(QCoreApplication::applicationPid()));
    const std::filesystem::path package = root / "Fuzz.plk";
    // The root outlives a call, so it is emptied first; otherwise files laid for an earlier input
    // would change what this one loads.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(package / "thumbnails");
    std::filesystem::create_directories(package / "presentation-assets" / "images");

    const std::vector<std::string> input = fuzzing::inputLines(data, size, 64);
    const std::size_t fileCount = input[0].empty() ? 0 : static_cast<unsigned char>(input[0][0]) % 8;
    CatalogDocument document;
    std::vector<CatalogPresentationAsset> assets;
    for (std::size_t index = 1; index < input.size(); ++index) {
        const std::string &text = input[index];
        if (index <= fileCount) {
            // A name that cannot be laid is skipped, yet still uses up one of the file lines.
            if (fuzzing::layable(text)) {
                std::ofstream(package / "thumbnails" / text) << "jpeg";
                std::ofstream(package / "presentation-assets" / "images" / text) << "png";
            }
            continue;
        }
        CatalogItem item;
        item.id = Uuid::random();
        item.title = text;
        item.filePath = "/" + text;
        item.originalRelativePath = text;
        item.thumbnailFilename = text;
        CatalogPresentationAsset asset;
        // Taken before the item is moved into the document below.
        asset.itemID = item.id;
        asset.role = CatalogPresentationAssetRole::stillImage;
        asset.filename = text;
        // The length of the "png" text laid above.
        asset.byteCount = 3;
        document.items.push_back(std::move(item));
        assets.push_back(std::move(asset));
    }
    try {
        CatalogConnection::openQueue(CatalogPaths::databaseURL(package), [&](const CatalogWriteHandle &catalog) {
            CatalogBulkWriter::writeAll(document, assets, 1700000000, catalog);
        });
    } catch (const std::exception &) {
        // Rows the writer refuses are no package to load.
        return 0;
    }

    // Outside the try block: once the rows are written, an exception from the load fails the run.
    const PondlarkCatalogDocument loaded =
        PondlarkCatalogStore::load(QUrl::fromLocalFile(QString::fromStdString(package.string())));
    const QString packagePath = QDir::cleanPath(QString::fromStdString(package.string()));
    std::int64_t named = 0;
    for (const BrowserItem &item : loaded.items) {
        // An item without a URL passes; thumbnails are held to their own folder, assets only to
        // the package.
        if ((item.thumbnailFileURL && !inside(*item.thumbnailFileURL, packagePath + QStringLiteral("/thumbnails"))) ||
            (item.presentationAssetFileURL && !inside(*item.presentationAssetFileURL, packagePath)))
            __builtin_trap();
        named += item.thumbnailFileURL ? 1 : 0;
        // The items' compact URLs read as the URL objects they stand for.
        for (const OptionalFileURL *url : {&item.fileURL, &item.thumbnailFileURL}) {
            if (*url && ((**url).toLocalFile() != (*url)->toLocalFile() || (**url).fileName() != (*url)->fileName() ||
                         (**url).path() != (*url)->path() || OptionalFileURL(**url) != *url))
                __builtin_trap();
        }
    }
    // With five rows and two thumbnails resolved, at most three may be counted missing; fewer is
    // accepted.
    if (loaded.items.size() != document.items.size() || named != loaded.thumbnailCacheCount ||
        loaded.thumbnailCacheCount + loaded.missingThumbnailReferenceCount >
            static_cast<std::int64_t>(document.items.size()))
        __builtin_trap();
    return 0;
}
