// The sidecar vocabulary's two report records, with their JSON forms: one item whose sidecar needs
// attention, and the sidecar state of a whole catalog.
#pragma once

#include "items/BrowserItem.h"
#include "items/MetadataSyncStatus.h"
#include "records/Uuid.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark {

struct MetadataConflict {
    std::optional<Uuid> mediaID;
    QString mediaPath;
    QString sidecarPath;
    // Seconds since 1970, as the catalog keeps its times.
    std::optional<double> mirefoldModifiedAt;
    std::optional<double> sidecarModifiedAt;
    MetadataSyncStatus status = MetadataSyncStatus::inSync;

    // Optional fields are left out when absent.
    QJsonObject toJSON() const;
    // None when mediaPath, sidecarPath or status is missing or of the wrong kind; other keys are ignored.
    static std::optional<MetadataConflict> fromJSON(const QJsonObject &object);
    // The conflict an item that needs attention stands for; none for an item in sync.
    static std::optional<MetadataConflict> of(const BrowserItem &item);

    friend bool operator==(const MetadataConflict &, const MetadataConflict &) = default;
};

struct CatalogDiagnostics {
    std::int64_t itemCount = 0;
    // Items that have a sidecar path.
    std::int64_t sidecarCount = 0;
    std::int64_t inSyncCount = 0;
    std::int64_t mirefoldNewerCount = 0;
    std::int64_t sidecarNewerCount = 0;
    std::int64_t missingOriginalCount = 0;
    std::int64_t writeFailedCount = 0;

    QJsonObject toJSON() const;
    // Every key is required and must be a whole number.
    static std::optional<CatalogDiagnostics> fromJSON(const QJsonObject &object);
    static CatalogDiagnostics of(const std::vector<BrowserItem> &items);

    friend bool operator==(const CatalogDiagnostics &, const CatalogDiagnostics &) = default;
};

} // namespace pondlark
