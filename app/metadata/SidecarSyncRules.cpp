// The sync table applied to an item.
#include "metadata/SidecarSyncRules.h"

#include <algorithm>

namespace pondlark {

// Moves an item's sync fields after a sidecar read or write, and decides beforehand whether the
// file changed behind the catalog's back. The status comes from the rule table, the paths, times
// and error text from the switch. The times recorded by a successful read or write are the ones
// the change test later compares against, so the two functions must agree on them.
void applySidecarSyncEvent(BrowserItem &item, SidecarSyncEvent event, const SidecarSyncFacts &facts)
{
    const auto rule = std::find_if(sidecarSyncRules.begin(), sidecarSyncRules.end(),
                                   [&](const SidecarSyncRule &candidate) { return candidate.event == event; });
    if (rule != sidecarSyncRules.end() && rule->statusAfter)
        item.metadataSyncStatus = *rule->statusAfter;
    switch (event) {
    case SidecarSyncEvent::readWithoutOriginal:
    case SidecarSyncEvent::readWithoutSidecar:
    case SidecarSyncEvent::writeWithoutOriginal:
        break;
    case SidecarSyncEvent::readFailed:
        item.metadataLoadError = facts.failure;
        break;
    case SidecarSyncEvent::readApplied:
        item.sidecarPath = facts.sidecarPath;
        item.sidecarLastReadAt = facts.runTime;
        item.sidecarModifiedAt = facts.sidecarModifiedAt;
        item.metadataLoadError = std::nullopt;
        break;
    case SidecarSyncEvent::writeRefusedChanged:
        // The time is not taken as seen: only a read makes the outside edits the catalog's, and
        // until then every write is refused.
        item.sidecarPath = facts.sidecarPath;
        break;
    case SidecarSyncEvent::writeFailed:
        item.sidecarPath = facts.sidecarPath;
        item.metadataLoadError = facts.failure;
        break;
    case SidecarSyncEvent::written:
        item.sidecarPath = facts.sidecarPath;
        item.sidecarLastWrittenAt = facts.runTime;
        // With no file time known, the run's time stands in, so the item still records when its
        // sidecar was last current.
        item.sidecarModifiedAt = facts.sidecarModifiedAt.value_or(facts.runTime);
        item.metadataLoadError = std::nullopt;
        break;
    }
}

bool sidecarChangedOutside(const BrowserItem &item, std::optional<double> sidecarModifiedAt)
{
    if (!sidecarModifiedAt)
        return false;
    // The newest of the three recorded times is the reference. Read at 100, written at 105.5 and
    // seen at 103 give 105.5; a file time of 106.5 is exactly 1.0 later and counts as unchanged,
    // while 106.75 counts as changed.
    std::optional<double> reference;
    for (const OptionalDouble &seen : {item.sidecarLastReadAt, item.sidecarLastWrittenAt, item.sidecarModifiedAt}) {
        if (seen && (!reference || *seen > *reference))
            reference = *seen;
    }
    if (!reference)
        return true;
    return *sidecarModifiedAt - *reference > sidecarChangeToleranceSeconds;
}

} // namespace pondlark
