/*
 * Announces a part's coming change through the model's own signal.
 */
#include "browser/BrowserModelPart.h"

#include "browser/CatalogBrowserModel.h"

namespace pondlark {

void BrowserModelPart::willChange()
{
    Q_EMIT model_.objectWillChange();
}

} // namespace pondlark
