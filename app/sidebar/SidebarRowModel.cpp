// The flat row list and the per-row look of the sidebar.
#include "sidebar/SidebarRowModel.h"

#include "items/BrowserText.h"
#include "sidebar/FolderNavigationState.h"

#include <algorithm>

namespace pondlark {

// Turns the sidebar's sections and presentations into one flat Qt list. Each entry of the list
// holds a kind and indexes, which the model resolves into sections and presentations it points to
// but does not own. setRows replaces everything at once, and data, flags and the lookups then read
// from it. How a row looks is worked out anew on each request from the look inputs, by the free
// functions here, so no look is stored that could go stale.
SidebarRowLook sidebarRowLook(const SidebarFacetRow &row, const SidebarRowLookInputs &inputs,
                              const std::unordered_map<QString, std::int64_t> &folderCounts)
{
    SidebarRowLook look;
    look.fileTypeEnabled = !row.fileType || !inputs.disabledFileTypes.contains(*row.fileType);
    look.excluded = inputs.excludedFacets.contains(row.facet);
    // The reset row stands for the unfiltered catalog, so disabling a single file type is enough
    // to make it inactive. Any other row must be the active facet and also be neither excluded nor
    // of a disabled type.
    if (row.isFileTypeReset)
        look.active = inputs.activeFacet.kind == SidebarFacet::Kind::catalog && inputs.disabledFileTypes.isEmpty();
    else
        look.active = look.fileTypeEnabled && !look.excluded && inputs.activeFacet == row.facet;
    look.dropTargeted = inputs.targetedDropFacet && *inputs.targetedDropFacet == row.facet;
    // Either reason dims the row to 0.45, and both together dim it no further.
    look.opacity = look.fileTypeEnabled && !look.excluded ? 1.0 : 0.45;
    // Counts are keyed by folder path; a folder missing from the map keeps the default count of
    // the look.
    if (row.facet.kind == SidebarFacet::Kind::folder) {
        if (const auto found = folderCounts.find(row.facet.text()); found != folderCounts.end())
            look.folderSelectionCount = found->second;
    }
    return look;
}

// Sets only the active and drop states; everything else keeps the defaults of SidebarRowLook, as a
// presentation has no file type and cannot be excluded here.
SidebarRowLook sidebarRowLook(const SavedSlideshow &presentation, const SidebarRowLookInputs &inputs)
{
    SidebarRowLook look;
    look.active = inputs.activeSlideshowID && *inputs.activeSlideshowID == presentation.id;
    look.dropTargeted = inputs.targetedDropSlideshowID && *inputs.targetedDropSlideshowID == presentation.id;
    return look;
}

// Returns normalized copies in display order, so a position in the result is not a position in the
// input.
std::vector<SavedSlideshow> sidebarDisplayedPresentations(const std::vector<SavedSlideshow> &presentations)
{
    // Keeps each title beside its presentation, so that sorting does not build it again for every
    // comparison.
    struct Shown {
        QString title;
        SavedSlideshow presentation;
    };
    std::vector<Shown> shown;
    shown.reserve(presentations.size());
    for (const SavedSlideshow &presentation : presentations) {
        SavedSlideshow normal = presentation.normalized();
        // Taken from the normalized copy, and before that copy is moved away on the next line.
        QString title = normal.qualifiedTitle();
        shown.push_back({std::move(title), std::move(normal)});
    }
    // Stable, so presentations with equal titles keep the order they came in.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Shown &left, const Shown &right) { return naturalLess(left.title, right.title); });
    std::vector<SavedSlideshow> sorted;
    sorted.reserve(shown.size());
    for (Shown &entry : shown)
        sorted.push_back(std::move(entry.presentation));
    return sorted;
}

// A file-type row has the button whatever canExcludeSidebarFacet says of its facet.
bool hasVisibilityButton(const SidebarFacetRow &row)
{
    return row.fileType || canExcludeSidebarFacet(row.facet);
}

SidebarRowModel::SidebarRowModel(QObject *parent) : QAbstractListModel(parent) {}

// The entries are taken over, but the sections and presentations are only pointed to: both must
// stay alive and unchanged in place until the next call. Either may be null, and lookups into it
// then find nothing.
void SidebarRowModel::setRows(const std::vector<SidebarFacetSection> *sections, std::vector<SidebarListRow> rows,
                              const std::vector<SavedSlideshow> *presentations)
{
    // Comes before any member changes, so that views drop their old indexes while the old rows
    // still stand.
    beginResetModel();
    sections_ = sections;
    presentations_ = presentations;
    rows_ = std::move(rows);
    // The loop below calls facetRow, which reads the new sections and rows, so those have to be
    // set first. Each section starts at 0; rows at depths 0, 2 and 1 leave it at 2.
    deepestDepthBySection_.assign(sections ? sections->size() : 0, 0);
    for (int index = 0; index < static_cast<int>(rows_.size()); ++index)
        if (const SidebarFacetRow *row = facetRow(index)) {
            // A facet row was found, so the section index is within the sections, and this list
            // has one element for each of them.
            std::int64_t &deepest = deepestDepthBySection_[static_cast<std::size_t>(listRow(index).section)];
            deepest = std::max(deepest, row->depth);
        }
    endResetModel();
}

// Gives 0 for an index outside the list and for an entry that belongs to no section.
std::int64_t SidebarRowModel::deepestDepth(int index) const
{
    const int owner = index >= 0 && index < static_cast<int>(rows_.size()) ? listRow(index).section : -1;
    return owner >= 0 && owner < static_cast<int>(deepestDepthBySection_.size())
               ? deepestDepthBySection_[static_cast<std::size_t>(owner)]
               : 0;
}

// The pointer leads into the caller's vector and is good only as long as that vector is left
// alone.
const SidebarFacetSection *SidebarRowModel::section(int index) const
{
    if (index < 0 || index >= static_cast<int>(rows_.size()) || !sections_)
        return nullptr;
    const int section = listRow(index).section;
    if (section < 0 || section >= static_cast<int>(sections_->size()))
        return nullptr;
    return &(*sections_)[static_cast<std::size_t>(section)];
}

// Goes by the section and row indexes alone and does not look at the entry's kind. A negative row,
// or no section, gives null.
const SidebarFacetRow *SidebarRowModel::facetRow(int index) const
{
    const SidebarFacetSection *owner = section(index);
    const int row = owner ? listRow(index).row : -1;
    if (row < 0 || row >= static_cast<int>(owner->rows.size()))
        return nullptr;
    return &owner->rows[static_cast<std::size_t>(row)];
}

const SavedSlideshow *SidebarRowModel::presentation(int index) const
{
    if (index < 0 || index >= static_cast<int>(rows_.size()) || !presentations_)
        return nullptr;
    const SidebarListRow &entry = listRow(index);
    // The kind has to be tested because the same field also indexes facet rows: a facet at row 3
    // would otherwise come back as presentation 3.
    if (entry.kind != SidebarListRowKind::presentation || entry.row < 0 ||
        entry.row >= static_cast<int>(presentations_->size()))
        return nullptr;
    return &(*presentations_)[static_cast<std::size_t>(entry.row)];
}

// Walks the list and returns the first folder row whose path matches exactly, or -1 when none is
// listed.
int SidebarRowModel::rowOfFolder(const QString &path) const
{
    for (int index = 0; index < static_cast<int>(rows_.size()); ++index) {
        // facetRow ignores the kind, so without this a facet of another kind with the same text
        // could match.
        if (listRow(index).kind != SidebarListRowKind::folder)
            continue;
        if (const SidebarFacetRow *row = facetRow(index); row && row->facet.text() == path)
            return index;
    }
    return -1;
}

SidebarRowLook SidebarRowModel::look(int index) const
{
    // An empty map that outlives the call, standing in when no counts are set.
    static const std::unordered_map<QString, std::int64_t> noCounts;
    // Presentations are tried first, since they have a look of their own; an entry that is neither
    // presentation nor facet gets the default look.
    if (const SavedSlideshow *shown = presentation(index))
        return sidebarRowLook(*shown, lookInputs);
    const SidebarFacetRow *row = facetRow(index);
    return row ? sidebarRowLook(*row, lookInputs, folderCounts ? *folderCounts : noCounts) : SidebarRowLook{};
}

int SidebarRowModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so any valid parent has zero rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SidebarRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    const SidebarListRow &entry = listRow(index.row());
    // Answered ahead of the switch, so every entry tells its kind, even one whose section or row
    // cannot be found.
    if (role == SidebarRowKindRole)
        return static_cast<int>(entry.kind);
    // Either may be null here; the cases that use them test for it first.
    const SidebarFacetSection *owner = section(index.row());
    const SidebarFacetRow *row = facetRow(index.row());
    switch (entry.kind) {
    case SidebarListRowKind::header:
        if (!owner)
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return owner->title;
        if (role == Qt::AccessibleDescriptionRole)
            return collapsedSections.contains(owner->id) ? QStringLiteral("Collapsed section")
                                                         : QStringLiteral("Expanded section");
        return {};
    case SidebarListRowKind::facet:
    case SidebarListRowKind::folder: {
        if (!row)
            return {};
        if (role == Qt::DisplayRole)
            return row->title;
        if (role == Qt::AccessibleTextRole)
            return row->title + QStringLiteral(", ") + QString::number(row->count);
        // Other facet rows fall through to an empty answer for both roles.
        if (entry.kind == SidebarListRowKind::folder && (role == Qt::ToolTipRole || role == SidebarFolderPathRole))
            return row->facet.text();
        // States add up, separated by commas: an excluded folder with closed children reads
        // "Hidden from the browser, Collapsed". With none, the text is empty.
        if (role == Qt::AccessibleDescriptionRole) {
            const SidebarRowLook rowLook = look(index.row());
            QStringList states;
            if (rowLook.active)
                states << QStringLiteral("Active");
            if (rowLook.excluded)
                states << QStringLiteral("Hidden from the browser");
            if (!rowLook.fileTypeEnabled)
                states << QStringLiteral("File type hidden");
            // Only a folder with children has an open or closed state. While a filter is set, the
            // collapsed marks are disregarded and it reads as expanded.
            if (entry.kind == SidebarListRowKind::folder && folders &&
                folders->childPaths.contains(row->facet.text()))
                states << (folders->filter.isEmpty() && folders->collapsedPaths.contains(row->facet.text())
                               ? QStringLiteral("Collapsed")
                               : QStringLiteral("Expanded"));
            return states.join(QStringLiteral(", "));
        }
        return {};
    }
    case SidebarListRowKind::folderTools:
        if (role == Qt::AccessibleTextRole)
            return QStringLiteral("Folder tools");
        return {};
    case SidebarListRowKind::noMatchingFolders:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QStringLiteral("No matching folders");
        return {};
    case SidebarListRowKind::preparingCounts:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QStringLiteral("Preparing counts\u2026");
        return {};
    case SidebarListRowKind::presentationsHeader:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QStringLiteral("Presentations");
        // This header takes its state from a fixed section id, not from an entry's section.
        if (role == Qt::AccessibleDescriptionRole)
            return collapsedSections.contains(SidebarFacetSectionID::slideshows) ? QStringLiteral("Collapsed section")
                                                                                 : QStringLiteral("Expanded section");
        return {};
    case SidebarListRowKind::presentation: {
        const SavedSlideshow *shown = presentation(index.row());
        if (!shown)
            return {};
        if (role == Qt::DisplayRole)
            return shown->qualifiedTitle();
        if (role == Qt::AccessibleTextRole)
            return shown->qualifiedTitle() + QStringLiteral(", ") + QString::number(shown->items.size());
        if (role == Qt::AccessibleDescriptionRole)
            return look(index.row()).active ? QStringLiteral("Active") : QString();
        return {};
    }
    case SidebarListRowKind::noPresentations:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QStringLiteral("No Presentations");
        return {};
    }
    return {};
}

// Rows are enabled but not selectable, so the view keeps no selection on them; the active row
// comes from the look inputs. Placeholders and the folder tools get no flags.
Qt::ItemFlags SidebarRowModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    switch (listRow(index.row()).kind) {
    case SidebarListRowKind::header:
    case SidebarListRowKind::facet:
    case SidebarListRowKind::folder:
    case SidebarListRowKind::presentationsHeader:
    case SidebarListRowKind::presentation:
        return Qt::ItemIsEnabled;
    default:
        return Qt::NoItemFlags;
    }
}

} // namespace pondlark
