// PDF contact sheets and one-picture-per-page documents: the check of a request, the drawing of
// the checked records into an in-memory document and its installation at the user's file.
#pragma once

#include "catalog/CollectionExportSource.h"
#include "export/ExportImageConversion.h"
#include "items/BrowserItem.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pondlark {

struct PDFExportRequest {
    enum class Paper { letter, a4 };
    enum class Layout { contactSheet, presentation };
    enum class Caption { title, filename, caption };

    CollectionExportSource source;
    Paper paper = Paper::letter;
    Layout layout = Layout::contactSheet;
    int columns = 4;
    int rows = 5;
    bool landscape = false;
    // Points, on every side.
    double margins = 36;
    Caption caption = Caption::title;
    bool allowsCachedPreviews = true;

    static QString rawValue(Paper paper);
    static std::optional<Paper> paperFromRawValue(const QString &text);
    static QString rawValue(Layout layout);
    static std::optional<Layout> layoutFromRawValue(const QString &text);
    static QString rawValue(Caption caption);
    static std::optional<Caption> captionFromRawValue(const QString &text);
    // Width and height in points, exchanged for landscape.
    static QSizeF pageSize(Paper paper, bool landscape);
};

struct PDFExportRecord {
    // The presentation entry's id, else the item's: an item placed twice gives two records.
    Uuid id;
    BrowserItem item;
    // Empty: no caption and no caption band.
    QString caption;
    bool usesPreview = false;
    std::optional<QString> issue;
};

struct PDFExportPreflight {
    PDFExportRequest request;
    std::vector<PDFExportRecord> records;

    std::vector<PDFExportRecord> blockedRecords() const;
    std::vector<PDFExportRecord> previewRecords() const;
};

// Where one record is drawn, in the page's y-up points (origin at the lower left).
struct PDFExportCellGeometry {
    QRectF cell;
    QRectF imageArea;
    // Empty when the record has no caption.
    QRectF captionFrame;
};

// The page layout of a checked request: grid, cells and caption band.
struct PDFExportPageLayout {
    QSizeF page;
    int columns = 1;
    int rows = 1;
    double cellWidth = 0;
    double cellHeight = 0;
    double captionBand = 0;
    QRectF content;

    explicit PDFExportPageLayout(const PDFExportRequest &request);
    int cellsPerPage() const { return columns * rows; }
    PDFExportCellGeometry geometry(int slot, bool hasCaption) const;
};

namespace PDFExportWriter {

// The render's failure for a record whose image passed the check but cannot be decoded (a damaged
// original): the caller can block that record instead of showing a failed render.
struct UndrawableRecord : CollectionExportFailure {
    UndrawableRecord(const QString &text, std::size_t recordIndex) : CollectionExportFailure(text), index(recordIndex) {}
    std::size_t index;
};

inline const QString unavailableIssue =
    QStringLiteral("Original unavailable or unsupported; enable cached previews if available.");
// Images are decoded at this density of their cell, so a large original never enters the document
// at its own size.
inline constexpr double decodePixelsPerInch = 300;
inline constexpr int maximumDecodePixels = 3600;

using StopTest = std::function<bool()>;

// Throws CollectionExportFailure, or CancellationError once shouldStop answers yes.
PDFExportPreflight preflight(const PDFExportRequest &request, const StopTest &shouldStop = {});
// Whether the next batch of images is decoded while this one is drawn, or only after it.
enum class Decoding { aheadOfDrawing, afterDrawing };

// The bytes of the document. Throws CollectionExportFailure (UndrawableRecord for an image that
// cannot be decoded), or CancellationError once shouldStop
// answers yes; images are decoded ahead on up to `workers` threads (0: the physical cores).
QByteArray renderPDF(const PDFExportPreflight &preflight, const StopTest &shouldStop = {}, unsigned workers = 0,
                     Decoding decoding = Decoding::aheadOfDrawing);
// Writes the bytes beside destinationPath and moves them there; an existing file is replaced
// (atomically) only when replacesExisting says the user confirmed it. Throws
// CollectionExportFailure; after a failure nothing staged is left and the destination is as it was.
void installPDF(const QByteArray &bytes, const QString &destinationPath, bool replacesExisting);

} // namespace PDFExportWriter

} // namespace pondlark
