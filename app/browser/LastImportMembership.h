// What the window's latest import or folder sync added, for the Last Import view and the name
// proposed when its items are saved as a catalog set. Not stored in the catalog.
#pragma once

#include "records/CatalogTime.h"
#include "records/Uuid.h"

#include <QString>
#include <QTimeZone>

#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark {

struct LastImportMembership {
    struct Source {
        enum class Kind { folderSync, drop };
        Kind kind = Kind::drop;
        QString folderName; // of a folder sync
        static Source folderSync(QString folderName) { return {Kind::folderSync, std::move(folderName)}; }
        static Source drop() { return {}; }
        friend bool operator==(const Source &, const Source &) = default;
    };

    std::vector<Uuid> recordedIDs;
    std::unordered_set<Uuid> presentIDs;
    std::optional<Source> source;
    std::optional<CatalogTime> recordedAt;
    std::unordered_set<Uuid> recordedSet;

    // Replaces the record; repeated IDs keep their first place.
    void record(const std::vector<Uuid> &itemIDs, const std::optional<Source> &source, CatalogTime at);
    // "2026-03-05 import" or "2026-03-05 sync of Trips-2025", the date in the given zone.
    QString suggestedCatalogSetName(const QTimeZone &zone = QTimeZone::systemTimeZone()) const;
    QString emptyStateText() const;

    friend bool operator==(const LastImportMembership &, const LastImportMembership &) = default;
};

} // namespace pondlark
