// Files are handled in plan order; conversions are staged ahead on several workers, and placement,
// the stop check and the progress texts keep that order, so the result does not depend on the
// number of workers. Originals are copied byte for byte; only converted copies receive the
// rotation, flips and catalog metadata.
#include "export/MediaExportRun.h"

#include "database/ParallelFor.h"
#include "diagnostics/ApplicationLog.h"
#include "export/ExportDestination.h"
#include "platform/CancellationError.h"
#include "platform/FileMoves.h"
#include "platform/StagingNames.h"
#include "platform/UtilityPriority.h"
#include "platform/WriteCheckpoint.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {

namespace {

struct FileFailure {
    QString text;
    bool cancelled = false;
};

QString pathIn(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name);
}

QString plural(int count, const char *one, const char *many)
{
    return QString::fromLatin1(count == 1 ? one : many);
}

QString countFields(MediaExportMode mode, int count)
{
    return QStringLiteral(" mode=") + rawValue(mode) + QStringLiteral(" count=") + QString::number(count);
}

} // namespace

QString mediaExportStagingName()
{
    return StagingNames::make(StagingKind::mediaExport);
}

namespace {

// Names are single components inside the folder open at the descriptor.
QString placeStagedName(int folder, const QString &stagingName, const QString &fileName, const QString &destination)
{
    const auto [stem, extension] = MediaExportNaming::splitExtension(fileName);
    for (int number = 1; number < 9999; ++number) {
        const QString candidate = number == 1 ? fileName : MediaExportNaming::numberedName(stem, number, extension);
        const auto failure = moveWithoutReplacingIn(folder, stagingName, candidate);
        if (!failure)
            return pathIn(destination, candidate);
        if (failure->errorNumber != EEXIST && failure->errorNumber != ENOTEMPTY)
            throw CollectionExportFailure(failure->description);
    }
    throw CollectionExportFailure(QStringLiteral("No free filename for ") + fileName + u'.');
}

struct FolderDescriptor {
    int value = -1;
    explicit FolderDescriptor(const QString &path)
        : value(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    FolderDescriptor(const FolderDescriptor &) = delete;
    FolderDescriptor &operator=(const FolderDescriptor &) = delete;
    ~FolderDescriptor()
    {
        if (value >= 0)
            ::close(value);
    }
};

} // namespace

QString placeStagedFile(const QString &stagingPath, const QString &fileName, const QString &destination)
{
    const FolderDescriptor folder(destination);
    if (folder.value < 0)
        throw CollectionExportFailure(errorNumberDescription(errno));
    return placeStagedName(folder.value, QDir(stagingPath).dirName(), fileName, destination);
}

namespace {

// What staging one file came to, before its turn to be placed.
struct StagedFile {
    enum class Outcome { staged, unavailable, failed, cancelled };
    Outcome outcome = Outcome::failed;
    QString stagingName;
    QString failureText;
};

// Copies or converts one original into a new staging file of the folder; a staging file is left
// only when the outcome is staged.
StagedFile stageFile(const MediaExportPlan &plan, const MediaExportPlannedFile &file, int folder,
                     const std::function<bool()> &stopRequested)
{
    using Outcome = StagedFile::Outcome;
    if (MediaExportPlan::unavailableReason(file.entry.sourcePath))
        return {Outcome::unavailable, {}, {}};
    const QString stagingName = mediaExportStagingName();
    std::optional<FileFailure> failure;
    try {
        if (file.action.kind == MediaExportAction::Case::convert) {
            plan.options.conversion.convert(*file.entry.sourcePath, pathIn(plan.destination, stagingName),
                                            file.entry.rotationDegrees, file.entry.flippedHorizontally,
                                            file.entry.flippedVertically,
                                            plan.options.includesMetadata ? file.entry.fields.iptcProperties()
                                                                          : QVariantMap(),
                                            stopRequested);
        } else if (const auto copyFailure =
                       copyFileNoReplace(*file.entry.sourcePath, folder, stagingName, stopRequested)) {
            if (copyFailure->errorNumber == ECANCELED)
                throw CancellationError();
            throw CollectionExportFailure(copyFailure->description);
        }
    } catch (const CancellationError &) {
        failure = FileFailure{{}, true};
    } catch (const CollectionExportFailure &error) {
        failure = FileFailure{error.message()};
    } catch (const std::exception &error) {
        failure = FileFailure{QString::fromLocal8Bit(error.what())};
    }
    if (!failure) {
        WriteCheckpoints::reach(WriteCheckpoint::stagingWritten);
        return {Outcome::staged, stagingName, {}};
    }
    ::unlinkat(folder, QFile::encodeName(stagingName).constData(), 0);
    return failure->cancelled ? StagedFile{Outcome::cancelled, {}, {}}
                              : StagedFile{Outcome::failed, {}, failure->text};
}

// Conversions staged ahead of their turn on the run's own workers, so that the decoding and
// encoding of the next files goes on while the current one is placed; the stop flag's count, the
// progress texts and the placement stay in plan order. Copies are staged in their turn: they wait
// on the disk, not on the processor. At most twice the workers are ahead, so a stop abandons
// little work; whatever they staged and was not taken is removed when this ends.
class StagingAhead {
public:
    using Stage = std::function<StagedFile(std::size_t index, const std::function<bool()> &stopRequested)>;

    StagingAhead(int folder, unsigned workers, std::vector<bool> runsAhead, Stage stage,
                 std::function<bool()> stopRequested)
        : folder_(folder),
          runsAhead_(std::move(runsAhead)),
          pending_(runsAhead_.size()),
          limit_(workers > 1 ? std::size_t(workers) * 2 : 0),
          stage_(std::move(stage)),
          stopRequested_([this, stopRequested = std::move(stopRequested)] {
              return abandoned_.stop_requested() || stopRequested();
          })
    {
        if (limit_ > 0)
            pool_.setMaxThreadCount(int(workers));
    }
    StagingAhead(const StagingAhead &) = delete;
    StagingAhead &operator=(const StagingAhead &) = delete;
    ~StagingAhead() { abandon(); }

    // Starts the conversions of the files from index on that fit within the limit.
    void startFrom(std::size_t index)
    {
        for (next_ = std::max(next_, index); limit_ > 0 && ahead_ < limit_ && next_ < pending_.size(); ++next_) {
            if (!runsAhead_[next_])
                continue;
            const std::size_t at = next_;
            pending_[at] = QtConcurrent::run(&pool_, [this, at] { return stage_(at, stopRequested_); });
            ++ahead_;
        }
    }

    StagedFile take(std::size_t index)
    {
        if (!pending_[index])
            return stage_(index, stopRequested_);
        StagedFile staged = pending_[index]->result();
        pending_[index].reset();
        --ahead_;
        return staged;
    }

    // Stops what is ahead and removes what it staged; the folder keeps only what was taken.
    void abandon()
    {
        abandoned_.request_stop();
        for (auto &future : pending_) {
            if (!future)
                continue;
            try {
                const StagedFile staged = future->result();
                if (staged.outcome == StagedFile::Outcome::staged)
                    ::unlinkat(folder_, QFile::encodeName(staged.stagingName).constData(), 0);
            } catch (...) {
                // Its failure was passed on when its turn came, or nobody waits for it any more.
            }
            future.reset();
        }
        ahead_ = 0;
    }

private:
    int folder_;
    std::vector<bool> runsAhead_;
    std::vector<std::optional<QFuture<StagedFile>>> pending_;
    std::size_t limit_;
    std::size_t next_ = 0;
    std::size_t ahead_ = 0;
    Stage stage_;
    std::stop_source abandoned_;
    std::function<bool()> stopRequested_;
    // A pool of its own rather than the shared pool: the export's worker count bounds it, and the
    // run, itself on a thread of the shared pool, waits for what it staged. Last, so that its
    // threads are joined before anything they use is gone.
    QThreadPool pool_;
};

} // namespace

MediaExportResult runMediaExport(const MediaExportPlan &plan, bool skipUnavailable, const MediaExportRunControl &control)
{
    using Case = MediaExportAction::Case;
    using Outcome = StagedFile::Outcome;
    if (!skipUnavailable && plan.unavailableCount() > 0)
        throw CollectionExportFailure(
            QStringLiteral("Some originals are unavailable. Choose Skip unavailable to export the rest."));
    const FolderDescriptor folder(plan.destination);
    if (folder.value < 0)
        throw CollectionExportFailure(errorNumberDescription(errno));
    StagingNames::removeAbandoned(folder.value);
    // Asked again at the start: a folder that became read-only since the check fails the export
    // once, not every file after its conversion.
    if (const std::optional<QString> problem = destinationWriteProblem(plan.destination))
        throw CollectionExportFailure(*problem);
    QElapsedTimer clock;
    clock.start();
    MediaExportResult result;
    result.destination = plan.destination;

    std::vector<const MediaExportPlannedFile *> work;
    std::vector<bool> converts;
    for (const MediaExportPlannedFile &file : plan.files) {
        if (file.action.kind == Case::unavailable) {
            result.skippedUnavailable.push_back({file.entry.originalFilename, file.action.reason});
        } else {
            work.push_back(&file);
            converts.push_back(file.action.kind == Case::convert);
        }
    }
    const int total = int(work.size());
    StagingAhead staging(
        folder.value, workerCountOrDefault(control.workers), converts,
        [&](std::size_t index, const std::function<bool()> &stopRequested) {
            return stageFile(plan, *work[index], folder.value, stopRequested);
        },
        [&] { return control.stop.stop_requested() || (control.stopFlag && control.stopFlag->isStopped()); });
    QStringList installed;
    bool stopped = false;
    for (int index = 0; index < total && !stopped; ++index) {
        if ((control.stopFlag && !control.stopFlag->shouldContinue()) || control.stop.stop_requested()) {
            stopped = true;
            break;
        }
        staging.startFrom(std::size_t(index));
        const MediaExportPlannedFile &file = *work[std::size_t(index)];
        const QString verb = converts[std::size_t(index)] ? QStringLiteral("Converting ") : QStringLiteral("Copying ");
        if (control.progress && (!control.throttle || control.throttle->shouldReport(index, total)))
            control.progress(verb + QString::number(index + 1) + QStringLiteral(" of ") + QString::number(total)
                             + QStringLiteral(": ") + file.fileName);
        StagedFile staged = staging.take(std::size_t(index));
        if (staged.outcome == Outcome::staged) {
            try {
                const QString placed =
                    placeStagedName(folder.value, staged.stagingName, file.fileName, plan.destination);
                installed.append(placed);
                const QString name = QDir(placed).dirName();
                if (file.action.kind == Case::copyUnchanged)
                    result.copiedUnchanged.push_back({name, file.action.reason});
                else
                    result.written.append(name);
            } catch (const CollectionExportFailure &error) {
                ::unlinkat(folder.value, QFile::encodeName(staged.stagingName).constData(), 0);
                staged = {Outcome::failed, {}, error.message()};
            }
        }
        switch (staged.outcome) {
        case Outcome::staged: break;
        case Outcome::unavailable:
            result.skippedUnavailable.push_back(
                {file.entry.originalFilename, QStringLiteral("Original became unavailable during export")});
            break;
        case Outcome::failed: result.failed.push_back({file.fileName, staged.failureText}); break;
        case Outcome::cancelled: stopped = true; break;
        }
    }
    staging.abandon();
    if (stopped) {
        result.cancelled = true;
        QStringList names;
        names.reserve(installed.size());
        for (const QString &path : installed)
            names.append(QDir(path).dirName());
        result.removedOnCancel = removeFilesFromFolder(folder.value, names);
    }
    result.durationMs = clock.elapsed();
    return result;
}

int removeFilesFromFolder(int folder, const QStringList &names, bool releaseLater)
{
    // Held descriptors are handed on in batches, well below the process's descriptor limit.
    constexpr std::size_t heldAtMost = 256;
    std::vector<int> held;
    const auto release = [&held] {
        if (held.empty())
            return;
        startOnPool(*QThreadPool::globalInstance(), [descriptors = std::move(held)] {
            for (const int descriptor : descriptors)
                ::close(descriptor);
        });
        held = {};
    };
    int removed = 0;
    for (const QString &name : names) {
        const QByteArray encoded = QFile::encodeName(name);
        const int descriptor =
            releaseLater ? ::openat(folder, encoded.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
        if (::unlinkat(folder, encoded.constData(), 0) == 0)
            ++removed;
        if (descriptor >= 0) {
            held.push_back(descriptor);
            if (held.size() >= heldAtMost)
                release();
        }
    }
    release();
    return removed;
}

std::optional<QString> MediaExportResult::stoppedText() const
{
    if (cancelled)
        return removedOnCancel == 1
                   ? QStringLiteral("Export stopped; the 1 file it had written was removed.")
                   : QStringLiteral("Export stopped; the %1 files it had written were removed.").arg(removedOnCancel);
    if (!written.isEmpty() || !copiedUnchanged.empty())
        return std::nullopt;
    if (failed.size() == 1)
        return QStringLiteral("Nothing was written: the 1 file could not be written (see below).");
    if (failed.size() > 1)
        return QStringLiteral("Nothing was written: %1 files could not be written (see below).").arg(failed.size());
    if (skippedUnavailable.empty())
        return QStringLiteral("Nothing was written: there were no items to export.");
    if (skippedUnavailable.size() == 1)
        return QStringLiteral("Nothing was written: the 1 original was unavailable.");
    return QStringLiteral("Nothing was written: all %1 originals were unavailable.").arg(skippedUnavailable.size());
}

QStringList MediaExportResult::countsText() const
{
    QStringList lines{QString::number(written.size()) + QStringLiteral(" written")};
    if (!copiedUnchanged.empty())
        lines.append(QString::number(copiedUnchanged.size()) + QStringLiteral(" copied unchanged (not convertible)"));
    if (!skippedUnavailable.empty())
        lines.append(QString::number(skippedUnavailable.size()) + QStringLiteral(" skipped (original unavailable)"));
    if (!failed.empty())
        lines.append(QString::number(failed.size()) + QStringLiteral(" failed"));
    if (cancelled)
        lines.append(QStringLiteral("Stopped: ") + QString::number(removedOnCancel) + QStringLiteral(" written ")
                     + plural(removedOnCancel, "file", "files") + QStringLiteral(" removed"));
    return lines;
}

QString mediaExportStartLogLine(MediaExportMode mode, int count, const QString &folderPath)
{
    return QStringLiteral("MEDIA-EXPORT START") + countFields(mode, count) + QStringLiteral(" folder=")
           + quotedLogValue(folderPath);
}

QString mediaExportFinishLogLine(MediaExportMode mode, int count, const MediaExportResult &result)
{
    QString line = (result.cancelled ? QStringLiteral("MEDIA-EXPORT CANCEL") : QStringLiteral("MEDIA-EXPORT END"))
                   + countFields(mode, count);
    line += QStringLiteral(" written=%1 copiedUnchanged=%2 skippedUnavailable=%3 failed=%4")
                .arg(result.written.size())
                .arg(result.copiedUnchanged.size())
                .arg(result.skippedUnavailable.size())
                .arg(result.failed.size());
    if (result.cancelled)
        line += QStringLiteral(" removed=") + QString::number(result.removedOnCancel);
    return line + QStringLiteral(" ms=") + QString::number(result.durationMs);
}

QString mediaExportErrorLogLine(MediaExportMode mode, int count, const QString &message)
{
    return QStringLiteral("MEDIA-EXPORT ERROR") + countFields(mode, count) + QStringLiteral(" message=")
           + quotedLogValue(message);
}

} // namespace pondlark
