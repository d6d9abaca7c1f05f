/*
 * Turns a request into a PDF in three stages that follow one another: preflight settles the
 * records and where each picture comes from, renderPDF draws them into bytes in memory, and
 * installPDF puts those bytes on disk. The preflight result carries the request and its own copies
 * of the items to the second stage, which refuses a result that is empty or holds an issue. Cells
 * are computed in y-up points and turned over by onPage just before drawing. Cancellation travels
 * as an exception: the first two stages poll the stop test, while installPDF takes none and runs
 * to its end.
 */
#include "export/PDFExportWriter.h"

#include "database/ParallelFor.h"
#include "export/ExportDestination.h"
#include "export/ExportPreviewSource.h"
#include "platform/CancellationError.h"
#include "platform/FileMoves.h"
#include "platform/StagingNames.h"
#include "platform/WriteCheckpoint.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QTextLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace pondlark {

namespace {

// An empty stop test means that the work cannot be cancelled. It is tested before the call because
// calling an empty std::function throws std::bad_function_call.
void checkStop(const PDFExportWriter::StopTest &shouldStop)
{
    if (shouldStop && shouldStop())
        throw CancellationError();
}

QString captionText(const PDFExportRequest::Caption kind, const BrowserItem &item,
                    const std::optional<QString> &entryCaption)
{
    switch (kind) {
    case PDFExportRequest::Caption::title:
        return item.title;
    case PDFExportRequest::Caption::filename:
        return item.fileURL ? item.fileURL.fileName() : item.title;
    case PDFExportRequest::Caption::caption:
        // A caption set on the presentation entry wins even when it is an empty string: the cell
        // then has no caption at all, not the one from the picture's metadata.
        if (entryCaption)
            return *entryCaption;
        if (item.metadata && item.metadata->caption)
            return QString(*item.metadata->caption);
        return {};
    }
    return {};
}

// Follows the choice preflight recorded and does not choose again: a record checked with its
// original does not fall back to the preview if the original has gone since. None leaves the
// record's image slot empty, which renderPDF reports as UndrawableRecord.
std::optional<ImageThumbnailSource> recordSource(const PDFExportRecord &record)
{
    return record.usesPreview ? exportPreviewSource(record.item) : exportOriginalSource(record.item);
}

// The longest side an entry is decoded at: its image area at the decode density, so that the
// document holds no more pixels than a print of the page can show.
// The decoded pixels one batch may hold: 256 MB of 32-bit pixels.
constexpr std::size_t decodeBatchPixels = std::size_t(64) << 20;

// Takes the cell's longer side and leaves the caption band in, so one figure serves all records
// whether or not they are turned or captioned. The default letter grid has cells of 135 × 144
// points, giving 144 / 72 × 300 = 600 pixels; a single picture on the same page has 720 points,
// giving 3000.
int decodeSize(const PDFExportPageLayout &layout)
{
    const double longest = std::max(layout.cellWidth, layout.cellHeight);
    const int pixels = static_cast<int>(std::ceil(longest / 72.0 * PDFExportWriter::decodePixelsPerInch));
    return std::clamp(pixels, 1, PDFExportWriter::maximumDecodePixels);
}

// qt_y = H − y − h: the layout's y-up rectangles in the painter's y-down page.
QRectF onPage(const QRectF &rect, double pageHeight)
{
    return {rect.x(), pageHeight - rect.y() - rect.height(), rect.width(), rect.height()};
}

void drawRecordImage(QPainter &painter, const QImage &image, const PDFExportRecord &record, const QRectF &area)
{
    // The remainder keeps the sign of the dividend: −90 stays −90 and becomes 270 below, while 450
    // gives 90.
    int degrees = static_cast<int>(record.item.rotationDegrees % 360);
    if (degrees < 0)
        degrees += 360;
    // The fit is measured on the picture as it will appear, so a quarter turn exchanges its sides.
    // A 600 × 450 image turned by 90° counts as 450 × 600; in an area of 125 × 98 the scale is 98
    // / 600, and it is drawn 98 × 73.5 before the turn, 73.5 wide and 98 high after it.
    const bool turned = degrees % 180 != 0;
    const double shownWidth = turned ? image.height() : image.width();
    const double shownHeight = turned ? image.width() : image.height();
    if (shownWidth <= 0 || shownHeight <= 0 || area.width() <= 0 || area.height() <= 0)
        return;
    const double scale = std::min(area.width() / shownWidth, area.height() / shownHeight);
    const double width = image.width() * scale;
    const double height = image.height() * scale;
    painter.save();
    painter.translate(area.center());
    // Clockwise on the page is a positive turn in the painter's y-down space.
    painter.rotate(degrees);
    // The painter applies the last transformation first: the picture is mirrored along its own
    // axes, then turned, then moved to the centre of the area. With the two calls exchanged, a
    // picture turned by 90° would be mirrored along the other axis. Both work around the origin,
    // hence the rectangle centred on it.
    painter.scale(record.item.isFlippedHorizontally ? -1 : 1, record.item.isFlippedVertically ? -1 : 1);
    painter.drawImage(QRectF(-width / 2, -height / 2, width, height), image);
    painter.restore();
}

void drawCaption(QPainter &painter, QPaintDevice *device, const QString &text, const QRectF &frame)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(10);
    // An outline font, which the PDF engine embeds as the subset of glyphs used; a bitmap font
    // would not be embedded, and a reader would substitute its own.
    font.setStyleStrategy(QFont::ForceOutline);
    // The device makes the layout measure the font at the writer's 72 units per inch instead of
    // the screen's density, so that line heights and breaks agree with the frame, which is in
    // points.
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    double y = 0;
    std::vector<QTextLine> lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before the height is read: it is what breaks the text and gives
        // the line its measures.
        line.setLineWidth(frame.width());
        // Text that does not fit is cut at a whole line, without an ellipsis. A frame lower than
        // the first line therefore shows no caption.
        if (y + line.height() > frame.height())
            break;
        line.setPosition(QPointF(0, y));
        y += line.height();
        lines.push_back(line);
    }
    layout.endLayout();
    painter.save();
    painter.setPen(Qt::black);
    for (const QTextLine &line : lines)
        line.draw(&painter, frame.topLeft());
    painter.restore();
}

// The case whose raw value is the text; none for any other text.
template <class Case> std::optional<Case> caseOfRawValue(std::initializer_list<Case> cases, const QString &text)
{
    // Reading goes through rawValue, so the two directions cannot drift apart. The match is exact
    // and case-sensitive: "a4" is found, "A4" is not. A new case has to be added to the caller's
    // list as well, or its own text would give none.
    for (const Case value : cases)
        if (text == PDFExportRequest::rawValue(value))
            return value;
    return std::nullopt;
}

} // namespace

QString PDFExportRequest::rawValue(Paper paper)
{
    return paper == Paper::letter ? QStringLiteral("letter") : QStringLiteral("a4");
}

std::optional<PDFExportRequest::Paper> PDFExportRequest::paperFromRawValue(const QString &text)
{
    return caseOfRawValue({Paper::letter, Paper::a4}, text);
}

QString PDFExportRequest::rawValue(Layout layout)
{
    return layout == Layout::contactSheet ? QStringLiteral("contactSheet") : QStringLiteral("presentation");
}

std::optional<PDFExportRequest::Layout> PDFExportRequest::layoutFromRawValue(const QString &text)
{
    return caseOfRawValue({Layout::contactSheet, Layout::presentation}, text);
}

QString PDFExportRequest::rawValue(Caption caption)
{
    switch (caption) {
    case Caption::title:
        return QStringLiteral("title");
    case Caption::filename:
        return QStringLiteral("filename");
    case Caption::caption:
        return QStringLiteral("caption");
    }
    return {};
}

std::optional<PDFExportRequest::Caption> PDFExportRequest::captionFromRawValue(const QString &text)
{
    return caseOfRawValue({Caption::title, Caption::filename, Caption::caption}, text);
}

QSizeF PDFExportRequest::pageSize(Paper paper, bool landscape)
{
    // Points are 1/72 inch: letter is 8.5 × 72 = 612 by 11 × 72 = 792, and A4's 210 × 297 mm comes
    // to 595.28 × 841.89.
    const QSizeF portrait = paper == Paper::letter ? QSizeF(612, 792) : QSizeF(595.28, 841.89);
    return landscape ? portrait.transposed() : portrait;
}

std::vector<PDFExportRecord> PDFExportPreflight::blockedRecords() const
{
    std::vector<PDFExportRecord> result;
    std::copy_if(records.begin(), records.end(), std::back_inserter(result),
                 [](const PDFExportRecord &record) { return record.issue.has_value(); });
    return result;
}

std::vector<PDFExportRecord> PDFExportPreflight::previewRecords() const
{
    std::vector<PDFExportRecord> result;
    std::copy_if(records.begin(), records.end(), std::back_inserter(result),
                 [](const PDFExportRecord &record) { return record.usesPreview; });
    return result;
}

PDFExportPageLayout::PDFExportPageLayout(const PDFExportRequest &request)
    : page(PDFExportRequest::pageSize(request.paper, request.landscape))
{
    // A presentation keeps the 1 × 1 grid the members start with, whatever columns and rows the
    // request holds. For a contact sheet both must have passed preflight's range check, since they
    // are divisors below.
    if (request.layout == PDFExportRequest::Layout::contactSheet) {
        columns = request.columns;
        rows = request.rows;
    }
    content = QRectF(QPointF(0, 0), page).adjusted(request.margins, request.margins, -request.margins, -request.margins);
    cellWidth = content.width() / columns;
    cellHeight = content.height() / rows;
    // A quarter of the cell, but at most 42 points: a cell 144 high gives 36, and a full page of
    // 720 gives 42 instead of 180.
    captionBand = std::min(0.25 * cellHeight, 42.0);
}

// Slots run left to right and then down, while y grows upwards, so row 0 hangs from the top of the
// content. On the default letter page slot 0 is the rectangle at (36, 612) of 135 × 144, and (41,
// 617) of 125 × 134 once inset by 5. With a caption the lowest 36 points are set aside: the image
// area starts at y = 653 and is 98 high, and the caption frame is 34 high, which leaves 2 points
// between them.
PDFExportCellGeometry PDFExportPageLayout::geometry(int slot, bool hasCaption) const
{
    const int column = slot % columns;
    const int row = slot / columns;
    // content.bottom() is the y-up maximum: QRectF grows towards larger y either way.
    const QRectF cell = QRectF(content.left() + column * cellWidth, content.bottom() - (row + 1) * cellHeight,
                               cellWidth, cellHeight)
                            .adjusted(5, 5, -5, -5);
    const double band = hasCaption ? captionBand : 0;
    PDFExportCellGeometry result;
    result.cell = cell;
    result.imageArea = QRectF(cell.left(), cell.top() + band, cell.width(), cell.height() - band);
    if (hasCaption)
        result.captionFrame = QRectF(cell.left(), cell.top(), cell.width(), captionBand - 2);
    return result;
}

namespace PDFExportWriter {

PDFExportPreflight preflight(const PDFExportRequest &request, const StopTest &shouldStop)
{
    const auto inGrid = [](int value) { return value >= 1 && value <= 8; };
    // A NaN fails both comparisons and so the check.
    if (!inGrid(request.columns) || !inGrid(request.rows) || !(request.margins >= 0 && request.margins <= 96))
        throw CollectionExportFailure(QStringLiteral("Use 1–8 rows and columns and margins from 0–96 points."));

    // Points into the request's items, which must stay unchanged during the call; the records made
    // below hold copies. When two items share an id, the first one is kept.
    std::unordered_map<Uuid, const BrowserItem *> byID;
    byID.reserve(request.source.items.size());
    for (const BrowserItem &item : request.source.items)
        byID.try_emplace(item.id, &item);

    struct Work {
        Uuid id;
        const BrowserItem *item;
        std::optional<QString> entryCaption;
    };
    std::vector<Work> work;
    if (const auto &entries = request.source.orderedPresentationEntries) {
        work.reserve(entries->size());
        for (const SavedSlideshowItem &entry : *entries) {
            // One missing item fails the whole check, so that a presentation is not exported with
            // pictures silently left out.
            const auto found = byID.find(entry.itemID);
            if (found == byID.end())
                throw CollectionExportFailure(QStringLiteral(
                    "Presentation contains unavailable catalog entries. Resolve them before PDF export."));
            work.push_back({entry.id, found->second, entry.caption});
        }
    } else {
        work.reserve(request.source.items.size());
        for (const BrowserItem &item : request.source.items)
            work.push_back({item.id, &item, std::nullopt});
    }

    PDFExportPreflight result{request, {}};
    result.records.reserve(work.size());
    for (const Work &entry : work) {
        checkStop(shouldStop);
        PDFExportRecord record{entry.id, *entry.item, captionText(request.caption, *entry.item, entry.entryCaption),
                               false, std::nullopt};
        // The original is preferred even when previews are allowed. A record with neither does not
        // throw: it keeps its place with an issue, so that the caller can list all blocked records
        // at once. A record never has both an issue and usesPreview.
        if (!exportOriginalSource(record.item)) {
            if (request.allowsCachedPreviews && exportPreviewSource(record.item))
                record.usesPreview = true;
            else
                record.issue = unavailableIssue;
        }
        result.records.push_back(std::move(record));
    }
    return result;
}

QByteArray renderPDF(const PDFExportPreflight &preflight, const StopTest &shouldStop, unsigned workers, Decoding decoding)
{
    const PDFExportRequest &request = preflight.request;
    // Preflight returns blocked records without failing and does not look at unresolvedEntryCount,
    // so both are enforced here, before any drawing starts.
    const bool blocked = std::any_of(preflight.records.begin(), preflight.records.end(),
                                     [](const PDFExportRecord &record) { return record.issue.has_value(); });
    if (preflight.records.empty() || blocked || request.source.unresolvedEntryCount != 0)
        throw CollectionExportFailure(QStringLiteral("Resolve unavailable images before creating this PDF."));

    const PDFExportPageLayout layout(request);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        throw CollectionExportFailure(QStringLiteral("Could not create PDF."));
    // Qt's page sizes are whole points, so the A4 box is 595 × 842: the drawing keeps the exact
    // geometry and the box is at most half a point off.
    QPdfWriter writer(&buffer);
    // At 72 units per inch one painter unit is one point, so the layout's rectangles can be drawn
    // without conversion.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(layout.page, QPageSize::Point, QString(), QPageSize::ExactMatch));
    // The layout has already taken the request's margins off; margins of the writer's own would
    // shift the drawing's origin and apply them twice.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    writer.setCreator(QStringLiteral("Pondlark"));
    // Readers show the title in their window and document list instead of a file name.
    writer.setTitle(request.source.name);
    QPainter painter;
    if (!painter.begin(&writer))
        throw CollectionExportFailure(QStringLiteral("Could not create PDF."));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);

    const int perPage = layout.cellsPerPage();
    const int maxPixels = decodeSize(layout);
    const unsigned threads = workerCountOrDefault(workers);
    // Decoding runs a batch at a time, so that only two batches of decoded images are held
    // whatever the number of records (the one drawn and the one decoded meanwhile), within a
    // pixel budget when the cells are large; drawing stays in record order.
    const std::size_t pixelsPerImage = std::size_t(maxPixels) * std::size_t(maxPixels);
    // Aims at two images per thread or one page, whichever is more, cut down to the pixel budget
    // but not below one image per thread. With 8 threads and the default grid at 600 pixels the
    // budget allows 186, so a batch is max(16, 20) = 20. At 3000 pixels the budget allows 7, and
    // the batch becomes 8.
    const std::size_t batchSize =
        std::max<std::size_t>(threads, std::min(decodeBatchPixels / pixelsPerImage,
                                                std::max<std::size_t>(std::size_t(threads) * 2, std::size_t(perPage))));
    const std::size_t count = preflight.records.size();
    using Batch = std::vector<std::optional<QImage>>;
    const auto decodeBatch = [&preflight, &shouldStop, threads, maxPixels](std::size_t start, std::size_t end) {
        Batch decoded(end - start);
        parallelFor(decoded.size(), threads, [&](std::size_t offset) {
            // A stop leaves the remaining slots empty, just like failed decoding, so the drawing
            // loop asks the stop test before it looks at a slot. The test is called from several
            // threads at once and must keep answering yes once it has.
            if (shouldStop && shouldStop())
                return;
            if (const auto source = recordSource(preflight.records[start + offset]))
                decoded[offset] = source->thumbnail(maxPixels, ImageThumbnailSource::Creation::fromImageAlways);
        });
        return decoded;
    };
    // QPdfWriter compresses every image on the drawing thread: the next batch is decoded
    // meanwhile. Whatever ends the render waits for that decoding first, since it reads the
    // records and the stop test.
    QFuture<Batch> ahead;
    // Declared after the future so that it runs before the future is destroyed: a QFuture's
    // destructor does not wait for its work.
    const auto waitForAhead = qScopeGuard([&ahead] {
        // A future whose result was taken would wait for ever.
        if (ahead.isValid())
            ahead.waitForFinished();
    });
    // The generic parameter keeps the failure's own type in the throw, so a caller can still catch
    // UndrawableRecord and read its index.
    const auto endWith = [&](auto &&failure) {
        painter.end();
        throw failure;
    };
    Batch decoded;
    for (std::size_t batchStart = 0; batchStart < count; batchStart += batchSize) {
        checkStop(shouldStop);
        const std::size_t batchEnd = std::min(count, batchStart + batchSize);
        // The future, when there is one, was started for exactly this range: its start was the
        // previous batchEnd. Taking the result makes the future invalid, so the last batch leaves
        // nothing to wait for.
        decoded = ahead.isValid() ? ahead.takeResult() : decodeBatch(batchStart, batchEnd);
        if (decoding == Decoding::aheadOfDrawing && batchEnd < count)
            ahead = QtConcurrent::run(decodeBatch, batchEnd, std::min(count, batchEnd + batchSize));
        for (std::size_t index = batchStart; index < batchEnd; ++index) {
            if (shouldStop && shouldStop())
                endWith(CancellationError());
            const PDFExportRecord &record = preflight.records[index];
            const int slot = static_cast<int>(index % std::size_t(perPage));
            if (slot == 0) {
                // The first page exists as soon as the painter begins; asking for one at index 0
                // would put a blank page in front.
                if (index != 0 && !writer.newPage())
                    endWith(CollectionExportFailure(QStringLiteral("Could not create PDF.")));
                painter.fillRect(QRectF(QPointF(0, 0), layout.page), Qt::white);
            }
            std::optional<QImage> &image = decoded[index - batchStart];
            if (!image || image->isNull())
                endWith(UndrawableRecord(QStringLiteral("Image became unavailable: ") + record.item.title, index));
            const PDFExportCellGeometry cell = layout.geometry(slot, !record.caption.isEmpty());
            drawRecordImage(painter, *image, record, onPage(cell.imageArea, layout.page.height()));
            // Frees the pixels as soon as they are drawn, so the batch shrinks while the next one
            // is being decoded.
            image.reset();
            if (!record.caption.isEmpty())
                drawCaption(painter, &writer, record.caption, onPage(cell.captionFrame, layout.page.height()));
        }
    }
    // Ending the painter writes the rest of the document into the buffer, so the bytes are
    // complete only after this succeeds.
    if (!painter.end())
        throw CollectionExportFailure(QStringLiteral("Could not create PDF."));
    buffer.close();
    return bytes;
}

void installPDF(const QByteArray &bytes, const QString &destinationPath, bool replacesExisting)
{
    const QFileInfo destination(destinationPath);
    StagingNames::removeAbandoned(destination.path());
    // Staged in the destination's own folder, so that the move stays a rename within one file
    // system.
    const QString stagingPath = destination.dir().filePath(StagingNames::make(StagingKind::pdf));
    // Created new (a name that appeared meanwhile is never written through) and removed again
    // when it cannot be finished, with the system's reason.
    writeNewExportFile(stagingPath, bytes);
    WriteCheckpoints::reach(WriteCheckpoint::stagingWritten);
    QString failure;
    if (failure.isEmpty()) {
        if (replacesExisting) {
            // The user confirmed the replacement: one rename, so the old file stays whole until
            // the new one takes its name.
            if (std::rename(QFile::encodeName(stagingPath).constData(),
                            QFile::encodeName(destinationPath).constData())
                != 0)
                failure = errorNumberDescription(errno);
        } else if (const std::optional<MoveFailure> moved = moveWithoutReplacing(stagingPath, destinationPath)) {
            failure = moved->description;
        }
    }
    if (failure.isEmpty())
        return;
    // QFileInfo::exists follows links and answers no for a dangling one, hence the second test. If
    // the removal fails too, the message keeps the first reason and adds the path left behind.
    if (QFileInfo::exists(stagingPath) || QFileInfo(stagingPath).isSymLink()) {
        if (::remove(QFile::encodeName(stagingPath).constData()) != 0)
            throw CollectionExportFailure(failure + QStringLiteral(" Could not remove temporary PDF: ") + stagingPath
                                          + QStringLiteral(": ") + errorNumberDescription(errno));
    }
    throw CollectionExportFailure(failure);
}

} // namespace PDFExportWriter

} // namespace pondlark
