// A window's sidecar commands over the selection, or every item when none is selected
// (SidecarCommands), and Sync Selected's apply (SelectedMetadataSyncCommands).
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "metadata/SelectedMetadataSync.h"
#endif
#include "editing/CatalogEditPart.h"

namespace pondlark {

class CatalogEditSidecars : public CatalogEditPart {
public:
    explicit CatalogEditSidecars(EditContext &context) : CatalogEditPart(context) {}

    void readSidecars();
    void writeSidecars();
    void showMetadataConflicts();
    // Sync Selected's apply for the review window: true when applied; the window status says
    // which way it went.
    bool applySelectedMetadataSync(const SelectedMetadataSync::Review &review,
                                   const SelectedMetadataSync::Fields &fields);
};

} // namespace pondlark
