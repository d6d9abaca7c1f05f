// The window's sidecar commands and Sync Selected, forwarded to their own files of the editing layer.
#include "editing/CatalogEditSidecars.h"

#include "browser/WindowStatusModel.h"
#include "editing/SelectedMetadataSyncCommands.h"
#include "editing/SidecarCommands.h"

namespace pondlark {

// Hands each command to a shared command class and keeps no state of its own. The reads and writes
// pass the whole edit context; only the conflict list tests here for an open session.
void CatalogEditSidecars::readSidecars()
{
    SidecarCommands::readSidecars(context());
}

void CatalogEditSidecars::writeSidecars()
{
    SidecarCommands::writeSidecars(context());
}

void CatalogEditSidecars::showMetadataConflicts()
{
    // The command takes the session by reference, so without one nothing is shown.
    if (session())
        SidecarCommands::showMetadataConflicts(*session(), status(), nullptr);
}

bool CatalogEditSidecars::applySelectedMetadataSync(const SelectedMetadataSync::Review &review,
                                                    const SelectedMetadataSync::Fields &fields)
{
    const bool applied =
        SelectedMetadataSyncCommands::apply(review, fields, browser(), session(), context().undo());
    // The number is that of the review's destinations: three ids read "Synced selected fields to 3
    // images".
    status().setStatusText(
        applied ? QStringLiteral("Synced selected fields to %1 images").arg(review.destinationIDs.size())
                : QStringLiteral("Selection or catalog changed. Reopen Sync Selected to review again."));
    return applied;
}

} // namespace pondlark
