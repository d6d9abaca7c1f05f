// Turning parsed iView records into what a catalog's items carry: path remapping, labels,
// metadata, cleaned keyword lists, and the tally and summary line of an import.
#pragma once

#include "items/BrowserItem.h"
#include "items/BrowserItemMetadata.h"
#include "legacy/IViewCatalogParser.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <map>
#include <optional>
#include <vector>

namespace pondlark {

struct IViewImportOptions {
    QUrl sourceFile;
    // Prefix as stored in the catalog to the prefix put in its place.
    std::map<QString, QString> pathRemapping;
    // When false, records with a POSIX path lose their thumbnail bytes.
    bool importThumbnails = true;

    // The longest key that is a prefix of the path (letter case counting) is replaced.
    QString remappedPath(const QString &path) const;
};

struct IViewImportTally {
    std::int64_t recordCount = 0;
    std::int64_t catalogThumbnailCount = 0;
    std::int64_t noThumbnailCount = 0;
    std::int64_t originalsFoundCount = 0;
    std::int64_t offlineCount = 0;
    std::int64_t unknownCount = 0;
    std::int64_t parserNoteCount = 0;
    friend bool operator==(const IViewImportTally &, const IViewImportTally &) = default;
};

namespace IViewImporter {

void countRecord(IViewImportTally &tally, BrowserItemPreviewStatus previewStatus,
                 BrowserItemOriginalStatus originalStatus);
// None when the record has no text field and no keyword or category left after cleaning.
std::optional<BrowserItemMetadata> itemMetadata(const IViewCatalogRecord &record,
                                                const std::optional<QString> &sourcePath);
// Trimmed, empty ones dropped, later ones equal ignoring case dropped; order and first form kept.
QStringList cleanedTerms(const QStringList &terms);
QString summaryText(const QString &fileName, const IViewImportTally &tally);
// Reads and parses the catalog with thumbnails by range only, then applies the options.
std::vector<IViewCatalogRecord> loadRecords(const IViewImportOptions &options);

} // namespace IViewImporter

} // namespace pondlark
