// A window's smart sets: the editor's draft, storing and removing definitions with undo, and
// freezing what the browser shows into a new catalog set.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "editing/CatalogEditPart.h"
#include "records/CatalogSmartSet.h"
#include "records/Uuid.h"
#endif

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <optional>

namespace pondlark {

class DistinctItemIDs;

class CatalogEditSmartSets : public CatalogEditPart {
    Q_OBJECT

public:
    explicit CatalogEditSmartSets(EditContext &context) : CatalogEditPart(context) {}

    // The smart set of the active sidebar facet while the session still holds it.
    std::optional<CatalogSmartSet> selectedSmartSet() const;
    // The smart-set editor: the definition it edits (none while closed) and the catalog it was
    // opened for, so that an editor left open over another catalog writes nothing.
    const std::optional<CatalogSmartSet> &smartEditorDraft() const { return smartEditorDraft_; }
    const Uuid &smartEditorSessionID() const { return smartEditorSessionID_; }
    // Opens the editor on the set, or on a new empty draft; the editor closes with none.
    void beginSmartSetEditing(std::optional<CatalogSmartSet> smartSet);
    void endSmartSetEditing();
    // The editor's save: throws SmartCatalogSetEditing::Invalid with the text the editor shows;
    // otherwise stores the definition as one undo step and shows it.
    void showSmartSet(const CatalogSmartSet &smartSet, const Uuid &sessionID);
    // Puts the replacement in place of the definition with the id (at the end when there is none),
    // or removes it, as one undo step "Edit Smart Set"; nothing for another catalog.
    void replaceSmartSet(const Uuid &smartSetID, const std::optional<CatalogSmartSet> &replacement,
                         const Uuid &sessionID);
    void deleteSmartSet(const CatalogSmartSet &smartSet);
    // Freezes the displayed items, in display order, into a new catalog set named in an alert.
    void saveResultsAsCatalogSet();
    // Adds the frozen set (or takes it away) with the opposite registered for undo; returns how
    // many of the items are in the catalog.
    std::size_t applySavedResultsSet(const QString &path, std::shared_ptr<const DistinctItemIDs> itemIDs,
                                     const QStringList &newPaths, bool adds, const Uuid &sessionID);

Q_SIGNALS:
    // The smart-set editor opened, closed or took another definition.
    void smartEditorDraftChanged();

private:
    void replaceSmartSetAt(const Uuid &smartSetID, const std::optional<CatalogSmartSet> &replacement,
                           const Uuid &sessionID, std::optional<std::size_t> placeWhenAbsent);
    std::size_t writeSavedResultsSet(const QString &path, const DistinctItemIDs &itemIDs,
                                     const QStringList &newPaths, bool adds);
    void saveResultsNamed(const QString &typed, std::shared_ptr<const DistinctItemIDs> frozen);

    std::optional<CatalogSmartSet> smartEditorDraft_;
    Uuid smartEditorSessionID_;
};

} // namespace pondlark
