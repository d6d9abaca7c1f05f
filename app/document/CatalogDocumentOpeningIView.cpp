// Opening an iView catalog: read and parsed in the background on the open's ticket, its records
// made into the items of a new, unsaved catalog. The catalog file is only ever read; the items
// read their thumbnails from it by range.
#include "document/CatalogDocumentController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/Elapsed.h"
#include "document/CatalogDocumentControllerSupport.h"
#include "document/CatalogOpenFailureAlert.h"
#include "document/CatalogOpenSummary.h"
#include "document/RecentCatalogStore.h"
#include "editing/CatalogEditController.h"
#include "editing/ItemClipboardCommands.h"
#include "legacy/IViewImporter.h"
#include "originals/FilesystemDateValues.h"
#include "platform/CancellationError.h"
#include "platform/FileValues.h"
#include "platform/MainThread.h"
#include "platform/UtilityPriority.h"
#include "presentations/SavedSlideshow.h"

#include <QThreadPool>

#include <atomic>
#include <chrono>

namespace pondlark {

using namespace documentcontroller;

namespace {

using Clock = std::chrono::steady_clock;
using Ticket = CatalogOpenRequestGate::Ticket;

const QString readingRecordsPhase = QStringLiteral("Reading iView records");
// Also a marker: reportIViewParseProgress compares the shown phase with this text to drop late
// reports, so both places must use the same constant.
const QString preparingItemsPhase = QStringLiteral("Preparing items");
constexpr auto progressInterval = std::chrono::milliseconds(100);

// With a total, 250 read of 1000 gives "250 / 1000". Without one, 250 gives "250 records" and 0
// gives an empty text, which the caller turns into no progress text.
QString recordCountText(std::int64_t read, std::optional<std::int64_t> total)
{
    if (total)
        return QString::number(read) + QStringLiteral(" / ") + QString::number(*total);
    return read >= 1 ? QString::number(read) + QStringLiteral(" records") : QString();
}

// Unlike recordCountText this is never empty: 0 read without a total gives "0 records", since the
// status line needs words after the catalog's name.
QString recordProgressText(std::int64_t read, std::optional<std::int64_t> total)
{
    if (total)
        return QString::number(read) + QStringLiteral(" of ") + QString::number(*total) + QStringLiteral(" records");
    return QString::number(read) + QStringLiteral(" records");
}

// "/Photos/a.jpg" gives "a.jpg" and "/Photos/" gives "Photos", because empty parts are skipped. An
// empty path or "/" gives none.
std::optional<QString> lastNonEmptyComponent(const QString &path)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.last();
}


} // namespace

// Shared by the pool task and the blocks it posts to the main thread; each holds the shared
// pointer, so the load lives until the last has run. The task fills items, preparation and summary
// before it posts the block that installs them, and writes nothing afterwards.
struct CatalogDocumentOpening::IViewLoad {
    Ticket ticket;
    QUrl catalogURL;
    QString name;
    Clock::time_point startedAt;
    // Belongs to the stop source kept in iViewOpeningTask_, through which the main thread ends the
    // read.
    std::stop_token stop;
    QPointer<CatalogDocumentOpening> owner;
    // Of the last progress report handed on; the distant past before the first.
    std::atomic<Clock::rep> lastProgress{Clock::time_point::min().time_since_epoch().count()};
    std::vector<BrowserItem> items;
    CatalogOpenPreparation preparation;
    QString summary;
};

void CatalogDocumentOpening::openIViewCatalogFromPanel(const QUrl &url)
{
    // Compared in lower case, so "Photos.IVC" passes. A refusal comes before a ticket is issued
    // and leaves the opening state untouched.
    if (QFileInfo(url.path()).suffix().toLower() != QStringLiteral("ivc")) {
        status_.setStatusText(QStringLiteral("Choose a file with the .ivc extension"));
        return;
    }
    openIViewCatalog(url);
}

void CatalogDocumentOpening::openIViewCatalog(const QUrl &url)
{
    // The ticket comes first: the blocks posted by the read present it again to learn whether
    // their result still counts for this window.
    const Ticket ticket = catalogOpenGate_.issue(openGateContext(), url, false);
    beginOpeningState(ticket);
    // The file-size refresh of the browser is left running: it belongs to no catalog file.
    owner_.saving().stopPreviewBuild(true);
    owner_.semantic().stopSemanticIndexBuild();
    owner_.semantic().stopSemanticEmbeddingBuild();
    if (owner_.edit())
        owner_.edit()->clipboard().cancelImageCopy();

    const QString name = lastPathComponent(url);
    status_.setWorkActivityName(QStringLiteral("catalog opening"));
    status_.setIsWorking(true);
    status_.setWorkProgressText(std::nullopt);
    status_.setStatusText(QStringLiteral("Opening ") + name + QStringLiteral("..."));
    appendIndexingLog(QStringLiteral("CATALOG-OPEN START catalog=") + quotedLogValue(name));

    auto load = std::make_shared<IViewLoad>();
    load->ticket = ticket;
    load->catalogURL = url;
    load->name = name;
    load->startedAt = Clock::now();
    load->owner = this;
    std::stop_source stop;
    // Taken before the source is moved into iViewOpeningTask_ below; a moved-from stop source has
    // no stop state to give a token for.
    load->stop = stop.get_token();
    // Kept with the generation so that a cancellation meant for one ticket cannot stop the read of
    // another.
    iViewOpeningTask_.emplace(ticket.generation, std::move(stop));
    readIViewCatalogInBackground(std::move(load));
}

// With read 8 running, a call for generation 7 does nothing, while a call for 8 or without a
// generation stops it. It does not wait: the background task ends at its next check.
void CatalogDocumentOpening::cancelIViewOpening(std::optional<std::int64_t> generation)
{
    if (!iViewOpeningTask_ || (generation && iViewOpeningTask_->first != *generation))
        return;
    // The request has to precede the reset, which gives up the source needed to make it.
    iViewOpeningTask_->second.request_stop();
    iViewOpeningTask_.reset();
}

// On the pool: estimates the record count, parses, makes the items and their summary, then posts
// one ending, either the installation or the failure. Window state is touched only in the posted
// blocks.
void CatalogDocumentOpening::readIViewCatalogInBackground(std::shared_ptr<IViewLoad> load)
{
    startOnPool(*QThreadPool::globalInstance(), [load] {
        const QPointer<CatalogDocumentOpening> weak = load->owner;
        // Throws instead of returning, so a stop leaves through the same catch block as a failed
        // read and the main thread still gets an ending.
        const auto check = [&load] {
            if (load->stop.stop_requested())
                throw CancellationError();
        };
        try {
            check();
            const IViewCatalogParser parser = IViewCatalogParser::fromFile(load->catalogURL, 0);
            check();
            const std::optional<std::int64_t> estimate = parser.estimatedRecordCount(load->stop);
            check();
            postToMainThread(weak, [load, estimate](CatalogDocumentOpening &opening) {
                if (!opening.acceptOpenResult(load->ticket))
                    return;
                opening.advanceOpeningState(load->ticket, readingRecordsPhase, std::nullopt);
                // An estimate of zero is treated like a missing one: no "0 / 0" is shown.
                if (estimate && *estimate > 0) {
                    opening.status_.setWorkProgressText(QStringLiteral("0 / ") + QString::number(*estimate));
                    opening.status_.setStatusText(QStringLiteral("Opening ") + load->name + QStringLiteral(": 0 of ") +
                                                  QString::number(*estimate) + QStringLiteral(" records"));
                } else {
                    opening.status_.setWorkProgressText(std::nullopt);
                }
            });
            // Back to the distant past, so that the first report passes the throttle whatever the
            // time.
            load->lastProgress = Clock::time_point::min().time_since_epoch().count();
            const IViewCatalogParseResult result = parser.parse(
                [&load](const IViewCatalogParseProgress &progress) { reportIViewParseProgress(load, progress); },
                load->stop);
            check();
            const auto recordCount = static_cast<std::int64_t>(result.records.size());
            // Once this phase is shown, progress reports that still arrive are ignored.
            postToMainThread(weak, [load, recordCount](CatalogDocumentOpening &opening) {
                opening.advanceOpeningState(load->ticket, preparingItemsPhase, recordCount);
            });
            IViewImportTally tally;
            load->items.reserve(result.records.size());
            for (std::size_t i = 0; i < result.records.size(); ++i) {
                // Tested for each record, because making an item looks up its original on disk and
                // a long catalog can take a while.
                check();
                load->items.push_back(
                    makeIViewItem(result.records[i], tally, static_cast<std::int64_t>(i), load->catalogURL));
            }
            // The summary is made from the finished tally, so this count and the loop above must
            // come before it.
            tally.parserNoteCount = static_cast<std::int64_t>(result.diagnostics.size());
            load->summary = IViewImporter::summaryText(load->name, tally);
            load->preparation = CatalogOpenPreparation::make(load->items, {}, {}, std::nullopt, false);
            // A stop requested while the libraries were prepared ends here as a cancellation
            // instead of reaching the installation.
            check();
        } catch (const std::exception &error) {
            // Passed to the log before the ticket test, so a failure whose ticket has gone stale
            // gets there too.
            logCatalogOpenFailure(error, load->catalogURL, false);
            // The caught reference ends with this catch block, so the exception itself travels as
            // a pointer. Rethrowing it keeps its real type, by which failIViewCatalogOpen tells a
            // cancellation from an error.
            postToMainThread(weak, [load, failure = std::current_exception()](CatalogDocumentOpening &opening) {
                if (!opening.acceptOpenResult(load->ticket))
                    return;
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception &error) {
                    opening.failIViewCatalogOpen(*load, error);
                }
            });
            return;
        }
        postToMainThread(weak, [load](CatalogDocumentOpening &opening) {
            if (opening.acceptOpenResult(load->ticket))
                opening.installIViewCatalog(*load);
        });
    });
}

void CatalogDocumentOpening::reportIViewParseProgress(const std::shared_ptr<IViewLoad> &load,
                                                      const IViewCatalogParseProgress &progress)
{
    const Clock::time_point now = Clock::now();
    const Clock::time_point last{Clock::duration(load->lastProgress.load())};
    // The report that reaches the estimate skips the throttle, so the count can end at "1000 of
    // 1000". Without an estimate no report counts as final.
    const bool isFinal = progress.estimatedRecords && progress.recordsRead == *progress.estimatedRecords;
    // After a report at 0 ms, one at 60 ms is dropped and one at 120 ms passes. The test for the
    // distant past must stand before the subtraction, which would overflow with that value.
    if (!isFinal && last > Clock::time_point::min() && now - last < progressInterval)
        return;
    // Only reports handed on set the time; dropped ones do not lengthen the wait.
    load->lastProgress = now.time_since_epoch().count();
    postToMainThread(load->owner, [load, progress](CatalogDocumentOpening &opening) {
        if (!opening.acceptOpenResult(load->ticket))
            return;
        // A report handled after the phase moved on would otherwise set the display back to
        // reading records.
        if (opening.openingCatalog_ && opening.openingCatalog_->phase == preparingItemsPhase)
            return;
        opening.advanceOpeningState(load->ticket, readingRecordsPhase, progress.recordsRead);
        const QString count = recordCountText(progress.recordsRead, progress.estimatedRecords);
        opening.status_.setWorkProgressText(count.isEmpty() ? std::nullopt : std::optional<QString>(count));
        opening.status_.setStatusText(QStringLiteral("Opening ") + load->name + QStringLiteral(": ") +
                                      recordProgressText(progress.recordsRead, progress.estimatedRecords));
    });
}

// Main thread, with the ticket already accepted. A cancellation gets a short status text, any
// other error the message of the failure alert.
void CatalogDocumentOpening::failIViewCatalogOpen(const IViewLoad &load, const std::exception &error)
{
    status_.setIsWorking(false);
    status_.setWorkProgressText(std::nullopt);
    if (dynamic_cast<const CancellationError *>(&error))
        status_.setStatusText(QStringLiteral("iView catalog opening cancelled"));
    else
        status_.setStatusText(QStringLiteral("Could not open ") + load.name + QStringLiteral(": ") +
                              CatalogOpenFailureAlert(error, load.catalogURL).message);
    // Asked once and kept, because the presentation needs the answer after the opening state has
    // ended.
    const bool windowGoes = windowGoesAfterFailedOpen(error);
    finishOpeningState(load.ticket);
    presentCatalogOpenFailure(error, load.catalogURL, windowGoes);
}

void CatalogDocumentOpening::installIViewCatalog(IViewLoad &load)
{
    owner_.originalFolderAccess().stopAccessingAll();
    // Counted before the items move into the session; the log line at the end needs the number.
    const auto itemCount = static_cast<std::int64_t>(load.items.size());
    // No location, so not registered: Save asks where the new catalog goes.
    auto session = std::make_shared<CatalogDocumentSession>();
    session->setItems(std::move(load.items));
    session->commitSmartSets({});
    // Without a saved URL the new catalog exists only in this session, hence the unsaved changes
    // from the start.
    session->setSavedCatalogURL(std::nullopt);
    session->setHasUnsavedChanges(true);
    session->setChangeRevision(1);
    // Slideshows, smart sets and folder grants start at defaults or empty; nothing for them is
    // taken from the load.
    session->setSlideshowSettings(SlideshowSettings{}.normalized());
    session->commitSavedSlideshows({});
    session->commitOriginalFolderAccessGrants({});
    session->commitCatalogSetLibrary(std::move(load.preparation.catalogSetLibrary));
    session->commitCatalogFolderLibrary(std::move(load.preparation.catalogFolderLibrary));
    // The session is filled completely before it is installed, and the browser is reset only after
    // that.
    owner_.installSession(session);
    owner_.resetBrowserForNewCatalog({});
    status_.setStatusText(load.summary);
    finishOpeningState(load.ticket);
    // Wall-clock times: if the clock is set back during the open the difference is negative, and 0
    // is logged.
    appendIndexingLog(QStringLiteral("CATALOG-OPEN END total=") +
                      QString::number(std::max<qint64>(0, load.ticket.startedAt.msecsTo(QDateTime::currentDateTime()))) +
                      QStringLiteral("ms items=") + QString::number(itemCount) + QStringLiteral(" catalog=") +
                      quotedLogValue(load.name));
    // The iView file itself is recorded, since the new catalog has no location yet.
    RecentCatalogStore::recordCatalogURL(load.catalogURL);
}

// Works only on its arguments and the disk. The tally is changed without a lock, so calls that
// share one must not run at the same time.
BrowserItem CatalogDocumentOpening::makeIViewItem(const IViewCatalogRecord &record, IViewImportTally &tally,
                                                  std::int64_t position, const QUrl &catalogURL)
{
    BrowserItem item;
    // A fresh identity on each call: opening the same file twice gives items with different ids.
    item.id = Uuid::random();
    item.previewStatus = record.hasEmbeddedThumbnail() ? BrowserItemPreviewStatus::catalogThumbnailPresent
                                                       : BrowserItemPreviewStatus::catalogThumbnailMissing;
    std::optional<QUrl> fileURL;
    // One look at the file tells whether it is there and gives its dates.
    FileValues fileValues;
    // Stays unknown when the record has no POSIX path; an HFS path alone is not looked up.
    item.originalStatus = BrowserItemOriginalStatus::unknown;
    if (record.posixPath && !record.posixPath->isEmpty()) {
        // "Volumes/Disk/a.jpg" becomes "/Volumes/Disk/a.jpg"; without the slash it would be taken
        // relative to the program's working directory.
        const QString path = record.posixPath->startsWith(u'/') ? *record.posixPath : u'/' + *record.posixPath;
        fileURL = QUrl::fromLocalFile(path);
        fileValues = readFileValues(path);
        item.originalStatus = fileValues.sizeBytes ? BrowserItemOriginalStatus::available : BrowserItemOriginalStatus::offline;
    }
    // Must follow the settling of both statuses, which are what it counts.
    IViewImporter::countRecord(tally, item.previewStatus, item.originalStatus);

    // The recorded filename wins, then the last part of the path, then a number counted from one:
    // position 0 gives "iView item 1".
    if (record.filename)
        item.title = *record.filename;
    else if (const auto last = record.posixPath ? lastNonEmptyComponent(*record.posixPath) : std::nullopt)
        item.title = *last;
    else
        item.title = QStringLiteral("iView item ") + QString::number(position + 1);
    // The path as recorded, without the slash added above; the HFS path stands in when there is no
    // POSIX one.
    item.subtitle = record.posixPath ? *record.posixPath : record.hfsPath.value_or(QString());
    item.volumeName = record.volumeName;
    if (fileURL)
        item.fileURL = *fileURL;
    if (record.embeddedThumbnail)
        item.thumbnailData = *record.embeddedThumbnail;
    // Only the place of the bytes is kept, so the thumbnail depends on the catalog file staying
    // where it is, unchanged.
    if (record.embeddedThumbnailRange) {
        item.thumbnailFileURL = catalogURL;
        item.thumbnailByteRange = *record.embeddedThumbnailRange;
    }
    item.source = BrowserItemSource::iViewCatalog(lastPathComponent(catalogURL));
    item.rating = record.rating.value_or(0);
    // Only indexes 1 and 5 set a colour here; for the others, or none, colorLabel keeps its
    // default and the label shows through labelText alone.
    if (record.labelIndex == 1)
        item.colorLabel = ColorLabel::red;
    else if (record.labelIndex == 5)
        item.colorLabel = ColorLabel::purple;
    item.labelText = record.labelName();
    // Categories are searchable as keywords too, and are also kept on their own below.
    item.keywords = IViewImporter::cleanedTerms(record.keywords + record.categories);
    item.people = record.people;
    item.categories = record.categories;
    item.catalogSets = record.catalogSets;
    item.hierarchicalKeywords = record.hierarchicalKeywords;
    item.metadataSyncStatus = MetadataSyncStatus::inSync;
    // Uses the values read above, so the file is not looked at twice; offline and unknown
    // originals get no dates.
    if (item.originalStatus == BrowserItemOriginalStatus::available) {
        const FilesystemDateValues dates = FilesystemDateValues::fromFileValues(fileValues);
        item.filesystemCreatedAt = dates.createdAt;
        item.filesystemModifiedAt = dates.modifiedAt;
    }
    // Gets the path with its leading slash, taken back from the URL, or none when the record had
    // no POSIX path.
    const std::optional<BrowserItemMetadata> metadata =
        IViewImporter::itemMetadata(record, fileURL ? std::optional<QString>(fileURL->toLocalFile()) : std::nullopt);
    if (metadata)
        item.metadata = *metadata;
    return item;
}

} // namespace pondlark
