// Writes one presentation as a deck: the fixed parts, then the slides in batches whose pictures
// render in parallel and are written in slide order, into a hidden ".partial" file beside the
// destination that replaces the destination only once it is complete. A slide whose picture
// cannot be made becomes a file-name slide; it never stops the deck.
#pragma once

#include "export/PowerPointSlideInput.h"
#include "export/ZipArchiveWriter.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace pondlark {

struct PowerPointExportResult {
    QString path;
    std::int64_t slideCount = 0;
    // 0 when the finished deck's size cannot be read.
    std::int64_t fileSize = 0;
    std::int64_t previewFallbackCount = 0;
    std::int64_t unreadableCount = 0;
};

class PowerPointExportFailure : public ExportFailure {
public:
    using ExportFailure::ExportFailure;
};

namespace PowerPointExportService {

// A 16:9 widescreen slide in EMU.
inline constexpr std::int64_t widescreenWidth = 12'192'000;
inline constexpr std::int64_t widescreenHeight = 6'858'000;

struct Request {
    std::vector<PowerPointSlideInput> inputs;
    QString title;
    PowerPointExportOptions options;
    QString destination;
    std::int64_t slideWidth = widescreenWidth;
    std::int64_t slideHeight = widescreenHeight;
    // Slides rendered at once; 0 takes workerCount().
    int workers = 0;
    QDateTime date = QDateTime::currentDateTimeUtc();
    // The 4 GB ceiling; tests pass a smaller one.
    std::uint64_t sizeLimit = 4'294'967'295;
};

// Called on the export's thread after each slide with (slides written, total slides).
using Progress = std::function<void(std::int64_t written, std::int64_t total)>;
using CancellationTest = std::function<bool()>;

// "/" and ":" become "-", trimmed, "Presentation" when blank, then ".pptx".
QString suggestedFileName(const QString &title);
// 2 below 4 processors, half of them from 4 to 7, 4 from 8 on.
int workerCountFor(int processors);
// workerCountFor the processors available, computed once.
int workerCount();
// Each of a batch's places decodes its pictures into one buffer kept for the export, so a deck of
// large pictures does not have the kernel map and zero a fresh picture's memory for every slide,
// which several workers would wait on together. A switch for the benchmarks, on.
void setReusesDecodeBuffers(bool reuses);

// Synchronous, for a background thread. Throws PowerPointExportFailure, ZipArchiveWriter::Failure
// (the file system's errors too) or CancellationError; the partial file is gone after any of
// them, and the destination is untouched until the finished deck replaces it in one rename.
PowerPointExportResult exportDeck(const Request &request, const Progress &progress = {},
                                  const CancellationTest &isCancelled = {});

} // namespace PowerPointExportService

} // namespace pondlark
