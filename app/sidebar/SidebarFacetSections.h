// The sidebar's sections made from a catalog's items: each item is first reduced to the few
// values the sections count, then all summaries become the library, label, rating, set, date,
// place, file-type, people, keyword and folder sections. Both steps are pure, for the off-main build.
#pragma once

#include "items/BrowserItem.h"
#include "originals/SmartOriginalObservation.h"
#include "sidebar/SidebarFacetSection.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark {

struct SidebarFacetItem {
    Uuid id;
    // The folder that holds the original; none without a file location.
    std::optional<QString> folderPath;
    // "-" for an item without any label.
    QString colorLabelDisplay;
    std::optional<ColorLabel> colorLabel;
    std::int64_t rating = 0;
    QStringList catalogSets;
    std::optional<QString> dateFinderPath;
    QStringList hierarchicalKeywords;
    QStringList keywords;
    QStringList people;
    QStringList placePaths;
    QString fileTypeDisplayName;
    bool isOffline = false;
    bool isAIMedia = false;

    // The observation counts only while it still describes the item.
    static SidebarFacetItem from(const BrowserItem &item, const SmartOriginalObservation *observation);

    friend bool operator==(const SidebarFacetItem &, const SidebarFacetItem &) = default;
};

struct SidebarFacetSections {
    std::vector<SidebarFacetItem> items;
    // Every set the catalog knows, also sets without items.
    QStringList catalogSetPaths;
    // The folders registered in the catalog.
    QStringList catalogFolderPaths;
    // Whether a folder row counts the items of its subfolders.
    bool includesItemsInSubfolders = true;
    // Sections built side by side on the pool's cores; off, one after the other (the benchmark's
    // without row).
    bool buildsInParallel = true;

    // Never empty: the library, catalog-set and file-type sections are always there.
    std::vector<SidebarFacetSection> build() const;
};

// The components of a folder path as the folder tree reads them: "/" first for an absolute path,
// then its names, after "." and ".." are resolved; and the path of the first count of them.
QStringList folderPathComponents(const QString &path);
QString pathOfFolderComponents(const QStringList &components, qsizetype count);

} // namespace pondlark
