// The commands that keep the catalog and the originals' XMP sidecars in step: Read Sidecars, Write
// Sidecars and Metadata Conflicts, for the selected items or every item. None registers undo.
#pragma once

#include "metadata/XMPSidecar.h"
#include "platform/Alert.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace pondlark {

struct BrowserItem;
class CatalogBrowserModel;
class CatalogDocumentSession;
class EditContext;
class WindowStatusModel;

namespace SidecarCommands {

// The record a write builds from the item. Throws PondlarkError::invalidRating.
XMPSidecar makeXMPSidecar(const BrowserItem &item);

// The sidecar's values into the item: rating, label and keywords as the sidecar has them (empty
// ones included), its texts into the item's file metadata (made when missing) where it has them.
// The sync fields are left to the caller's outcome.
void applySidecar(const XMPSidecar &sidecar, BrowserItem &item, const QString &originalPath, double now);

QString sidecarReadSummary(std::int64_t read, std::int64_t missing, std::int64_t failed, std::int64_t total);
QString sidecarWriteSummary(std::int64_t wrote, std::int64_t needRead, std::int64_t missing, std::int64_t failed,
                            std::int64_t total);

// The alert of Metadata Conflicts over the catalog's items and the status said after it.
struct ConflictReport {
    AlertContent alert;
    QString statusText;
};
inline constexpr int conflictLinesShown = 12;
ConflictReport metadataConflictReport(const std::vector<BrowserItem> &items);

// The passes over the selected items, or every item, with their files read or written on the
// background pool (EditFilePass) and the outcomes applied in one write at the end.
void readSidecars(EditContext &edit);
void writeSidecars(EditContext &edit);
void showMetadataConflicts(const CatalogDocumentSession &session, WindowStatusModel &status, QWidget *window);

} // namespace SidecarCommands

} // namespace pondlark
