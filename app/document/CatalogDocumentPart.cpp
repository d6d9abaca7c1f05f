/*
 * Binds a part to its owner's browser and status once, at construction, but asks the owner for the
 * session on each call, and turns a command away while the owner's saving part reports a save.
 */
#include "document/CatalogDocumentPart.h"

#include "browser/WindowStatusModel.h"
#include "document/CatalogDocumentController.h"

namespace pondlark {

CatalogDocumentPart::CatalogDocumentPart(CatalogDocumentController &owner)
    : owner_(owner), browser_(owner.browser()), status_(owner.status())
{
}

const std::shared_ptr<CatalogDocumentSession> &CatalogDocumentPart::session() const
{
    return owner_.session();
}

bool CatalogDocumentPart::refusesWhileSaving(const QString &doing) const
{
    if (!owner_.saving().isSavingCatalog())
        return false;
    status_.setStatusText(QStringLiteral("Finish saving before ") + doing);
    return true;
}

} // namespace pondlark
