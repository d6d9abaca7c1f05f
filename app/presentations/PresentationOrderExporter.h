// The order list of a presentation: one tab-separated line per slide, in presentation order,
// naming each slide's file, title, original path, caption, rating, label and notes. Writes no file.
#pragma once

#include "items/BrowserItem.h"
#include "presentations/PresentationBrowserItem.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark {

struct PresentationOrderExportRow {
    std::int64_t position = 0; // from 1
    QString fileName;
    QString title;
    QString originalPath;
    QString caption;
    std::int64_t rating = 0;
    QString label;
    QString notes;

    friend bool operator==(const PresentationOrderExportRow &, const PresentationOrderExportRow &) = default;
};

// What an order list lists: its name, its rows and how many entries were skipped because their
// catalog item is gone (0 for items).
struct PresentationOrderSource {
    QString name;
    std::vector<PresentationOrderExportRow> rows;
    std::int64_t missingCount = 0;

    friend bool operator==(const PresentationOrderSource &, const PresentationOrderSource &) = default;
};

// "3 items", "1 item", then ", 2 missing from catalog skipped" when entries were skipped.
QString presentationOrderSummary(const std::vector<PresentationOrderExportRow> &rows, std::int64_t missingCount);

namespace PresentationOrderExporter {

// "Position", "File Name", "Title", "Original Path", "Caption", "Rating", "Label", "Notes".
const QStringList &columnTitles();

// One row per entry, positions from 1, with the entry's caption.
std::vector<PresentationOrderExportRow> rowsForEntries(const std::vector<PresentationBrowserItem> &rows);
// One row per item, positions from 1, without captions.
std::vector<PresentationOrderExportRow> rowsForItems(const std::vector<BrowserItem> &items);
PresentationOrderExportRow row(std::int64_t position, const BrowserItem &item, const std::optional<QString> &caption);

// The last component of the original's URL, else of the relative path, else of the metadata's
// source path (each trimmed and not blank), else the title as it stands.
QString fileName(const BrowserItem &item);
// The embedded title, else the item's title: the first that, trimmed, is not blank and repeats
// neither the file name nor its stem; else empty.
QString displayTitle(const BrowserItem &item);
// The colour label's name ("Gray" for grey), else the trimmed label text, else empty.
QString label(const BrowserItem &item);
// The original's path, else the trimmed relative path, else the metadata's trimmed source path,
// else empty.
QString originalPath(const BrowserItem &item);

// The column line and one line per row, each ending in a line feed; fields escaped, no quoting.
QString tabSeparatedText(const std::vector<PresentationOrderExportRow> &rows);
// The same as UTF-8 without a byte-order mark.
QByteArray tabSeparatedData(const std::vector<PresentationOrderExportRow> &rows);
// "/" and ":" become "-", trimmed, "Presentation" when blank: the stem of every file a
// presentation is exported to.
QString suggestedFileStem(const QString &title);
// The stem, then " Order.tsv".
QString suggestedFileName(const QString &title);

// Tab, line feed, carriage return and backslash as "\t", "\n", "\r" and "\\".
QString escapedField(const QString &text);
// The inverse; a backslash before any other character, or at the end, stays as written.
QString unescapedField(const QString &text);

} // namespace PresentationOrderExporter

} // namespace pondlark
