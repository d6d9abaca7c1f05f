// The payloads with which items and catalog sets travel between the views of the program: the
// item-ID and catalog-set-path types, their prefixed plain-text forms and the lenient decoders.
#pragma once

#include "records/Uuid.h"

#include <QByteArray>
#include <QString>

class QMimeData;

#include <optional>
#include <vector>

namespace pondlark {

// The exported type identifiers; on this platform their MIME types are "application/x-" + the
// identifier.
inline constexpr char itemIDsPasteboardType[] = "quelbrook.mirefold.item-ids";
inline constexpr char catalogSetPathPasteboardType[] = "quelbrook.mirefold.catalog-set-path";
QString pasteboardMimeType(const char *typeIdentifier);
QString itemIDsMimeType();
QString catalogSetPathMimeType();

inline constexpr char itemIDsTextPrefix[] = "mirefold-item-ids:";
inline constexpr char catalogSetPathTextPrefix[] = "mirefold-catalog-set-path:";

// "mirefold-item-ids:" + the upper-case IDs joined with ",".
QString itemIDsPasteboardText(const std::vector<Uuid> &ids);
// The compact JSON array of the upper-case IDs, the data of the item-ID type.
QByteArray itemIDsPasteboardData(const std::vector<Uuid> &ids);
// "mirefold-catalog-set-path:" + the path.
QString catalogSetPathPasteboardText(const QString &path);

// Only the prefixed form; pieces that are no UUID are skipped, repeats stay.
std::vector<Uuid> decodeDraggedItemIDs(const QString &text);
std::optional<QString> decodeDraggedCatalogSetPath(const QString &text);
// The prefixed form, else a bare list split at commas, white space and line breaks.
std::vector<Uuid> decodeItemIDsFromPlainText(const QString &text);
// A JSON array of strings, else UTF-8 text read as decodeItemIDsFromPlainText does.
std::vector<Uuid> decodeItemIDsFromData(const QByteArray &data);

// The clipboard's item-ID data is offered by any program, so it is read strictly: at most this
// many bytes, and only a JSON array of texts; texts that are no UUID are skipped, order kept.
inline constexpr qsizetype copiedItemIDsByteLimit = 1 << 20;
std::vector<Uuid> decodeCopiedItemIDs(const QByteArray &data);
// The item IDs of clipboard data under the item-ID type (its MIME form, else the bare
// identifier); none when absent, too large or not such an array.
std::vector<Uuid> copiedItemIDs(const QMimeData *data);

} // namespace pondlark
