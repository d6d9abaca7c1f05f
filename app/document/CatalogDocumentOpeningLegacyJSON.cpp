// Opening an older single-file JSON catalog in this window: the ticket and the already-open test,
// the read in the background, and the installation of a catalog saved at the JSON file.
#include "document/CatalogDocumentController.h"

#include "browser/BrowserSessionInstall.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSessionRegistry.h"
#include "document/CatalogDocumentControllerSupport.h"
#include "document/CatalogOpenSummary.h"
#include "document/RecentCatalogStore.h"
#include "legacy/LegacyCatalogWriter.h"
#include "legacy/LegacyJSONCatalogReading.h"
#include "platform/MainThread.h"
#include "platform/SecurityScopedBookmark.h"
#include "platform/UtilityPriority.h"

#include <QThreadPool>

#include <exception>

namespace pondlark {

using namespace documentcontroller;

void CatalogDocumentOpening::openLegacyJSONCatalog(const QUrl &url)
{
    const CatalogOpenRequestGate::Ticket ticket = catalogOpenGate_.issue(openGateContext(), url, false);
    if (showAlreadyOpenCatalog(url))
        return;
    beginOpeningState(ticket);
    owner_.stopBuildsForAnotherCatalog();
    status_.setWorkActivityName(QStringLiteral("catalog opening"));
    status_.setIsWorking(true);
    status_.setWorkProgressText(std::nullopt);
    status_.setStatusText(QStringLiteral("Opening ") + lastPathComponent(url) + QStringLiteral("..."));

    // Nothing stops the read: a result that went stale fails the acceptance test and is dropped.
    QPointer<CatalogDocumentOpening> weak(this);
    startOnPool(*QThreadPool::globalInstance(), [weak, ticket, url] {
        std::shared_ptr<LegacyJSONCatalogContents> contents;
        std::exception_ptr failure;
        try {
            const QUrl resolved = RecentCatalogStore::resolvedURL(url);
            const SecurityScopedBookmark::ScopedAccess access(resolved.toLocalFile());
            contents = std::make_shared<LegacyJSONCatalogContents>(
                LegacyJSONCatalogContents::read(resolved.toLocalFile()));
            // A killed save leaves a whole copy of the catalog beside it, which would otherwise
            // stay until the next write into that folder. Only once the file has read: nothing is
            // taken from beside a catalog that is missing or damaged.
            LegacyCatalogWriter::removeAbandonedSaves(resolved.toLocalFile());
        } catch (const std::exception &error) {
            logCatalogOpenFailure(error, url, false);
            failure = std::current_exception();
        }
        postToMainThread(weak, [ticket, url, contents, failure](CatalogDocumentOpening &opening) {
            if (!opening.acceptOpenResult(ticket))
                return;
            if (!failure) {
                opening.installLegacyJSONCatalog(std::move(*contents), url);
                opening.finishOpeningState(ticket);
                RecentCatalogStore::recordCatalogURL(url);
                return;
            }
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception &error) {
                opening.failCatalogOpen(ticket, url, error);
            }
        });
    });
}

void CatalogDocumentOpening::installLegacyJSONCatalog(LegacyJSONCatalogContents contents, const QUrl &url)
{
    const auto itemCount = static_cast<std::int64_t>(contents.items.size());
    PondlarkCatalogDocument document;
    document.items = std::move(contents.items);
    document.smartSets = std::move(contents.smartSets);
    document.slideshowSettings = std::move(contents.slideshowSettings);
    document.savedSlideshows = std::move(contents.savedSlideshows);
    document.originalFolderAccessGrants = std::move(contents.originalFolderAccessGrants);
    CatalogOpenPreparation libraries;
    libraries.catalogSetLibrary = std::move(contents.catalogSetLibrary);
    libraries.catalogFolderLibrary = std::move(contents.catalogFolderLibrary);

    auto session = std::make_shared<CatalogDocumentSession>();
    fillOpenedSession(*session, std::move(document), libraries, url);
    CatalogDocumentSessionRegistry::shared().registerSession(session, url);
    owner_.installSession(session);
    owner_.resetBrowserForNewCatalog({});
    // A JSON file has no database to watch for outside changes.
    lastKnownCatalogStamp_.reset();
    status_.setStatusText(QStringLiteral("Opened ") + QString::number(itemCount) + QStringLiteral(" items from ") +
                          url.toLocalFile());
    // The file's statuses are what they were when it was saved: its originals are looked at as a
    // package's are, so that Missing Originals counts what is missing now.
    refreshOriginalAvailabilityAfterOpen();
}

} // namespace pondlark
