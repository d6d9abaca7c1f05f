// Recording the last import and naming its catalog set.
#include "browser/LastImportMembership.h"

#include <QDateTime>

namespace pondlark {

// Keeps the IDs of one import in several forms and derives the texts shown for it. record replaces
// everything together: recordedIDs keeps the order of first appearance, recordedSet holds the same
// IDs and filters repeats, and presentIDs starts as a copy of that set. Until record has run,
// recordedAt is empty, which both text methods test.
void LastImportMembership::record(const std::vector<Uuid> &itemIDs, const std::optional<Source> &newSource,
                                  CatalogTime at)
{
    recordedIDs.clear();
    recordedSet.clear();
    for (const Uuid &id : itemIDs) {
        if (recordedSet.insert(id).second)
            recordedIDs.push_back(id);
    }
    presentIDs = recordedSet;
    source = newSource;
    recordedAt = at;
}

QString LastImportMembership::suggestedCatalogSetName(const QTimeZone &zone) const
{
    // Without a record the current time stands in. CatalogTime counts seconds and Qt expects
    // milliseconds, hence the factor.
    const CatalogTime when = recordedAt.value_or(catalogNow());
    const QDate date = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(when * 1000.0), zone).date();
    QString name = QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
    if (source && source->kind == Source::Kind::folderSync) {
        // The bar separates the levels of nested catalog-set paths.
        name += QStringLiteral(" sync of ") + QString(source->folderName).replace(u'|', u'-');
    } else {
        name += QStringLiteral(" import");
    }
    return name;
}

QString LastImportMembership::emptyStateText() const
{
    if (!recordedAt)
        return QStringLiteral("Items added by the next import or folder sync in this window appear here.");
    return QStringLiteral("The last import or sync added no items that are still in the catalog.");
}

} // namespace pondlark
