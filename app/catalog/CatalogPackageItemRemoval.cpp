// Finding items inside catalog packages.
#include "catalog/CatalogPackageItemRemoval.h"

#include "items/FolderPaths.h"
#include "items/ImportPathExclusion.h"

#include <QLocale>

namespace pondlark::CatalogPackageItemRemoval {
namespace {

// Finds the items whose files lie inside a catalog package, either the open catalog's or one
// recognized by a name in the path, and builds the texts that ask for and report their removal.
// itemIndexesInsidePackages gives positions and changes no item, so they hold only while the
// vector keeps its order. Question and result both go through formattedCount and plural, so a
// count reads the same in each.
bool hasPackageComponent(const QString &path)
{
    for (const QStringView component : QStringView(path).split(u'/')) {
        const auto dot = component.lastIndexOf(u'.');
        // Only the part after the last dot counts: "Trip.PLK" matches, "Trip.plk.zip" does not.
        if (dot >= 0 && component.mid(dot + 1).compare(u"plk", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString plural(std::int64_t count, const QString &word)
{
    // Only 1 is singular, so 0 gives "items".
    return count == 1 ? word : word + u's';
}

} // namespace

std::vector<std::size_t> itemIndexesInsidePackages(const std::optional<QUrl> &catalogURL,
                                                   const std::vector<BrowserItem> &items)
{
    const ImportPathExclusion exclusion(catalogURL);
    std::vector<std::size_t> positions;
    for (std::size_t position = 0; position < items.size(); ++position) {
        const BrowserItem &item = items[position];
        // An item without a file is passed over but still counts as a position.
        if (!item.fileURL)
            continue;
        const QString path = standardizedPath(*item.fileURL);
        if (exclusion.isInsideCatalog(path) || hasPackageComponent(path))
            positions.push_back(position);
    }
    return positions;
}

QString formattedCount(std::int64_t count)
{
    // The locale is fixed rather than the user's, because the words around the number are English.
    const QString formatted =
        QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qlonglong>(count));
    return formatted.isEmpty() ? QString::number(count) : formatted;
}

Confirmation confirmationTexts(std::int64_t count)
{
    return {QStringLiteral("Remove ") + formattedCount(count) + u' ' + plural(count, QStringLiteral("Item")) +
                QStringLiteral(" Inside the Catalog Package?"),
            QStringLiteral(
                "These catalog entries point at files inside a Pondlark catalog package (its own "
                "thumbnails). Only the catalog records are removed; the files are not moved or deleted. "
                "You can undo this."),
            QStringLiteral("Remove from Catalog"), QStringLiteral("Cancel")};
}

QString resultText(std::int64_t count)
{
    return QStringLiteral("Removed ") + formattedCount(count) + u' ' + plural(count, QStringLiteral("item")) +
           QStringLiteral(" inside the catalog package from catalog");
}

} // namespace pondlark::CatalogPackageItemRemoval
