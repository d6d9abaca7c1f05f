// The descriptive fields of items in the catalog (rating, label, keywords, hierarchy, sets, the
// AI-origin override, notes), each an edit of the items with its undo.
#include "editing/CatalogEditFields.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "editing/ItemNotesEditing.h"
#include "editing/LocalItemWrites.h"
#include "editing/SlideshowAnnotationAction.h"
#include "items/BrowserItem.h"
#include "items/BrowserText.h"
#include "items/FolderPaths.h"

#include <algorithm>

namespace pondlark {

namespace {

// Turns each command into a function that changes one item and gives it to the edit context with a
// name for the undo step. Rating, keywords, hierarchy, sets and AI origin leave the choice of
// items to applySelectionEdit. Labels, comparison ratings and slideshow annotations name their
// items by ID, look up the positions in the session, skip the edit when nothing would change, and
// then call editItems. Notes go to ItemNotesEditing instead.
QString plural(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// Keeps stored ratings within 0 to 5: 7 becomes 5 and -1 becomes 0.
std::int64_t clampedRating(std::int64_t rating)
{
    return std::clamp<std::int64_t>(rating, 0, 5);
}

} // namespace

void CatalogEditFields::setRating(int rating)
{
    const std::int64_t stored = clampedRating(rating);
    const std::int64_t edited = context().applySelectionEdit(
        [stored](BrowserItem &item) { item.rating = stored; }, QStringLiteral("Set Rating"));
    // An edit that reached no item leaves the status text as it was.
    if (edited < 1)
        return;
    // Any rating below 1 is stored as 0 and so reads as cleared. A rating of 7 on three items
    // stores 5 and reports "Set 3 items to 5 stars".
    if (rating < 1)
        status().setStatusText(QStringLiteral("Cleared rating on %1 item%2").arg(edited).arg(plural(edited)));
    else
        status().setStatusText(QStringLiteral("Set %1 item%2 to %3 star%4")
                                   .arg(edited)
                                   .arg(plural(edited))
                                   .arg(stored)
                                   .arg(plural(rating)));
}

void CatalogEditFields::setKeywords(const QStringList &keywords)
{
    // The list is captured by reference, so the function has to run before this call returns.
    context().applySelectionEdit(
        [&keywords](BrowserItem &item) {
            item.keywords = keywords;
            // Loaded metadata carries its own keyword list, which is written too so that the two
            // agree. Working on a copy keeps the other metadata fields, and an item without
            // metadata is not given any.
            if (item.metadata) {
                BrowserItemMetadata metadata = *item.metadata;
                metadata.keywords = keywords;
                item.metadata = std::move(metadata);
            }
        },
        QStringLiteral("Set Keywords"));
}

void CatalogEditFields::setHierarchicalKeywords(const QStringList &keywords)
{
    context().applySelectionEdit([&keywords](BrowserItem &item) { item.hierarchicalKeywords = keywords; },
                                 QStringLiteral("Set Hierarchy"));
}

// Replaces the whole set list of the items rather than adding to it. Paths that do not normalize
// are dropped, so a list with no usable path clears the sets.
void CatalogEditFields::setCatalogSets(const QStringList &paths)
{
    QStringList prepared;
    QStringList keys;
    for (const QString &path : paths) {
        const std::optional<QString> normalized = normalizedCatalogSetPath(path);
        if (!normalized)
            continue;
        // The first spelling of a set wins over later ones that differ only in letter case.
        const QString key = caseFoldedText(*normalized);
        if (keys.contains(key))
            continue;
        // keys serves only the comparison, while prepared keeps the spelling that will be stored.
        keys.push_back(key);
        prepared.push_back(*normalized);
    }
    // Sorted only after the duplicates are gone, because the order given by the caller decides
    // which spelling is kept.
    sortNaturally(prepared);
    // The library is given the paths before any item refers to them.
    for (const QString &path : prepared)
        context().addCatalogSetLibraryPath(path);
    context().applySelectionEdit([&prepared](BrowserItem &item) { item.catalogSets = prepared; },
                                 QStringLiteral("Set Catalog Sets"));
}

// An empty kind removes the override and leaves the rest of the assessment in place.
void CatalogEditFields::setAIOriginOverride(std::optional<AIOriginAssessment::Kind> kind)
{
    context().applySelectionEdit(
        [kind](BrowserItem &item) {
            // Without loaded metadata there is no assessment to hold the override; the item is
            // still marked changed.
            if (!item.metadata)
                return;
            BrowserItemMetadata metadata = *item.metadata;
            AIOriginAssessment assessment;
            // An existing assessment is copied so that its other fields survive; a new one starts
            // from defaults with version 1.
            if (metadata.aiOriginAssessment)
                assessment = *metadata.aiOriginAssessment;
            else
                assessment.version = 1;
            assessment.manualOverride = kind;
            metadata.aiOriginAssessment = std::move(assessment);
            item.metadata = std::move(metadata);
        },
        QStringLiteral("Set AI Origin"));
}

// Returns true only when at least one item needed the label. A blank label, no matching item, or
// items that all carry it already give false, each with its own status text.
bool CatalogEditFields::assignLabel(const QList<Uuid> &itemIDs, const QString &labelText)
{
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    const bool timed = diagnostics.isEnabled();
    const double start = timed ? PerformanceDiagnostics::currentUptime() : 0;
    // Each return below goes through this, so refused calls are timed as well.
    const auto finish = [&](bool assigned) {
        if (timed)
            diagnostics.record(QStringLiteral("metadata.assignLabel"),
                               QString::number(itemIDs.size()) + QStringLiteral(" requested"), start, 0.02);
        return assigned;
    };

    const QString label = labelText.trimmed();
    if (label.isEmpty()) {
        status().setStatusText(QStringLiteral("Choose a label before assigning items"));
        return finish(false);
    }
    // The set removes repeated IDs. With no session the list is empty and takes the same path as
    // an empty selection.
    const std::vector<std::size_t> indexes =
        session() ? sessionPositionsOf(*session(), std::unordered_set<Uuid>(itemIDs.begin(), itemIDs.end()))
                  : std::vector<std::size_t>();
    if (indexes.empty()) {
        status().setStatusText(QStringLiteral("Select items before assigning a label"));
        return finish(false);
    }
    // When no color comes back for the text, the edit clears colorLabel and still stores the text.
    const std::optional<ColorLabel> color = colorLabelFromLabelText(label);
    // Color and text must both match: an item with the same text but another color still counts as
    // changing.
    const auto hasLabel = [&](const BrowserItem &item) {
        return item.colorLabel == color && item.labelText && *item.labelText == label;
    };
    std::vector<std::size_t> changing;
    for (const std::size_t index : indexes) {
        if (!hasLabel(session()->items()[index]))
            changing.push_back(index);
    }
    if (changing.empty()) {
        status().setStatusText((indexes.size() == 1 ? QStringLiteral("Item already has label ")
                                                    : QStringLiteral("Items already have label ")) +
                               label);
        return finish(false);
    }
    // Items that already carry the label take part in the undo step unchanged.
    context().editItems(
        indexes,
        [&](BrowserItem &item) {
            if (hasLabel(item))
                return;
            item.colorLabel = color;
            item.labelText = label;
        },
        QStringLiteral("Set Label"), true);
    // Counts only the items that needed the change: with five found and two already labeled, the
    // message says 3 items. The list was filled before the edit, since afterwards hasLabel would
    // no longer tell them apart.
    const auto changed = std::int64_t(changing.size());
    status().setStatusText(
        QStringLiteral("Set %1 item%2 to label %3").arg(changed).arg(plural(changed)).arg(label));
    browser().selection().loadSelectedItemMetadata();
    return finish(true);
}

void CatalogEditFields::rateComparisonCandidate(int rating, const Uuid &itemID)
{
    if (!session())
        return;
    const std::optional<std::size_t> index = sessionIndexOf(*session(), itemID);
    const std::int64_t stored = clampedRating(rating);
    // Compares the clamped value, so a rating of 9 on an item already at 5 makes no edit and no
    // undo step.
    if (!index || session()->items()[*index].rating == stored)
        return;
    context().editItems(
        {*index}, [stored](BrowserItem &item) { item.rating = stored; },
        QStringLiteral("Rate Comparison Candidate"), true);
    status().setStatusText(
        QStringLiteral("Rated candidate %1: %2 stars").arg(session()->items()[*index].title).arg(stored));
}

void CatalogEditFields::applyAnnotation(const Uuid &itemID, const SlideshowAnnotationAction &action)
{
    if (!session())
        return;
    const std::optional<std::size_t> index = sessionIndexOf(*session(), itemID);
    if (!index)
        return;
    const BrowserItem &current = session()->items()[*index];
    // Copied before the edit because current refers into the session's items, which the edit
    // rewrites, and the status text needs the title afterwards.
    const QString title = current.title;
    if (const auto *rating = std::get_if<SlideshowAnnotationAction::SetRating>(&action.change)) {
        const std::int64_t stored = clampedRating(rating->rating);
        if (current.rating == stored)
            return;
        context().editItems(
            {*index}, [stored](BrowserItem &item) { item.rating = stored; }, QStringLiteral("Set Rating"),
            true);
        if (rating->rating < 1)
            status().setStatusText(QStringLiteral("Cleared rating on ") + title);
        else
            status().setStatusText(
                QStringLiteral("Rated %1: %2 star%3").arg(title).arg(stored).arg(plural(rating->rating)));
        return;
    }
    // SetRating has returned above, so the change must hold SetLabel here; std::get throws if the
    // variant holds any other alternative.
    const std::optional<ColorLabel> color =
        std::get<SlideshowAnnotationAction::SetLabel>(action.change).label;
    // The text follows the color: a color brings its display name, and no color clears the text
    // too.
    const std::optional<QString> name = color ? std::optional<QString>(displayName(*color)) : std::nullopt;
    // An item with the same color but text of its own does not match, so its text is replaced by
    // the display name.
    if (current.colorLabel == color && current.labelText == name)
        return;
    context().editItems(
        {*index},
        [&](BrowserItem &item) {
            item.colorLabel = color;
            item.labelText = name;
        },
        QStringLiteral("Set Label"), true);
    status().setStatusText(name ? QStringLiteral("Set %1 to label %2").arg(title, *name)
                                : QStringLiteral("Cleared label on ") + title);
}

bool CatalogEditFields::setNotes(const std::optional<QString> &notes, const Uuid &itemID,
                                 const std::unordered_set<Uuid> &selection)
{
    return ItemNotesEditing::setNotes(notes, itemID, selection, browser(), session(), context().undo());
}

} // namespace pondlark
