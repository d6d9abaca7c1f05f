// Smart sets: the editor's draft, storing and removing definitions with undo, and freezing what
// the browser shows into a new catalog set. Every deferred step (a prompt's answer, an editor's
// save, an undo) names the catalog it was made for and does nothing over another one.
#include "editing/CatalogEditSmartSets.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/SmartCatalogSetEvaluator.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "catalog/CatalogSetSnapshotMembership.h"
#include "editing/LocalItemWrites.h"
#include "items/BrowserItem.h"
#include "items/BrowserText.h"
#include "records/ItemIDPositions.h"
#include "platform/Alert.h"

#include <QPointer>

namespace pondlark {

// Edits go from a draft through validation into a changed copy of the session's list of
// definitions, which is then committed whole. Storing, replacing and removing a definition all end
// in one method that registers its own inverse, so undo and redo run the same code. Saving results
// takes another path: the displayed ids are frozen before the prompt, the typed name is checked
// after it, and a single write with an add-or-remove flag serves the save, its undo and its redo.
std::optional<CatalogSmartSet> CatalogEditSmartSets::selectedSmartSet() const
{
    const SidebarFacet &facet = browser().filters().activeSidebarFacet();
    if (facet.kind != SidebarFacet::Kind::smartCatalogSet || !session())
        return std::nullopt;
    // The payload can hold other types than an id; a facet without one selects nothing.
    const Uuid *id = std::get_if<Uuid>(&facet.payload);
    if (!id)
        return std::nullopt;
    // The facet holds only an id, so the definition is looked up afresh. One that has been removed
    // since gives none, even while its facet is still active.
    for (const CatalogSmartSet &set : session()->smartSets()) {
        if (set.id == *id)
            return set;
    }
    return std::nullopt;
}

void CatalogEditSmartSets::beginSmartSetEditing(std::optional<CatalogSmartSet> smartSet)
{
    if (!session())
        return;
    // Remembered when the editor opens, so that a later save can be compared with the session open
    // by then.
    smartEditorSessionID_ = session()->id();
    if (!smartSet) {
        // An empty name, all rules to match, none yet.
        smartSet = CatalogSmartSet{};
        // A new draft gets its id here, before it is ever stored. Saving it finds no definition
        // with that id and so appends it.
        smartSet->id = Uuid::random();
    }
    willChange();
    smartEditorDraft_ = std::move(smartSet);
    Q_EMIT smartEditorDraftChanged();
}

void CatalogEditSmartSets::endSmartSetEditing()
{
    // Closing an editor that is already closed announces no change.
    if (!smartEditorDraft_)
        return;
    willChange();
    smartEditorDraft_.reset();
    Q_EMIT smartEditorDraftChanged();
}

// Checks come before any write: when the session differs or validation throws, the list, the undo
// stack and the browser are as before. What is stored is the definition validation returned, not
// the one passed in.
void CatalogEditSmartSets::showSmartSet(const CatalogSmartSet &smartSet, const Uuid &sessionID)
{
    if (!session() || session()->id() != sessionID)
        throw SmartCatalogSetEditing::Invalid(
            QStringLiteral("The catalog changed. Close this editor and try again."));
    const CatalogSmartSet validated = SmartCatalogSetEditing::validate(smartSet, session()->smartSets());
    replaceSmartSet(validated.id, validated, sessionID);
    const Uuid shown = validated.id;
    browser().history().changeBrowserState(QStringLiteral("Showing Smart Set"),
                                           [this, shown] { browser().showSmartSet(shown); });
}

void CatalogEditSmartSets::replaceSmartSet(const Uuid &smartSetID,
                                           const std::optional<CatalogSmartSet> &replacement,
                                           const Uuid &sessionID)
{
    replaceSmartSetAt(smartSetID, replacement, sessionID, std::nullopt);
}

// Removes the definition with the id, if present, and inserts the replacement, if given, at the
// same index. An absent id uses the given place, or the end without one. Deleting B from A, B, C
// records B and index 1; undo finds B absent, inserts it at 1 and registers the removal as redo.
void CatalogEditSmartSets::replaceSmartSetAt(const Uuid &smartSetID,
                                             const std::optional<CatalogSmartSet> &replacement,
                                             const Uuid &sessionID,
                                             std::optional<std::size_t> placeWhenAbsent)
{
    if (!session() || session()->id() != sessionID)
        return;
    std::vector<CatalogSmartSet> sets = session()->smartSets();
    const auto found = std::ranges::find(sets, smartSetID, &CatalogSmartSet::id);
    const std::optional<CatalogSmartSet> previous =
        found != sets.end() ? std::optional(*found) : std::nullopt;
    // Taken before the erase below, which invalidates the iterator and shifts later entries.
    const std::size_t position =
        found != sets.end() ? std::size_t(found - sets.begin()) : placeWhenAbsent.value_or(sets.size());
    std::erase_if(sets, [&](const CatalogSmartSet &set) { return set.id == smartSetID; });
    // The list may have become shorter since the place was recorded, so the index is capped at its
    // end.
    if (replacement)
        sets.insert(sets.begin() + std::ptrdiff_t(std::min(position, sets.size())), *replacement);
    // The inverse remembers the place, so that undoing a deletion (or redoing a creation) puts
    // the definition back where it stood rather than at the end.
    registerUndo<CatalogEditSmartSets>(
        this, QStringLiteral("Edit Smart Set"),
        [smartSetID, previous, sessionID, position](CatalogEditSmartSets &edit) {
            edit.replaceSmartSetAt(smartSetID, previous, sessionID, position);
        });
    session()->commitSmartSets(std::move(sets));
    browser().noteCatalogChanged();
}

void CatalogEditSmartSets::deleteSmartSet(const CatalogSmartSet &smartSet)
{
    if (!session())
        return;
    AlertContent content;
    content.style = AlertStyle::warning;
    content.messageText = QStringLiteral("Delete Smart Set \u2018%1\u2019?").arg(qtText(smartSet.name));
    content.informativeText =
        QStringLiteral("Only the definition is removed. Records, originals and thumbnails are unchanged.");
    content.buttonTitles = {QStringLiteral("Delete"), QStringLiteral("Cancel")};
    QPointer<CatalogEditSmartSets> self(this);
    // The answer may come after this object is gone, hence the guarded pointer. Only ids are
    // captured: undo restores the definition as stored when Delete is pressed, not as it was when
    // asked.
    Alert::show(content, nullptr, [self, id = smartSet.id, sessionID = session()->id()](int response) {
        if (response == alertFirstButtonReturn && self)
            self->replaceSmartSet(id, std::nullopt, sessionID);
    });
}

void CatalogEditSmartSets::saveResultsAsCatalogSet()
{
    if (!session())
        return;
    // Evaluation comes first, so that the checks below judge its outcome.
    browser().evaluateSmartSets();
    const std::optional<CatalogSmartSet> selected = selectedSmartSet();
    if (selected && !selected->isFullySupported()) {
        status().setStatusText(
            QStringLiteral("This Smart Set is unsupported and has no evaluated results to save."));
        return;
    }
    if (!browser().isSmartEvaluationCurrent()) {
        status().setStatusText(
            QStringLiteral("Wait for import, search and availability evaluation before saving results."));
        return;
    }
    const Uuid sessionID = session()->id();
    browser().scheduleSmartEvaluationIfNeeded();
    // Ids, never positions, cross the prompt: the display may change before it is answered.
    auto frozen = std::make_shared<const DistinctItemIDs>(browser().displayed().displayedSnapshot().itemIDs);
    AlertContent content;
    content.style = AlertStyle::informational;
    content.messageText = QStringLiteral("Save Results as Catalog Set");
    content.informativeText =
        QStringLiteral(
            "Freeze these %1 displayed records in their current order. This static set will not follow "
            "later rule or availability changes. Use | for nested paths.")
            .arg(frozen->size());
    content.buttonTitles = {QStringLiteral("Save"), QStringLiteral("Cancel")};
    // Only the last import offers a suggested name; for any other facet the field starts empty.
    const bool lastImport =
        browser().filters().activeSidebarFacet() == SidebarFacet::of(SidebarFacet::Kind::lastImport);
    content.textField = AlertTextField{
        lastImport ? browser().lastImportMembership().suggestedCatalogSetName() : QString(), {}, 320};
    QPointer<CatalogEditSmartSets> self(this);
    // The prompt, the write and the undo steps share one constant list, so the ids are not copied
    // for each.
    Alert::prompt(content, nullptr, [self, sessionID, frozen](int response, const QString &typed) {
        if (response != alertFirstButtonReturn || !self || !self->session() ||
            self->session()->id() != sessionID)
            return;
        self->saveResultsNamed(typed, frozen);
    });
}

// Uses the session unchecked: the prompt's answer has just tested it. A refused name ends in the
// status line, with nothing written or registered.
void CatalogEditSmartSets::saveResultsNamed(const QString &typed,
                                            std::shared_ptr<const DistinctItemIDs> frozen)
{
    NewCatalogSetPath checked;
    try {
        checked = validateNewCatalogSetPath(typed, session()->catalogSetLibrary(), session()->items());
    } catch (const SmartCatalogSetEditing::Invalid &invalid) {
        status().setStatusText(invalid.message());
        return;
    }
    // The IDs are distinct: those no item has are the ones removed meanwhile.
    const std::size_t displayedCount = frozen->size();
    // The count was read above because the move empties the pointer. With 10 frozen ids of which 8
    // are found, 2 are skipped and the status says 8 were saved.
    const std::size_t skipped =
        displayedCount - applySavedResultsSet(checked.path, std::move(frozen), checked.libraryPathsToAdd,
                                              true, session()->id());
    status().setStatusText(QStringLiteral("Saved %1 records as %2; %3 removed records skipped")
                               .arg(displayedCount - skipped)
                               .arg(checked.path)
                               .arg(skipped));
}

// Undo calls this again with the flag flipped, which in turn registers the opposite as redo. Over
// another catalog it registers nothing and returns 0.
std::size_t CatalogEditSmartSets::applySavedResultsSet(const QString &path,
                                                       std::shared_ptr<const DistinctItemIDs> itemIDs,
                                                       const QStringList &newPaths, bool adds,
                                                       const Uuid &sessionID)
{
    if (!session() || session()->id() != sessionID)
        return 0;
    registerUndo<CatalogEditSmartSets>(
        this, QStringLiteral("Save Results as Catalog Set"),
        [path, itemIDs, newPaths, adds, sessionID](CatalogEditSmartSets &edit) {
            edit.applySavedResultsSet(path, itemIDs, newPaths, !adds, sessionID);
        });
    std::size_t found = 0;
    writeLocally(browser(), [&] { found = writeSavedResultsSet(path, *itemIDs, newPaths, adds); });
    return found;
}

// Needs an open session, which the caller has checked.
std::size_t CatalogEditSmartSets::writeSavedResultsSet(const QString &path, const DistinctItemIDs &itemIDs,
                                                       const QStringList &newPaths, bool adds)
{
    // Asked before the change, since afterwards the answer would no longer tell whether the lists
    // were current beforehand.
    const bool listsWereCurrent = browser().sessionItems().derivedItemCachesAreCurrent();
    QStringList library = session()->catalogSetLibrary();
    CatalogSetMembershipChange change;
    // The items keep their change marks: a frozen view is the catalog's own grouping, not metadata.
    changeItemSetsLocally(browser(), *session(), [&](std::vector<BrowserItem> &items) {
        // Changes the items in place and the local copy of the library, so that both follow the
        // same membership change; the library is committed only afterwards.
        change = applyCatalogSetMembership(items, library, adds, path, itemIDs, newPaths);
    });
    session()->commitCatalogSetLibrary(std::move(library));
    // The sets are searched in a text made from the items' lists: no cached search text changes.
    browser().noteCatalogSetsChanged(listsWereCurrent);
    return change.foundIDCount;
}

} // namespace pondlark
