// JSON forms of the sidecar reports.
#include "metadata/SidecarReports.h"

#include "items/BrowserText.h"

#include <QJsonValue>

#include <array>
#include <cmath>
#include <utility>

namespace pondlark {

namespace {

// Turns browser items into sidecar reports and carries those reports to and from JSON. Building
// starts from items: one item yields a conflict or nothing, a whole list yields the tallies.
// Reading back is all or nothing, since a key of the wrong kind discards the whole record instead
// of leaving a half-filled one. The tallies share one table of keys and members for both
// directions, so writer and reader cannot drift apart.
std::optional<MetadataSyncStatus> statusOf(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return fromStoredText<MetadataSyncStatus>(utf8Text(value.toString()));
}

std::optional<double> optionalNumber(const QJsonObject &object, const QString &key, bool &valid)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        valid = false;
    return value.toDouble();
}

std::optional<double> timeOf(const OptionalDouble &time)
{
    return time ? std::optional<double>(*time) : std::nullopt;
}

using Counts = std::array<std::pair<const char *, std::int64_t CatalogDiagnostics::*>, 7>;
// A count added to the struct needs a row here and a larger array size; without the row toJSON
// omits it and fromJSON leaves it at 0.
constexpr Counts counts{{{"itemCount", &CatalogDiagnostics::itemCount},
                         {"sidecarCount", &CatalogDiagnostics::sidecarCount},
                         {"inSyncCount", &CatalogDiagnostics::inSyncCount},
                         {"mirefoldNewerCount", &CatalogDiagnostics::mirefoldNewerCount},
                         {"sidecarNewerCount", &CatalogDiagnostics::sidecarNewerCount},
                         {"missingOriginalCount", &CatalogDiagnostics::missingOriginalCount},
                         {"writeFailedCount", &CatalogDiagnostics::writeFailedCount}}};

} // namespace

QJsonObject MetadataConflict::toJSON() const
{
    QJsonObject object;
    // The two paths and the status are written even when a path is empty, because fromJSON refuses
    // a record without them.
    if (mediaID)
        object.insert(QStringLiteral("mediaID"), qtText(mediaID->uuidString()));
    object.insert(QStringLiteral("mediaPath"), mediaPath);
    object.insert(QStringLiteral("sidecarPath"), sidecarPath);
    if (mirefoldModifiedAt)
        object.insert(QStringLiteral("mirefoldModifiedAt"), *mirefoldModifiedAt);
    if (sidecarModifiedAt)
        object.insert(QStringLiteral("sidecarModifiedAt"), *sidecarModifiedAt);
    object.insert(QStringLiteral("status"), qtText(storedText(status)));
    return object;
}

std::optional<MetadataConflict> MetadataConflict::fromJSON(const QJsonObject &object)
{
    const QJsonValue mediaPath = object.value(QStringLiteral("mediaPath"));
    const QJsonValue sidecarPath = object.value(QStringLiteral("sidecarPath"));
    const std::optional<MetadataSyncStatus> status = statusOf(object.value(QStringLiteral("status")));
    if (!mediaPath.isString() || !sidecarPath.isString() || !status)
        return std::nullopt;
    // Collects failures of the optional keys. The mediaID step assigns the flag outright, so it
    // has to run before the optionalNumber calls, which only clear it.
    bool valid = true;
    MetadataConflict conflict;
    const QJsonValue mediaID = object.value(QStringLiteral("mediaID"));
    // A missing or null mediaID is accepted as none, but a string that does not parse as a Uuid
    // refuses the whole record.
    if (mediaID.isString()) {
        conflict.mediaID = Uuid::parse(utf8Text(mediaID.toString()));
        valid = conflict.mediaID.has_value();
    } else if (!mediaID.isUndefined() && !mediaID.isNull()) {
        valid = false;
    }
    conflict.mediaPath = mediaPath.toString();
    conflict.sidecarPath = sidecarPath.toString();
    conflict.mirefoldModifiedAt = optionalNumber(object, QStringLiteral("mirefoldModifiedAt"), valid);
    conflict.sidecarModifiedAt = optionalNumber(object, QStringLiteral("sidecarModifiedAt"), valid);
    conflict.status = *status;
    if (!valid)
        return std::nullopt;
    return conflict;
}

std::optional<MetadataConflict> MetadataConflict::of(const BrowserItem &item)
{
    if (!needsAttention(item.metadataSyncStatus))
        return std::nullopt;
    MetadataConflict conflict;
    conflict.mediaID = item.id;
    conflict.mediaPath = item.pathText();
    // An item without a sidecar path gets an empty string, which still counts as a string when the
    // record is read back.
    conflict.sidecarPath = item.sidecarPath ? *item.sidecarPath : QString();
    conflict.mirefoldModifiedAt = timeOf(item.metadataModifiedAt);
    conflict.sidecarModifiedAt = timeOf(item.sidecarModifiedAt);
    conflict.status = item.metadataSyncStatus;
    return conflict;
}

QJsonObject CatalogDiagnostics::toJSON() const
{
    QJsonObject object;
    for (const auto &[key, member] : counts)
        object.insert(QLatin1String(key), qint64(this->*member));
    return object;
}

std::optional<CatalogDiagnostics> CatalogDiagnostics::fromJSON(const QJsonObject &object)
{
    CatalogDiagnostics diagnostics;
    for (const auto &[key, member] : counts) {
        const QJsonValue value = object.value(QLatin1String(key));
        const double number = value.toDouble();
        // 12 passes, 12.5 fails because trunc gives 12, and a missing key fails isDouble. The
        // bound of 9.0e15 lies just under 2^53, about 9.007e15, so the accepted doubles are exact
        // whole numbers and the cast cannot overflow. Negative numbers within the bound pass.
        if (!value.isDouble() || std::trunc(number) != number || std::abs(number) > 9.0e15)
            return std::nullopt;
        diagnostics.*member = std::int64_t(number);
    }
    return diagnostics;
}

CatalogDiagnostics CatalogDiagnostics::of(const std::vector<BrowserItem> &items)
{
    CatalogDiagnostics diagnostics;
    diagnostics.itemCount = std::int64_t(items.size());
    for (const BrowserItem &item : items) {
        // Counted apart from the status: three items, two of them with a sidecar path, with
        // statuses inSync, inSync and writeFailed, give itemCount 3, sidecarCount 2, inSyncCount 2
        // and writeFailedCount 1.
        diagnostics.sidecarCount += item.sidecarPath ? 1 : 0;
        switch (item.metadataSyncStatus) {
        case MetadataSyncStatus::inSync:
            ++diagnostics.inSyncCount;
            break;
        case MetadataSyncStatus::mirefoldNewer:
            ++diagnostics.mirefoldNewerCount;
            break;
        case MetadataSyncStatus::sidecarNewer:
            ++diagnostics.sidecarNewerCount;
            break;
        case MetadataSyncStatus::missingOriginal:
            ++diagnostics.missingOriginalCount;
            break;
        case MetadataSyncStatus::writeFailed:
            ++diagnostics.writeFailedCount;
            break;
        }
    }
    return diagnostics;
}

} // namespace pondlark
