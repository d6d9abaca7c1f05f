// Small file facts shared by the file-date backfill, the indexes built from image files and the
// similarity scan: the records of a date backfill, whether a non-folder exists at a URL, and a key
// naming one version of a file, so that caches built from it notice when it changed.
#pragma once

#include "records/CatalogTime.h"
#include "records/Uuid.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace pondlark {

struct FileDateBackfillTarget {
    Uuid itemID;
    QUrl url;
};

// An absent date was not reported by the file system.
struct FileDateBackfillUpdate {
    Uuid itemID;
    std::optional<CatalogTime> createdAt;
    std::optional<CatalogTime> modifiedAt;
    friend bool operator==(const FileDateBackfillUpdate &, const FileDateBackfillUpdate &) = default;
};

// The standardized URL when something other than a folder exists at its path; the file is not
// opened.
std::optional<QUrl> existingRegularFileURL(const QUrl &url);
// "tag:path|size|mtime": size -1 and time 0.0 when they cannot be read; the time is the shortest
// decimal that reads back as the same double, always with a fraction.
QString fileVersionKey(const QUrl &url, const QString &tag);

// The cleaned path and its fileVersionKey when a regular file (or a link to one) is at the local
// path, from one look at the file and without making a URL.
struct RegularFileVersion {
    QString path;
    QString key;
};
std::optional<RegularFileVersion> regularFileVersion(const QString &localPath, const QString &tag);

} // namespace pondlark
