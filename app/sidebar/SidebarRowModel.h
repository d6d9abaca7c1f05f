// The sidebar's list as one flat run of rows: section headers, facet rows, folder rows, the folder
// tools and the placeholders. Which rows exist is decided by the sidebar view (sections, collapse,
// the folder tree); the model holds the result and what each row's look depends on.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "browser/BrowserStateSnapshot.h"
#include "browser/SidebarFacet.h"
#include "presentations/SavedSlideshow.h"
#include "sidebar/SidebarFacetSection.h"
#endif

#include <QAbstractListModel>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

struct FolderNavigationState;

enum class SidebarListRowKind {
    header,
    facet,
    folder,
    folderTools,
    noMatchingFolders,
    preparingCounts,
    presentationsHeader,
    presentation,
    noPresentations,
};

struct SidebarListRow {
    SidebarListRowKind kind = SidebarListRowKind::header;
    // Into the shown sections; -1 for the placeholder.
    int section = -1;
    // Into the section's rows for facet and folder rows, into the displayed presentations for a
    // presentation row; -1 otherwise.
    int row = -1;

    friend bool operator==(const SidebarListRow &, const SidebarListRow &) = default;
};

// The window's filter state that a row's look follows.
struct SidebarRowLookInputs {
    SidebarFacet activeFacet;
    QSet<QString> disabledFileTypes;
    // A handful of facets at most, so a copy per show costs little.
    SidebarFacetSet excludedFacets;
    std::optional<SidebarFacet> targetedDropFacet;
    // The presentation open in the browser, and the one whose row a drag hovers over.
    std::optional<Uuid> activeSlideshowID;
    std::optional<Uuid> targetedDropSlideshowID;

    friend bool operator==(const SidebarRowLookInputs &, const SidebarRowLookInputs &) = default;
};

// The values one facet row is drawn from.
struct SidebarRowLook {
    bool fileTypeEnabled = true;
    bool excluded = false;
    bool active = false;
    bool dropTargeted = false;
    // 1.0, or 0.45 for a hidden file type or an excluded facet.
    double opacity = 1.0;
    // Selected items in a folder row's folder; 0 for other rows.
    std::int64_t folderSelectionCount = 0;
};

SidebarRowLook sidebarRowLook(const SidebarFacetRow &row, const SidebarRowLookInputs &inputs,
                              const std::unordered_map<QString, std::int64_t> &folderCounts);
SidebarRowLook sidebarRowLook(const SavedSlideshow &presentation, const SidebarRowLookInputs &inputs);
// The presentations as the section lists them: each in its normal form (the stored ones stay as
// they are), in natural order of the qualified title, equal titles in the session's order.
std::vector<SavedSlideshow> sidebarDisplayedPresentations(const std::vector<SavedSlideshow> &presentations);

// Whether the row has the eye that hides or shows its items: file-type rows and every facet that
// can be excluded from the browser.
bool hasVisibilityButton(const SidebarFacetRow &row);

// Extra roles beside the accessible texts and the tooltip.
enum SidebarRowRole {
    SidebarRowKindRole = Qt::UserRole + 1,
    // The folder path of a folder row: its identity when scrolling to it.
    SidebarFolderPathRole,
};

class SidebarRowModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit SidebarRowModel(QObject *parent = nullptr);

    // Replaces every row at once; the sections and presentations stay where they are until the
    // next call.
    void setRows(const std::vector<SidebarFacetSection> *sections, std::vector<SidebarListRow> rows,
                 const std::vector<SavedSlideshow> *presentations = nullptr);
    const std::vector<SidebarListRow> &rows() const { return rows_; }
    const SidebarListRow &listRow(int index) const { return rows_[static_cast<std::size_t>(index)]; }
    const SidebarFacetSection *section(int index) const;
    const SidebarFacetRow *facetRow(int index) const;
    // The displayed presentation of a presentation row; none for other rows.
    const SavedSlideshow *presentation(int index) const;
    // The deepest level shown in the section of the row; 0 for a flat section.
    std::int64_t deepestDepth(int index) const;
    // The list row of a folder path; -1 when it is not shown.
    int rowOfFolder(const QString &path) const;

    // What the rows are drawn with besides their records; set by the sidebar view before it asks
    // for a repaint.
    SidebarRowLookInputs lookInputs;
    const std::unordered_map<QString, std::int64_t> *folderCounts = nullptr;
    const FolderNavigationState *folders = nullptr;
    std::unordered_set<SidebarFacetSectionID> collapsedSections;
    // Whether the window takes new catalog sets: the header's plus is drawn faint without.
    bool createsCatalogSets = false;
    // The same for new presentations and the Presentations header's plus.
    bool createsPresentations = false;
    // The height the folder tools widget asks for.
    int folderToolsHeight = 0;

    SidebarRowLook look(int index) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const std::vector<SidebarFacetSection> *sections_ = nullptr;
    const std::vector<SavedSlideshow> *presentations_ = nullptr;
    std::vector<SidebarListRow> rows_;
    std::vector<std::int64_t> deepestDepthBySection_;
};

} // namespace pondlark
