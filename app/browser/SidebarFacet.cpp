// The browser's filter key, and the date-finder path of an item's day.
#include "browser/SidebarFacet.h"

#include "items/BrowserItem.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace pondlark {

// Turns a facet into its texts and its hash, and an item's date into a path of three levels joined
// by bars. kind names the case and payload holds a value whose type depends on it; text reads only
// the string form and is empty for the others, and title and description build on it.
// dateFinderPath needs no facet and keeps its results in a cache shared by all callers.
QString SidebarFacet::text() const
{
    if (const auto *value = std::get_if<QString>(&payload))
        return *value;
    return {};
}

QString SidebarFacet::title() const
{
    switch (kind) {
    case Kind::catalog:
        return QStringLiteral("catalog");
    case Kind::offlineMedia:
        return QStringLiteral("Missing Originals");
    case Kind::lastImport:
        return QStringLiteral("Last Import");
    case Kind::aiMedia:
        return QStringLiteral("AI Media");
    case Kind::nonAIMedia:
        return QStringLiteral("Non-AI Media");
    case Kind::folder: {
        const QString path = text();
        // Empty sections are skipped, so "/Photos/2024/" gives "2024". For "/" nothing is left,
        // and the path itself is shown.
        const QString last = path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty).trimmed();
        return last.isEmpty() ? path : last;
    }
    case Kind::rating: {
        const auto *stars = std::get_if<std::int64_t>(&payload);
        // A rating facet that holds no number is shown as "0 Stars".
        const std::int64_t count = stars ? *stars : 0;
        return QString::number(count) + (count == 1 ? QStringLiteral(" Star") : QStringLiteral(" Stars"));
    }
    case Kind::smartCatalogSet:
        return QStringLiteral("Smart Set");
    case Kind::label:
    case Kind::catalogSet:
    case Kind::dateFinder:
    case Kind::hierarchicalKeyword:
    case Kind::keyword:
    case Kind::person:
    case Kind::place:
    case Kind::fileType:
        break;
    }
    return text();
}

QString SidebarFacet::description() const
{
    // Indexed by the numeric value of kind, so the order must match the enum. A case added or
    // moved there needs the same change here, or the lookup gives a wrong name or reads past the
    // end.
    static const char *const names[] = {"catalog",    "offlineMedia",    "lastImport", "aiMedia",
                                        "nonAIMedia", "folder",          "label",      "rating",
                                        "catalogSet", "smartCatalogSet", "dateFinder", "hierarchicalKeyword",
                                        "keyword",    "person",          "place",      "fileType"};
    QString described = QLatin1String(names[static_cast<int>(kind)]);
    if (!std::holds_alternative<std::monostate>(payload))
        described += u'(' + text() + u')';
    return described;
}

std::size_t SidebarFacetHash::operator()(const SidebarFacet &facet) const
{
    // Without a payload the position alone is the hash, which already differs from case to case.
    std::size_t seed = static_cast<std::size_t>(facet.kind);
    std::size_t payload = 0;
    if (const auto *text = std::get_if<QString>(&facet.payload))
        payload = qHash(*text);
    else if (const auto *number = std::get_if<std::int64_t>(&facet.payload))
        payload = std::hash<std::int64_t>{}(*number);
    else if (const auto *id = std::get_if<Uuid>(&facet.payload))
        payload = std::hash<Uuid>{}(*id);
    else
        return seed;
    // The combination of boost::hash_combine.
    return seed ^ (payload + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::optional<QString> dateFinderPath(const BrowserItem &item)
{
    const std::optional<CatalogTime> date = item.sortDate();
    // Casting NaN or an infinity to qint64 below would be undefined.
    if (!date || !std::isfinite(*date))
        return std::nullopt;
    // Read once per process, so that all cached days are reckoned in one zone.
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    // floor rounds times before 1970 to the earlier second: -0.5 becomes -1, where a plain cast
    // would give 0.
    const auto seconds = static_cast<qint64>(std::floor(*date));
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(seconds, zone);
    if (!moment.isValid())
        return std::nullopt;
    // Days are cached because the sidebar asks for every item on every build.
    const qint64 day = static_cast<qint64>(std::floor((*date + moment.offsetFromUtc()) / 86400.0));
    // The key counts local days: at an offset of 3600, the time 86000 gives 89600 / 86400, so day
    // 1, as it is already January 2 there. The cache is static and may be reached from several
    // threads, hence the lock.
    static std::mutex lock;
    static std::unordered_map<qint64, QString> cache;
    {
        // The inner block releases the lock before the path is built; the mutex is not recursive
        // and is taken again below.
        std::lock_guard guard(lock);
        if (const auto found = cache.find(day); found != cache.end())
            return found->second;
    }
    const QDate local = moment.date();
    if (!local.isValid())
        return std::nullopt;
    // Filled on the first call that gets here, in the default locale of that moment, and kept from
    // then on.
    static const QStringList monthNames = [] {
        QStringList names;
        const QLocale locale;
        for (int month = 1; month <= 12; ++month)
            names.push_back(locale.monthName(month, QLocale::LongFormat));
        // A locale without month names still gives readable rows.
        if (names.contains(QString()))
            names = {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                     QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
                     QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
                     QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
        return names;
    }();
    const QString monthName = monthNames[std::clamp(local.month() - 1, 0, 11)];
    // Leading zeros make the text order follow the calendar: "02 February" sorts before "10
    // October".
    const QString path = QStringLiteral("%1|%2 %3|%4")
                             .arg(local.year(), 4, 10, QLatin1Char('0'))
                             .arg(local.month(), 2, 10, QLatin1Char('0'))
                             .arg(monthName)
                             .arg(local.day(), 2, 10, QLatin1Char('0'));
    std::lock_guard guard(lock);
    // Another thread may have stored this day meanwhile; its text is the same, so replacing it
    // changes nothing.
    cache.insert_or_assign(day, path);
    return path;
}

} // namespace pondlark
