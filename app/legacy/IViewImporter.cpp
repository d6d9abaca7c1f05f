/*
 * Reads a catalog into records with their paths remapped, turns a record's text fields into item
 * metadata, and keeps the counts behind a one-line import summary. The functions keep no state of
 * their own: the tally belongs to the caller, who passes it to countRecord once per record and
 * then to summaryText. The metadata step reads a record without changing it, and gets its keyword
 * list from cleanedTerms.
 */
#include "legacy/IViewImporter.h"

#include "items/BrowserText.h"

#include <QDateTime>

namespace pondlark {

QString IViewImportOptions::remappedPath(const QString &path) const
{
    // Points into pathRemapping, so no entry is copied. The longest matching prefix wins whatever
    // the iteration order: with "/a" and "/a/b" both mapped, "/a/b/c.jpg" uses "/a/b" and keeps
    // "/c.jpg" as its tail.
    const std::pair<const QString, QString> *best = nullptr;
    for (const auto &entry : pathRemapping)
        if (path.startsWith(entry.first) && (!best || entry.first.size() > best->first.size()))
            best = &entry;
    if (!best)
        return path;
    return best->second + path.mid(best->first.size());
}

namespace IViewImporter {

void countRecord(IViewImportTally &tally, BrowserItemPreviewStatus previewStatus,
                 BrowserItemOriginalStatus originalStatus)
{
    ++tally.recordCount;
    // Any other preview status counts in recordCount alone, so the two thumbnail counts may add up
    // to less than the records.
    if (previewStatus == BrowserItemPreviewStatus::catalogThumbnailPresent)
        ++tally.catalogThumbnailCount;
    else if (previewStatus == BrowserItemPreviewStatus::catalogThumbnailMissing)
        ++tally.noThumbnailCount;
    switch (originalStatus) {
    case BrowserItemOriginalStatus::available:
        ++tally.originalsFoundCount;
        break;
    case BrowserItemOriginalStatus::offline:
        ++tally.offlineCount;
        break;
    case BrowserItemOriginalStatus::unknown:
        ++tally.unknownCount;
        break;
    }
}

QStringList cleanedTerms(const QStringList &terms)
{
    // Order is kept and the first spelling wins: " Paris", "paris" and "" give just "Paris". Each
    // term is compared with all those kept, so the cost grows with the square of the list's
    // length.
    QStringList kept;
    for (const QString &term : terms) {
        const QString trimmed = term.trimmed();
        if (trimmed.isEmpty())
            continue;
        bool present = false;
        for (const QString &earlier : kept)
            if (equalIgnoringCase(earlier, trimmed)) {
                present = true;
                break;
            }
        if (!present)
            kept.append(trimmed);
    }
    return kept;
}

std::optional<BrowserItemMetadata> itemMetadata(const IViewCatalogRecord &record,
                                                const std::optional<QString> &sourcePath)
{
    // Keywords go before categories, so a keyword's spelling survives when a category differs only
    // in case.
    const QStringList keywords = cleanedTerms(record.keywords + record.categories);
    // Tests whether a field is set, not whether it holds text: a title set to an empty string
    // still yields metadata.
    const bool hasText = record.title || record.headline || record.caption || record.creator || record.copyright ||
                         record.location || record.city || record.state || record.country;
    if (!hasText && keywords.isEmpty())
        return std::nullopt;
    BrowserItemMetadata metadata;
    metadata.sourcePath = sourcePath;
    // Seconds since the Unix epoch, with milliseconds as the fraction: 1500 ms becomes 1.5.
    metadata.loadedAt = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    metadata.title = record.title;
    metadata.headline = record.headline;
    metadata.caption = record.caption;
    metadata.creator = record.creator;
    metadata.copyright = record.copyright;
    metadata.location = record.location;
    metadata.city = record.city;
    metadata.state = record.state;
    metadata.country = record.country;
    metadata.keywords = keywords;
    return metadata;
}

QString summaryText(const QString &fileName, const IViewImportTally &tally)
{
    QStringList pieces{
        QStringLiteral("Opened ") + fileName + QStringLiteral(": ") + QString::number(tally.recordCount) +
            QStringLiteral(" records"),
        QString::number(tally.catalogThumbnailCount) + QStringLiteral(" catalog thumbs"),
        QString::number(tally.noThumbnailCount) + QStringLiteral(" no thumbs"),
        QString::number(tally.originalsFoundCount) + QStringLiteral(" originals found"),
        QString::number(tally.offlineCount) + QStringLiteral(" offline")};
    // Unlike the five figures above, which appear even at zero, these last two are left out when
    // zero.
    if (tally.unknownCount > 0)
        pieces.append(QString::number(tally.unknownCount) + QStringLiteral(" unknown"));
    // countRecord never touches parserNoteCount; the caller has to set it before asking for the
    // summary.
    if (tally.parserNoteCount > 0)
        pieces.append(QString::number(tally.parserNoteCount) + QStringLiteral(" parser notes"));
    return pieces.join(QStringLiteral(", "));
}

std::vector<IViewCatalogRecord> loadRecords(const IViewImportOptions &options)
{
    const IViewCatalogParser parser = IViewCatalogParser::fromFile(options.sourceFile, 0);
    std::vector<IViewCatalogRecord> records = parser.parse().records;
    for (IViewCatalogRecord &record : records) {
        if (!record.posixPath)
            continue;
        record.posixPath = options.remappedPath(*record.posixPath);
        if (!options.importThumbnails)
            record.embeddedThumbnail.reset();
    }
    return records;
}

} // namespace IViewImporter

} // namespace pondlark
