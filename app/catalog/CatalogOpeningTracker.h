// The progress of the open that runs in a window, for its opening cover: which file, which phase
// (phases only move forward) and how many items, with a counter of changes.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace pondlark {

struct CatalogOpeningState {
    std::int64_t generation = 0;
    QString name;
    QString phase;
    std::optional<std::int64_t> itemCount;
    std::int64_t phaseOrder = 0;
    QDateTime startedAt;

    // The rank of a phase text; texts outside the known phases rank 0.
    static std::int64_t phaseRank(const QString &phase);
    // The opening cover's log line, for a cover now hidden or shown.
    static QString panelLogLine(bool isHidden, const std::optional<CatalogOpeningState> &state,
                                const QString &windowDescription, const QDateTime &now);

    friend bool operator==(const CatalogOpeningState &, const CatalogOpeningState &) = default;
};

struct CatalogOpeningTracker {
    std::optional<CatalogOpeningState> current;
    std::int64_t notificationCount = 0;

    void begin(std::int64_t generation, const QString &name, const QDateTime &startedAt);
    void advance(std::int64_t generation, const QString &phase, std::optional<std::int64_t> itemCount);
    void finish();
};

} // namespace pondlark
