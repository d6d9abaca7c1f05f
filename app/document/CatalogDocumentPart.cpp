#include "document/CatalogDocumentPart.h"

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

} // namespace pondlark
