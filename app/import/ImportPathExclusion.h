// The folder-enumeration rule of imports and scans, as far as the catalog's own package goes:
// files below the catalog location lie inside the open catalog.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pondlark {

struct ImportPathExclusion {
    // The catalog's package; files whose path begins with its path followed by "/" lie inside.
    std::optional<QUrl> catalogLocation;

    explicit ImportPathExclusion(const std::optional<QUrl> &catalogURL);

    bool isInsideCatalog(const QString &standardizedPath) const;
};

} // namespace pondlark
