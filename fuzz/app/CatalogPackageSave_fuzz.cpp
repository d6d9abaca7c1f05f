// The previous catalog's rows come from elsewhere and decide which files a save removes: whatever
// names and paths they hold, a save in place must only ever remove artifact files of its own
// package that the new catalog no longer names (among them files under a save's own name that no
// catalog names, as a save cut short leaves them), and leave no staging folder behind.
#include "catalog/CatalogSaveArtifacts.h"
#include "catalog/PondlarkCatalogSave.h"
#include "catalog/PondlarkCatalogStore.h"

#include "database/CatalogBulkWriter.h"
#include "database/CatalogConnection.h"
#include "database/CatalogPaths.h"
#include "records/CatalogDocument.h"

#include "FuzzPackageInput.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace pondlark;

void lay(const std::filesystem::path &file)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "keep";
}

// A file in an artifact folder under the name a save gives its files (a token and an id).
bool mayBeLeftBySaveCutShort(const std::filesystem::path &file, const std::filesystem::path &package)
{
    const std::filesystem::path folder = file.lexically_normal().parent_path();
    const bool inArtifactFolder = folder == package / "thumbnails" ||
                                  folder == package / "presentation-assets" / "images" ||
                                  folder == package / "presentation-assets" / "videos";
    const QString name = QString::fromStdString(file.filename().string());
    return inArtifactFolder && CatalogSaveArtifacts::isArtifactFileName(name) &&
           name.left(name.lastIndexOf(u'.') <= 0 ? name.size() : name.lastIndexOf(u'.')).size() == 73;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() /
        ("pondlark-fuzz-save-" + std::to_string(QCoreApplication::applicationPid()));
    const std::filesystem::path package = root / "Fuzz.plk";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(package / "thumbnails");

    const std::vector<std::string> input = fuzzing::inputLines(data, size, 32);
    // Files that no save may touch, named by each input line in places rows might reach.
    std::vector<std::filesystem::path> sentinels;
    CatalogDocument document;
    std::vector<CatalogPresentationAsset> assets;
    for (std::size_t index = 1; index < input.size(); ++index) {
        const std::string &text = input[index];
        if (fuzzing::layable(text)) {
            for (const std::filesystem::path &folder : {root, package, package / "presentation-assets"}) {
                lay(folder / text);
                if (!mayBeLeftBySaveCutShort(folder / text, package))
                    sentinels.push_back(folder / text);
            }
        }
        CatalogItem item;
        item.id = Uuid::random();
        item.title = text;
        item.filePath = "/" + text;
        item.thumbnailFilename = text;
        CatalogPresentationAsset asset;
        asset.itemID = item.id;
        asset.role = index % 2 == 0 ? CatalogPresentationAssetRole::stillImage : CatalogPresentationAssetRole::video;
        asset.filename = text;
        document.items.push_back(std::move(item));
        assets.push_back(std::move(asset));
    }
    try {
        CatalogConnection::openQueue(CatalogPaths::databaseURL(package), [&](const CatalogWriteHandle &catalog) {
            CatalogBulkWriter::writeAll(document, assets, 1700000000, catalog);
        });
    } catch (const std::exception &) {
        return 0;
    }
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(package.string()));
    PondlarkCatalogDocument loaded = PondlarkCatalogStore::load(url);
    // Half the items get a new thumbnail, so their previous files become candidates for removal.
    for (std::size_t index = 0; index < loaded.items.size(); index += 2)
        loaded.items[index].thumbnailData = QByteArray("new");
    try {
        PondlarkCatalogStore::savePackage(loaded, url, {});
    } catch (const std::exception &) {
        // A refused save must leave everything too.
    }
    for (const std::filesystem::path &sentinel : sentinels) {
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(sentinel, error)))
            __builtin_trap();
    }
    for (const auto &entry : std::filesystem::directory_iterator(package)) {
        if (entry.path().filename().string().starts_with(".save-"))
            __builtin_trap();
    }
    return 0;
}
