// Each line is a tag, "folder=" and the quoted folder, then its fields as key=value with one space
// before each key.
#include "originals/FolderSyncLogLines.h"

#include "diagnostics/ApplicationLog.h"
#include "items/FolderPaths.h"
#include "platform/CancellationError.h"

#include <QSet>

#include <cmath>

namespace pondlark {

namespace {

// Shared by the new-folder and skipped-folder lines, so that a large tree cannot flood the log.
constexpr qsizetype detailedLineCount = 5;

// Ends without a space, because field() brings its own leading one. Callers that hand the result
// to cappedLines must add the space themselves.
QString lineStart(const QString &tag, const QString &folderPath)
{
    return QStringLiteral("FOLDER-SYNC ") + tag + QStringLiteral(" folder=") + folderSyncQuoted(folderPath);
}

QString field(const QString &key, const QString &value)
{
    return u' ' + key + u'=' + value;
}

QString field(const QString &key, std::int64_t value)
{
    return field(key, QString::number(value));
}

// Repeats the prefix, which must end in a space, on each line. Seven paths give five "path=" lines
// and a last "more=2"; exactly five give no "more=" line, and an empty list gives no lines at all.
QStringList cappedLines(const QString &prefix, const QStringList &paths)
{
    QStringList lines;
    for (qsizetype index = 0; index < paths.size() && index < detailedLineCount; ++index)
        lines.append(prefix + QStringLiteral("path=") + folderSyncQuoted(paths[index]));
    if (paths.size() > detailedLineCount)
        lines.append(prefix + QStringLiteral("more=") + QString::number(paths.size() - detailedLineCount));
    return lines;
}

} // namespace

QString folderSyncLogPhaseWord(FolderSyncLogPhase phase)
{
    switch (phase) {
    case FolderSyncLogPhase::start:
        return QStringLiteral("start");
    case FolderSyncLogPhase::scan:
        return QStringLiteral("scan");
    case FolderSyncLogPhase::review:
        return QStringLiteral("review");
    case FolderSyncLogPhase::validation:
        return QStringLiteral("validation");
    case FolderSyncLogPhase::stop:
        return QStringLiteral("stop");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so that a
    // compiler can warn when a new phase is left without a word.
    return {};
}

QString folderSyncQuoted(const QString &value)
{
    QString text = value;
    // Must come before the quoting: afterwards it would also replace the enclosing quotes. A
    // folder named My "A" is logged as "My 'A'". folderSyncLineNeedsAlert relies on this, since no
    // quoted value can then contain a double quote that looks like the start of another field's
    // value.
    text.replace(u'"', u'\'');
    return quotedLogValue(text);
}

std::int64_t folderSyncMilliseconds(double seconds)
{
    // For example, 0.0625 seconds are 62.5 milliseconds and become 63.
    return std::llround(seconds * 1000.0);
}

QString folderSyncStartLine(const QString &folderPath)
{
    return lineStart(QStringLiteral("START"), folderPath);
}

// The phase word goes in bare because it is a single word; the status is free text and has to be
// quoted to stay one field.
QString folderSyncAbortLine(const QString &folderPath, FolderSyncLogPhase phase, const QString &status)
{
    return lineStart(QStringLiteral("ABORT"), folderPath) +
           field(QStringLiteral("phase"), folderSyncLogPhaseWord(phase)) +
           field(QStringLiteral("status"), folderSyncQuoted(status));
}

// The counts have three sources: files, folders and hashes come from the scan, new to ambiguous
// from the plan's lists, and the number of new folders from the caller, as neither structure is
// asked for it. The reasons are quoted because their summary contains spaces and commas.
QString folderSyncScanLine(const QString &folderPath, double seconds, const FolderSyncScan &scan,
                           const FolderSyncPlan &plan, std::int64_t newFolderCount)
{
    return lineStart(QStringLiteral("SCAN"), folderPath) +
           field(QStringLiteral("ms"), folderSyncMilliseconds(seconds)) +
           field(QStringLiteral("files"), scan.files.size()) +
           field(QStringLiteral("folders"), scan.folderPaths.size()) +
           field(QStringLiteral("hashed"), scan.hashedCount) +
           field(QStringLiteral("reasons"),
                 folderSyncQuoted(scan.hashReasons.summaryText(scan.hashedCount))) +
           field(QStringLiteral("new"), std::int64_t(plan.additions.size())) +
           field(QStringLiteral("moved"), std::int64_t(plan.moves.size())) +
           field(QStringLiteral("missing"), std::int64_t(plan.missing.size())) +
           field(QStringLiteral("changed"), std::int64_t(plan.changed.size())) +
           field(QStringLiteral("ambiguous"), std::int64_t(plan.ambiguous.size())) +
           field(QStringLiteral("newFolders"), newFolderCount);
}

QStringList folderSyncNewFolderLines(const QString &folderPath, const QStringList &newFolders)
{
    return cappedLines(lineStart(QStringLiteral("NEW-FOLDER"), folderPath) + u' ', newFolders);
}

QStringList folderSyncSkippedFolderLines(const QString &folderPath, const FolderSyncScan &scan)
{
    QStringList paths;
    // Standardized for the log only, and not made unique: a folder listed twice in the scan counts
    // twice, also towards the cap.
    for (const QUrl &folder : scan.unreadableFolders)
        paths.append(standardizedPath(folder.toLocalFile()));
    return cappedLines(lineStart(QStringLiteral("SKIPPED-FOLDER"), folderPath) +
                           QStringLiteral(" reason=unreadable "),
                       paths);
}

QString folderSyncErrorLine(const QString &folderPath, FolderSyncLogPhase phase, const QString &errorText)
{
    return lineStart(QStringLiteral("ERROR"), folderPath) +
           field(QStringLiteral("phase"), folderSyncLogPhaseWord(phase)) +
           field(QStringLiteral("error"), folderSyncQuoted(errorText));
}

QString folderSyncCancelLine(const QString &folderPath, FolderSyncLogPhase phase)
{
    return lineStart(QStringLiteral("CANCEL"), folderPath) +
           field(QStringLiteral("phase"), folderSyncLogPhaseWord(phase));
}

QString folderSyncNothingLine(const QString &folderPath)
{
    return lineStart(QStringLiteral("NOTHING"), folderPath);
}

QString folderSyncEndLine(const QString &folderPath, const QString &status)
{
    return lineStart(QStringLiteral("END"), folderPath) + field(QStringLiteral("status"), folderSyncQuoted(status));
}

QString folderSyncApplyLine(const QString &folderPath, const FolderSyncApplyCounts &counts)
{
    return lineStart(QStringLiteral("APPLY"), folderPath) + field(QStringLiteral("imported"), counts.imported) +
           field(QStringLiteral("relinked"), counts.relinked) +
           field(QStringLiteral("markedOffline"), counts.markedOffline) +
           field(QStringLiteral("foldersAdded"), counts.foldersAdded) +
           field(QStringLiteral("ms"), folderSyncMilliseconds(counts.seconds)) +
           field(QStringLiteral("skippedChanged"), counts.skippedChanged) +
           field(QStringLiteral("skippedVanished"), counts.skippedVanished) +
           field(QStringLiteral("appearedAfterReview"), counts.appearedAfterReview) +
           field(QStringLiteral("skippedRecordChanged"), counts.skippedRecordChanged);
}

// Rethrows the stored exception to find its type. The handler for std::exception has to stay
// behind the two specific ones, or it would take those that derive from it and their own texts
// would be lost.
QString folderSyncErrorDescription(const std::exception_ptr &error)
{
    try {
        // Rethrowing a null pointer is undefined, so it is skipped; a null error then falls
        // through to "unknown error", as does an exception of a foreign type.
        if (error)
            std::rethrow_exception(error);
    } catch (const CancellationError &) {
        // folderSyncLineNeedsAlert looks for this very word in the finished line, so both have to
        // change together.
        return QStringLiteral("cancelled");
    } catch (const FolderSyncReconciler::ScanError &scanError) {
        return scanError.description();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

// Works on the finished text, so it depends on the tags from lineStart, the key "error" in
// folderSyncErrorLine and the quoting. A folder whose name contains error="cancelled" cannot
// silence an alert, because its quotes are logged as apostrophes.
bool folderSyncLineNeedsAlert(const QString &line)
{
    if (line.startsWith(QLatin1String("FOLDER-SYNC ABORT ")))
        return true;
    return line.startsWith(QLatin1String("FOLDER-SYNC ERROR ")) &&
           !line.contains(QLatin1String("error=\"cancelled\""));
}

// Compares by identityPath but returns the standardized path, so the result keeps the spelling of
// the scan. Paths that cannot be standardized are left out on both sides.
QStringList folderSyncNewFolderPaths(const FolderSyncScan &scan, const QStringList &existingFolderPaths)
{
    QSet<QString> known;
    for (const QString &path : existingFolderPaths) {
        if (const std::optional<QString> standardized = standardizedFolderPath(path))
            known.insert(identityPath(*standardized));
    }
    QStringList fresh;
    for (const QString &path : scan.folderPaths) {
        const std::optional<QString> standardized = standardizedFolderPath(path);
        if (!standardized || known.contains(identityPath(*standardized)))
            continue;
        // Remembering the path drops later repeats: with /P/a known, a scan of /P/a, /P/b, /P/b
        // gives just /P/b.
        known.insert(identityPath(*standardized));
        fresh.append(*standardized);
    }
    return fresh;
}

} // namespace pondlark
