#include "document/CatalogDocumentDiskChanges.h"

#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "diagnostics/ApplicationLog.h"
#include "document/CatalogDocumentControllerSupport.h"
#include "document/RecentCatalogStore.h"
#include "platform/Alert.h"

#include <QPointer>

#include <exception>

namespace pondlark {

using namespace documentcontroller;

CatalogDocumentDiskChanges::CatalogDocumentDiskChanges(CatalogDocumentController &owner)
    : CatalogDocumentPart(owner)
{
}

void CatalogDocumentDiskChanges::record(const CatalogDiskChange &change)
{
    if (change.empty() || !isPackageURL(session()->savedCatalogURL()))
        return;
    if (pendingSessionID_ != session()->id()) {
        pending_ = {};
        pendingSessionID_ = session()->id();
    }
    pending_.append(change);
    // The save writes the rows it took when it began; these follow once it has ended, so that the
    // package is never written by two at once.
    if (owner_.saving().catalogSaveLifecycle().isRunning()) {
        if (!waitsForSave_) {
            QPointer<CatalogDocumentDiskChanges> weak(this);
            waitsForSave_ = owner_.saving().catalogSaveLifecycle().whenSaveFinishes([weak](bool) {
                if (weak) {
                    weak->waitsForSave_ = false;
                    weak->writePending();
                }
            });
        }
        if (waitsForSave_)
            return;
    }
    writePending();
}

void CatalogDocumentDiskChanges::writePending()
{
    if (pending_.empty() || pendingSessionID_ != session()->id()) {
        pending_ = {};
        return;
    }
    const CatalogDiskChange change = std::move(pending_);
    pending_ = {};
    const std::optional<QUrl> &url = session()->savedCatalogURL();
    if (!isPackageURL(url))
        return;
    if (rowsSessionID_ != session()->id()) {
        rows_.forget();
        rowsSessionID_ = session()->id();
    }
    try {
        rows_.write(change, session()->items(), RecentCatalogStore::resolvedURL(*url));
    } catch (const std::exception &error) {
        // The catalog stays marked unsaved, so a save still records the new places.
        const QString reason = QString::fromUtf8(error.what());
        appendIndexingLog(QStringLiteral("CATALOG-DISK-CHANGE failed reason=\"%1\"").arg(reason));
        AlertContent content;
        content.style = AlertStyle::warning;
        content.messageText = QStringLiteral("The Catalog Could Not Record the Change");
        content.informativeText =
            QStringLiteral("The files were changed on disk, but %1 could not be updated: %2\n\nSave the catalog to "
                           "keep their new places.")
                .arg(lastPathComponent(*url), reason);
        content.buttonTitles = {QStringLiteral("OK")};
        Alert::show(content, owner_.window(), [](int) {});
        return;
    }
    // The window's own write is no outside change to offer a reload for.
    owner_.opening().setLastKnownCatalogStamp(databaseStamp(url));
}

} // namespace pondlark
