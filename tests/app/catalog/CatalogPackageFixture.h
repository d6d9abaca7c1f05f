// A small catalog package written with the catalog library: items that name present, missing and
// outside thumbnails and assets, with orphan files beside them.
#pragma once

#include "database/CatalogBulkWriter.h"
#include "database/CatalogConnection.h"
#include "database/CatalogPaths.h"
#include "items/BrowserItem.h"
#include "records/CatalogDocument.h"
// itemAt: an item of the browser whose original was last seen at a path.
#include "app/import/ImportTestSupport.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pondlark::testing {

// A small JPEG of one colour, as a thumbnail held in memory.
inline QByteArray jpegBytes(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

inline void writeFile(const std::filesystem::path &path, std::size_t size)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

inline CatalogItem storedItem(const std::string &title)
{
    CatalogItem item;
    item.id = Uuid::random();
    item.title = title;
    item.subtitle = "/originals";
    item.filePath = "/originals/" + title;
    return item;
}

inline CatalogPresentationAsset storedAsset(const Uuid &itemID, CatalogPresentationAssetRole role,
                                            std::string filename, std::int64_t byteCount)
{
    CatalogPresentationAsset asset;
    asset.itemID = itemID;
    asset.role = role;
    asset.filename = std::move(filename);
    asset.byteCount = byteCount;
    return asset;
}

inline void writePackage(const std::filesystem::path &package, const CatalogDocument &document,
                         const std::vector<CatalogPresentationAsset> &assets = {})
{
    std::filesystem::create_directories(package);
    CatalogConnection::openQueue(CatalogPaths::databaseURL(package), [&](const CatalogWriteHandle &catalog) {
        CatalogBulkWriter::writeAll(document, assets, 1700000000, catalog);
    });
}

} // namespace pondlark::testing
