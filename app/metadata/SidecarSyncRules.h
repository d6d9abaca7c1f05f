// How an item's sidecar state moves when its sidecar is read or written, and the test that tells
// a sidecar changed outside the catalog.
#pragma once

#include "items/BrowserItem.h"
#include "items/MetadataSyncStatus.h"

#include <QString>

#include <array>
#include <optional>

namespace pondlark {

// The outcomes of the read and write commands for one item.
enum class SidecarSyncEvent {
    readWithoutOriginal,
    readWithoutSidecar,
    readFailed,
    readApplied,
    writeWithoutOriginal,
    writeRefusedChanged,
    writeFailed,
    written,
};

// The status each outcome leaves; none keeps the item's status.
struct SidecarSyncRule {
    SidecarSyncEvent event;
    std::optional<MetadataSyncStatus> statusAfter;
};
inline constexpr std::array<SidecarSyncRule, 8> sidecarSyncRules{{
    {SidecarSyncEvent::readWithoutOriginal, MetadataSyncStatus::missingOriginal},
    {SidecarSyncEvent::readWithoutSidecar, std::nullopt},
    {SidecarSyncEvent::readFailed, MetadataSyncStatus::sidecarNewer},
    {SidecarSyncEvent::readApplied, MetadataSyncStatus::inSync},
    {SidecarSyncEvent::writeWithoutOriginal, MetadataSyncStatus::missingOriginal},
    {SidecarSyncEvent::writeRefusedChanged, MetadataSyncStatus::sidecarNewer},
    {SidecarSyncEvent::writeFailed, MetadataSyncStatus::writeFailed},
    {SidecarSyncEvent::written, MetadataSyncStatus::inSync},
}};

// What one outcome knows beside the event: the run's time, the sidecar's path, its content
// modification time as read after the event, and the failure's description.
struct SidecarSyncFacts {
    double runTime = 0;
    std::optional<QString> sidecarPath;
    std::optional<double> sidecarModifiedAt;
    std::optional<QString> failure;
};

// Sets the status by the table and the other sync fields the outcome moves.
void applySidecarSyncEvent(BrowserItem &item, SidecarSyncEvent event, const SidecarSyncFacts &facts);

// More than this after the catalog last saw the sidecar, a change is someone else's.
inline constexpr double sidecarChangeToleranceSeconds = 1.0;

// Whether the sidecar, last modified at the given time (none: no file, or no time), changed since
// the catalog last read, wrote or saw it. A sidecar the catalog never saw counts as changed.
bool sidecarChangedOutside(const BrowserItem &item, std::optional<double> sidecarModifiedAt);

} // namespace pondlark
