// The journal of one rename or undo of a rename: every move with the identity of its file and, for a
// rename, the catalog and the items it changes. Written before the first file moves; which step each
// move reached is read back from the disk, never from the journal.
#pragma once

#include "maintenance/BatchRenameRecords.h"
#include "maintenance/OperationJournalJSON.h"
#include "records/CatalogTime.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace pondlark {

struct BatchRenameJournal {
    enum class Kind { rename, undo };

    // 2 is written; 1 and 2 are read.
    int version = 2;
    Uuid operationID;
    // Seconds since 1970; stored as seconds since 2001.
    CatalogTime createdAt = 0;
    Kind kind = Kind::rename;
    // In the order they are carried out; never empty in a journal that reads back.
    std::vector<BatchRenameMove> moves;
    std::optional<QString> purpose;
    // The catalog whose items the references change; the undo of a saved rename names it too, so
    // that the catalog's next open settles it.
    std::optional<QUrl> catalogURL;
    // The catalog package's own identity, so that a package moved before its next open still finds
    // its journal; absent in journals written before it was recorded.
    std::optional<FileIdentity> catalogIdentity;
    std::optional<std::vector<BatchRenameReference>> references;

    friend bool operator==(const BatchRenameJournal &, const BatchRenameJournal &) = default;

    // Pretty JSON with sorted keys, slashes escaped, absent values left out.
    QByteArray encoded() const;
    // Throws invalidJournal with the decoder's description, or "unsupported or empty journal" for
    // another version or no moves.
    static BatchRenameJournal decoded(const QByteArray &bytes);
};

inline const QString batchRenameJournalPrefix = QStringLiteral("batch-original-rename-");

} // namespace pondlark
