// One file after another (conversions are not spread over workers here: placement and the stop
// check stay in plan order). Originals are copied byte for byte; only converted copies receive
// the rotation, flips and catalog metadata.
#include "export/MediaExportRun.h"

#include "diagnostics/ApplicationLog.h"
#include "platform/CancellationError.h"
#include "platform/FileMoves.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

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
    return QStringLiteral(".pondlark-media-export-") + QString::fromStdString(Uuid::random().uuidString()).toUpper();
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

MediaExportResult runMediaExport(const MediaExportPlan &plan, bool skipUnavailable, const MediaExportRunControl &control)
{
    using Case = MediaExportAction::Case;
    if (!skipUnavailable && plan.unavailableCount() > 0)
        throw CollectionExportFailure(
            QStringLiteral("Some originals are unavailable. Choose Skip unavailable to export the rest."));
    const FolderDescriptor folder(plan.destination);
    if (folder.value < 0)
        throw CollectionExportFailure(errorNumberDescription(errno));
    QElapsedTimer clock;
    clock.start();
    MediaExportResult result;
    result.destination = plan.destination;

    std::vector<const MediaExportPlannedFile *> work;
    for (const MediaExportPlannedFile &file : plan.files) {
        if (file.action.kind == Case::unavailable)
            result.skippedUnavailable.push_back({file.entry.originalFilename, file.action.reason});
        else
            work.push_back(&file);
    }
    const int total = int(work.size());
    const std::function<bool()> stopRequested = [&] {
        return control.stop.stop_requested() || (control.stopFlag && control.stopFlag->isStopped());
    };
    QStringList installed;
    bool stopped = false;
    for (int index = 0; index < total && !stopped; ++index) {
        if ((control.stopFlag && !control.stopFlag->shouldContinue()) || control.stop.stop_requested()) {
            stopped = true;
            break;
        }
        const MediaExportPlannedFile &file = *work[std::size_t(index)];
        const bool converts = file.action.kind == Case::convert;
        if (control.progress && (!control.throttle || control.throttle->shouldReport(index, total)))
            control.progress((converts ? QStringLiteral("Converting ") : QStringLiteral("Copying "))
                             + QString::number(index + 1) + QStringLiteral(" of ") + QString::number(total)
                             + QStringLiteral(": ") + file.fileName);
        if (MediaExportPlan::unavailableReason(file.entry.sourcePath)) {
            result.skippedUnavailable.push_back(
                {file.entry.originalFilename, QStringLiteral("Original became unavailable during export")});
            continue;
        }
        const QString stagingName = mediaExportStagingName();
        const QString staging = pathIn(plan.destination, stagingName);
        std::optional<FileFailure> failure;
        try {
            if (converts) {
                plan.options.conversion.convert(*file.entry.sourcePath, staging, file.entry.rotationDegrees,
                                                file.entry.flippedHorizontally, file.entry.flippedVertically,
                                                plan.options.includesMetadata ? file.entry.fields.iptcProperties()
                                                                              : QVariantMap(),
                                                stopRequested);
            } else if (const auto copyFailure = copyFileNoReplace(*file.entry.sourcePath, folder.value, stagingName,
                                                                      stopRequested)) {
                if (copyFailure->errorNumber == ECANCELED)
                    throw CancellationError();
                throw CollectionExportFailure(copyFailure->description);
            }
            const QString placed = placeStagedName(folder.value, stagingName, file.fileName, plan.destination);
            installed.append(placed);
            const QString name = QDir(placed).dirName();
            if (file.action.kind == Case::copyUnchanged)
                result.copiedUnchanged.push_back({name, file.action.reason});
            else
                result.written.append(name);
        } catch (const CancellationError &) {
            failure = FileFailure{{}, true};
        } catch (const CollectionExportFailure &error) {
            failure = FileFailure{error.message()};
        } catch (const std::exception &error) {
            failure = FileFailure{QString::fromLocal8Bit(error.what())};
        }
        if (!failure)
            continue;
        ::unlinkat(folder.value, QFile::encodeName(stagingName).constData(), 0);
        if (failure->cancelled)
            stopped = true;
        else
            result.failed.push_back({file.fileName, failure->text});
    }
    if (stopped) {
        result.cancelled = true;
        for (const QString &path : installed)
            if (::unlinkat(folder.value, QFile::encodeName(QDir(path).dirName()).constData(), 0) == 0)
                ++result.removedOnCancel;
    }
    result.durationMs = clock.elapsed();
    return result;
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
