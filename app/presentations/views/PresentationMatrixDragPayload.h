// What a drop on the matrix editor delivers: entries or catalog items, or a whole column, read
// once per drag from the editors' entry text, the browser's item IDs or plain text; and the local
// files of a drop from another program. Everything here comes from whatever program started
// the drag, so each format is read under a size limit and nothing dropped is opened.
#pragma once

#include "records/Uuid.h"

#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

class QMimeData;

namespace pondlark {

enum class PresentationMatrixDragKind { items, column };

// Where the identifiers were read from: entry drags name entries, the others catalog items.
enum class PresentationMatrixDragSource { entries, browserItems, text };

struct PresentationMatrixDragPayload {
    PresentationMatrixDragKind kind = PresentationMatrixDragKind::items;
    std::vector<Uuid> itemIDs; // in drag order, no repeats
    PresentationMatrixDragSource source = PresentationMatrixDragSource::text;

    friend bool operator==(const PresentationMatrixDragPayload &, const PresentationMatrixDragPayload &) = default;
};

inline constexpr char matrixDragKindPrefix[] = "pondlark-matrix-drag-kind:";

// The kind line, then one upper-case UUID a line, joined by line feeds, none after the last.
QString encodeMatrixDragPayload(const std::vector<Uuid> &ids, PresentationMatrixDragKind kind);
// Kind lines set the kind (the last valid one wins, unknown kinds are ignored); browser item
// lines and bare UUID lines add identifiers not seen before; other lines are skipped.
PresentationMatrixDragPayload parseMatrixDragTexts(const QStringList &texts);
// The entry text, else the browser's item IDs, else plain text: the first that names at least
// one identifier; none otherwise.
std::optional<PresentationMatrixDragPayload> readMatrixDragPayload(const QMimeData *data);

// The uri-list of a drop is read only up to this size.
inline constexpr qsizetype matrixDropURIListByteLimit = 1 << 20;
// Whether the drag offers URLs at all, file or not.
bool hasFileDropTypes(const QMimeData *data);
// The local file URLs of the drag in order, one per standardized path, as they were given;
// URLs of any other scheme are skipped.
std::vector<QUrl> readDroppedFileURLs(const QMimeData *data);

} // namespace pondlark
