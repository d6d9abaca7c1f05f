// Grants of folders of originals.
#include "document/CatalogDocumentOriginals.h"

#include "browser/BrowserLocalWrite.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "document/CatalogDocumentControllerSupport.h"
#include "items/FolderPaths.h"
#include "originals/OriginalLocations.h"
#include "platform/FileValues.h"
#include "platform/OpenPanel.h"
#include "platform/SecurityScopedBookmark.h"

#include <QPointer>

#include <QApplication>

#include <algorithm>
#include <cstring>

namespace pondlark {

using documentcontroller::lastPathComponent;

namespace {

// Gives nothing for 1 and "s" for every other count, 0 included.
QString pluralS(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// The application's one open panel, for one folder.
void showGrantAccessPanel(const std::optional<QUrl> &startingFolder, QWidget *window,
                          std::function<void(const QUrl &)> chosen)
{
    OpenPanelCoordinator::shared().begin(
        OpenPanelKind::originalFolderAccess, window ? window : QApplication::activeWindow(),
        [chosen = std::move(chosen)](QList<QUrl> urls) {
            // An empty list means no folder was chosen, and then the callback is not called at
            // all.
            if (!urls.isEmpty())
                chosen(urls.first());
        },
        startingFolder);
}

} // namespace

// The real panel is the default; setFolderPanel puts another in its place.
CatalogDocumentOriginals::CatalogDocumentOriginals(CatalogDocumentController &owner)
    : CatalogDocumentPart(owner), folderPanel_(&showGrantAccessPanel)
{
}

void CatalogDocumentOriginals::grantOriginalAccess(const std::optional<QUrl> &suggestedFolder)
{
    // The answer may come after this call has returned, when the part may be gone.
    QPointer<CatalogDocumentOriginals> weak(this);
    folderPanel_(suggestedFolder, owner_.window(), [weak](const QUrl &folder) {
        // Whether the session holds items is asked when the folder is chosen, not when the panel
        // opens.
        if (weak)
            weak->saveOriginalFolderAccess(folder, !weak->session()->items().empty(), true, true);
    });
}

// The order matters: the bookmark comes first, so a failure leaves the session's grants as they
// were; then the merged grants are committed and activated, and only after that are sizes,
// metadata and previews renewed, since they depend on reaching the files.
bool CatalogDocumentOriginals::saveOriginalFolderAccess(const QUrl &folder, bool marksChanged, bool buildsPreviews,
                                                        bool reports)
{
    const QUrl standardized = standardizedFileURL(folder);
    const QString path = standardizedPath(standardized);
    const std::optional<QByteArray> bookmark = SecurityScopedBookmark::create(path);
    if (!bookmark) {
        if (reports) {
            // The file status explains a folder that is missing or out of reach. An error of 0
            // means the status could be read, so only the general sentence remains to be told.
            const int error = readFileStatus(path).error;
            const QString description = error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                                   : QStringLiteral("The folder could not be bookmarked.");
            status_.setStatusText(QStringLiteral("Could not save access for ") + lastPathComponent(standardized) +
                                  QStringLiteral(": ") + description);
        }
        return false;
    }
    const OriginalFolderAccessGrant grant = OriginalFolderAccessGrant::made(standardized, *bookmark, catalogNow());
    owner_.commitOriginalFolderAccessGrants(mergeOriginalFolderAccessGrants({grant}));
    // Activates the session's whole list rather than the new grant alone, so the commit must come
    // before it and the counts cover older folders too.
    const OriginalFolderAccessCounts counts =
        owner_.originalFolderAccess().activate(session()->originalFolderAccessGrants());
    browser_.scans().sortKeyDidChange();
    // The grants are saved with the catalog.
    if (marksChanged)
        browser_.noteCatalogChanged(false);
    browser_.selection().loadSelectedItemMetadata();
    if (buildsPreviews) {
        // Looked for after the activation, because the test asks whether the originals exist on
        // disk.
        const std::vector<BrowserItem> previews = itemsLackingPreviews(session()->items());
        if (!previews.empty())
            owner_.saving().startPreviewBuild(previews, false);
    }
    if (reports)
        status_.setStatusText(grantAccessStatusText(grant.displayName(), counts.active, counts.stale, counts.failed));
    // Counts all saved folders: the result can be true through an older grant even if the new one
    // did not become active.
    return counts.active > 0;
}

// Tests what is in memory first and the disk last, so a catalog whose items all have thumbnails
// causes no file access here. The result keeps the order of the items and holds copies.
std::vector<BrowserItem> CatalogDocumentOriginals::itemsLackingPreviews(const std::vector<BrowserItem> &items)
{
    std::vector<BrowserItem> lacking;
    OriginalLocations::PlainPathTest plain;
    for (const BrowserItem &item : items) {
        // Only items without a thumbnail of any kind touch the disk here.
        if (item.thumbnailData || item.thumbnailFileURL || !item.fileURL ||
            item.originalStatus != BrowserItemOriginalStatus::available)
            continue;
        // Most originals lie at a path with nothing to standardize: one stat of its bytes tells.
        const std::optional<LocalPathParts> parts = item.fileURL.localPathParts();
        // The wider search runs only when the path cannot be split or the plain test finds
        // nothing; either way of finding the file is enough.
        if ((parts && plain.existsAsGiven(parts->folder, parts->name)) ||
            OriginalLocations::existingFileURL(*item.fileURL))
            lacking.push_back(item);
    }
    return lacking;
}

std::vector<OriginalFolderAccessGrant> CatalogDocumentOriginals::mergeOriginalFolderAccessGrants(
    const std::vector<OriginalFolderAccessGrant> &newGrants) const
{
    // Returns the merged list without storing it; the caller has to commit it.
    return mergedFolderAccessGrants(session()->originalFolderAccessGrants(), newGrants);
}

// With 3 active, 1 stale and 2 failed, a folder named Photos gives "Granted original access to
// Photos; 3 folders active; 1 bookmark should be refreshed; 2 saved folders failed".
QString CatalogDocumentOriginals::grantAccessStatusText(const QString &folderName, int active, int stale, int failed)
{
    QString text = QStringLiteral("Granted original access to ") + folderName;
    // A count of one active folder adds nothing to the opening words, and neither does zero, so
    // the text alone does not tell these two apart.
    if (active > 1)
        text += QStringLiteral("; ") + QString::number(active) + QStringLiteral(" folders active");
    if (stale > 0)
        text += QStringLiteral("; ") + QString::number(stale) + QStringLiteral(" bookmark") + pluralS(stale) +
                QStringLiteral(" should be refreshed");
    if (failed > 0)
        text += QStringLiteral("; ") + QString::number(failed) + QStringLiteral(" saved folder") + pluralS(failed) +
                QStringLiteral(" failed");
    return text;
}

} // namespace pondlark
