// Small helpers the parts of the document controller share (its open, save, builds, reload and
// work after an open each live in a file of their own).
#pragma once

#include "document/CatalogDocumentController.h"
#include "records/CatalogEnumerations.h"

#include <QFileInfo>

#include <stop_token>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace pondlark {

// What an open or a reload of a package reads and prepares in the background, from the request
// it answers to the items its ending installs.
struct CatalogDocumentOpening::PackageLoad {
    CatalogOpenRequestGate::Ticket ticket;
    QUrl catalogURL;
    std::chrono::steady_clock::time_point startedAt;
    BrowserItemSorter sorter;
    std::int64_t fileSizeRevision = 0;
    // Read on the main thread when the load starts, as the preparation runs on another.
    bool collectsReferencesByItemID = false;
    PondlarkCatalogDocument document;
    std::optional<CatalogOpenPreparation> preparation;
    double readMilliseconds = 0;
    double prepareMilliseconds = 0;
    // Stopped with the open: the read gives up at its next cancellation point.
    std::stop_token stop{};
};

} // namespace pondlark

namespace pondlark::documentcontroller {

inline QString lastPathComponent(const QUrl &url)
{
    return QFileInfo(url.path()).fileName();
}

// The stamp of a local catalog's database; none for a catalog never saved or not on this disk.
inline std::optional<CatalogFileStamp> databaseStamp(const std::optional<QUrl> &catalogURL)
{
    if (!catalogURL || !catalogURL->isLocalFile())
        return std::nullopt;
    return CatalogFileStamp::ofDatabase(std::filesystem::path(catalogURL->toLocalFile().toStdString()));
}

// A catalog package's location (a ".plk" folder, whatever the case of its extension).
inline bool isPackageURL(const std::optional<QUrl> &url)
{
    return url && QFileInfo(url->path()).suffix().toLower() == QStringLiteral("plk");
}

} // namespace pondlark::documentcontroller
