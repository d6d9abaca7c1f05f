// Busy check, search, confirmation and removal of items inside catalog packages.
#include "shell/MainWindowItemRemoval.h"

#include "catalog/CatalogPackageItemRemoval.h"
#include "platform/Alert.h"

namespace pondlark {

void removeItemsInsideCatalogPackage(MainWindowItemRemoval removal)
{
    if (removal.isWorking) {
        removal.setStatusText(QStringLiteral(
            "Wait for the current operation to finish before removing items inside the catalog package"));
        return;
    }
    std::vector<std::size_t> indexes;
    if (removal.session)
        indexes = CatalogPackageItemRemoval::itemIndexesInsidePackages(removal.session->savedCatalogURL(),
                                                                       removal.session->items());
    if (indexes.empty()) {
        removal.setStatusText(QStringLiteral("No items inside a catalog package found"));
        return;
    }
    const auto texts =
        CatalogPackageItemRemoval::confirmationTexts(static_cast<std::int64_t>(indexes.size()));
    AlertContent content;
    content.style = AlertStyle::warning;
    content.messageText = texts.messageText;
    content.informativeText = texts.informativeText;
    content.buttonTitles = {texts.removeButtonTitle, texts.cancelButtonTitle};
    Alert::show(content, nullptr, [removal = std::move(removal), indexes = std::move(indexes)](int response) {
        if (response != alertFirstButtonReturn) {
            removal.setStatusText(QStringLiteral("Remove items inside the catalog package canceled"));
            return;
        }
        const std::int64_t removed = removal.removeItemsWithUndo(
            indexes, QStringLiteral("Remove Items Inside the Catalog Package"), true);
        removal.setStatusText(CatalogPackageItemRemoval::resultText(removed));
    });
}

} // namespace pondlark
