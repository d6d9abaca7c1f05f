// The document's ends of written rotation: at each package open the pending rotation journals
// are settled (files finished or put back) and the records of the opened catalog whose files
// already carry their turn are reset; after each completed save the journals of the runs that
// save recorded are removed. Main thread; the file work runs at utility priority.
#pragma once

#include "document/CatalogDocumentPart.h"

#include <QUrl>

namespace pondlark {

class CatalogDocumentWriteRotation : public CatalogDocumentPart {
public:
    // A child of the controller, which ends it.
    explicit CatalogDocumentWriteRotation(CatalogDocumentController &owner);

    void startWriteRotationRecoveryAtOpen(const QUrl &catalogURL);
    void finishPendingWriteRotationJournals();
};

} // namespace pondlark
