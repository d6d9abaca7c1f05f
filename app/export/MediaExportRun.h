// Carrying out a media export plan: each file through a staging file in the destination, then
// moved to a free name; a stop removes everything the run installed.
#pragma once

#include "export/MediaExportPlan.h"
#include "export/MediaExportStopFlag.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace pondlark {

struct MediaExportResultLine {
    QString name;
    QString reason;
    QString id() const { return name + QChar(u'\0') + reason; }
    friend bool operator==(const MediaExportResultLine &, const MediaExportResultLine &) = default;
};

struct MediaExportResult {
    QString destination;
    QStringList written;
    std::vector<MediaExportResultLine> copiedUnchanged;
    std::vector<MediaExportResultLine> skippedUnavailable;
    std::vector<MediaExportResultLine> failed;
    bool cancelled = false;
    int removedOnCancel = 0;
    qint64 durationMs = 0;

    std::optional<QString> stoppedText() const;
    QStringList countsText() const;
};

struct MediaExportRunControl {
    MediaExportStopFlag *stopFlag = nullptr;
    MediaExportProgressThrottle *throttle = nullptr;
    std::function<void(const QString &)> progress;
    std::stop_token stop;
    // Conversions staged at once; 0 takes the physical cores, 1 stages every file in its turn.
    unsigned workers = 0;
};

// Removes the named files of the folder open at the descriptor and returns how many went. With
// releaseLater, each file is held open while its name goes and closed on a pool thread afterwards:
// unlinking a file whose pages are still being written back waits for that writeback, which after
// a large copy can take seconds, while the names leave the folder at once this way. A switch, on
// in the run.
int removeFilesFromFolder(int folder, const QStringList &names, bool releaseLater = true);

// Throws CollectionExportFailure before anything is written when unavailable originals are not
// to be skipped.
MediaExportResult runMediaExport(const MediaExportPlan &plan, bool skipUnavailable, const MediaExportRunControl &control);

// Moves the staging file to fileName, or to "stem 2.ext", "stem 3.ext", ... when taken; the path
// used, or throws CollectionExportFailure.
QString placeStagedFile(const QString &stagingPath, const QString &fileName, const QString &destination);

// The staging name of one file: ".pondlark-media-export-", the owner token and a random part.
QString mediaExportStagingName();

QString mediaExportStartLogLine(MediaExportMode mode, int count, const QString &folderPath);
QString mediaExportFinishLogLine(MediaExportMode mode, int count, const MediaExportResult &result);
QString mediaExportErrorLogLine(MediaExportMode mode, int count, const QString &message);

} // namespace pondlark
