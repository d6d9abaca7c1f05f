// A window's catalog sets: New, New Child, Rename, moving under another set and Delete, each
// asked for or confirmed in an alert and without undo; and items joining and leaving a set in its
// manual order.
#pragma once

#include "editing/CatalogEditPart.h"
#include "records/Uuid.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace pondlark {

class CatalogEditSets : public CatalogEditPart {
public:
    explicit CatalogEditSets(EditContext &context) : CatalogEditPart(context) {}

    // The move returns whether it moved.
    void newCatalogSet(const std::optional<QString> &parentPath);
    void renameCatalogSet(const QString &path);
    bool moveCatalogSet(const QString &path, const QString &destinationPath);
    void deleteCatalogSet(const QString &path);
    // Whether moving the tree of the old path to the new one lands a set on a known set outside it.
    bool catalogSetPathChangeCollides(const QString &oldPath, const QString &newPath) const;
    // Carries the change through the set list, every item's sets and manual order, the active and
    // the excluded facets, in one write of the items; no checks of its own.
    void applyCatalogSetPathChange(const QString &oldPath, const QString &newPath);

    // Membership. The items join after every position the set's tree holds, in session order, in
    // one write; returns how many joined. The path is listed even when none does.
    std::int64_t insertItemsIntoCatalogSet(const QList<Uuid> &itemIDs, const QString &path);
    // The same, timed for the diagnostics: drops and the import call it.
    std::int64_t addSelectedItemsToCatalogSet(const QList<Uuid> &itemIDs, const QString &path);
    void addItemsToCatalogSet(const QList<Uuid> &itemIDs, const QString &path);
    void addSelectionToCatalogSet(const QString &path);
    void removeSelectionFromCatalogSet(const QString &path);
    // The items leave the set (Remove from the current view of a set); returns how many left it.
    std::int64_t removeItemsFromView(const QList<Uuid> &itemIDs, const QString &path);

private:
    void createCatalogSet(const QString &path);
    void renameCatalogSetTo(const QString &path, const QString &typed);
    void deleteCatalogSetNow(const QString &path);
    // A known path (the window's derived list) that is the same set as the path.
    bool isKnownCatalogSet(const QString &path) const;
    // The normal form of a known set; otherwise none, having said that the set no longer exists
    // (silent for a path that names no set).
    std::optional<QString> existingCatalogSet(const QString &path);
};

} // namespace pondlark
