// The state the window's edit commands are enabled by: the running tasks, the clipboard flag, the
// selected original and the selected smart set.
#include "editing/CatalogEditController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "browser/drag/ItemPasteboardFormats.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CommunityForensicsEstimate.h"
#include "editing/FolderFileCommands.h"
#include "editing/ItemClipboardCommands.h"
#include "editing/ItemDeleteCommands.h"
#include "editing/MetadataExtraction.h"
#include "editing/OriginalFileCommands.h"
#include "items/BrowserItem.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace pondlark {

namespace {

// Keeps the state that enables the window's edit commands and passes the commands on to the code
// that does the work. Clipboard content arrives in two hops: one flag shared by the process reads
// the mime data, then each controller copies that flag into its own field. The copy and the two
// task handles are written through setters that emit objectWillChange before they store the new
// value. The paste and estimate checks combine those fields with the browser, session and status.
bool mimeDataHoldsItemIDs(const QMimeData *data)
{
    return !copiedItemIDs(data).empty();
}

} // namespace

CatalogEditController::CatalogEditController(CatalogBrowserModel &browser, WindowStatusModel &status,
                                             CatalogUndoCoordinator &undo,
                                             std::shared_ptr<CatalogDocumentSession> session)
    : browser(browser), status(status), undo(undo), session(std::move(session)),
      itemClipboard_(std::make_unique<ItemClipboardCommands>(status, [this] { Q_EMIT objectWillChange(); }))
{
    // Comes after the members are built because it may emit objectWillChange from this object at
    // once.
    followClipboard();
}

CatalogEditController::~CatalogEditController() = default;

void CatalogEditController::cancelImageCopy()
{
    itemClipboard_->cancelImageCopy();
}

void CatalogEditController::revealInFinder()
{
    OriginalFileCommands::revealSelected(*this);
}

void CatalogEditController::openSelectedOriginal()
{
    OriginalFileCommands::openSelected(*this);
}

void CatalogEditController::openWithHelperApplication()
{
    OriginalFileCommands::openSelectedWithApplication(*this);
}

void CatalogEditController::extractMetadata()
{
    MetadataExtraction::start(*this);
}

// One flag for the process, read when the clipboard changes (and once at first use), so that
// enabling Paste never waits on the clipboard's owner and a new window knows what an older one
// copied.
class ItemClipboardFlag : public QObject {
public:
    // Makes the flag on first use as a child of the application, which destroys it. The QPointer
    // then reads null instead of dangling. With no QGuiApplication running the result is null, so
    // callers must test it.
    static ItemClipboardFlag *shared()
    {
        static QPointer<ItemClipboardFlag> flag;
        if (!flag && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            flag = new ItemClipboardFlag(QCoreApplication::instance());
        return flag.data();
    }
    bool holdsItemIDs() const { return holds_; }

private:
    explicit ItemClipboardFlag(QObject *parent) : QObject(parent)
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        // Read once before connecting, since dataChanged reports only later changes and would miss
        // what was copied earlier.
        holds_ = mimeDataHoldsItemIDs(clipboard->mimeData());
        connect(clipboard, &QClipboard::dataChanged, this,
                [this, clipboard] { holds_ = mimeDataHoldsItemIDs(clipboard->mimeData()); });
    }
    bool holds_ = false;
};

void CatalogEditController::followClipboard()
{
    ItemClipboardFlag *flag = ItemClipboardFlag::shared();
    if (!flag)
        return;
    setClipboardHoldsItemIDs(flag->holdsItemIDs());
    // After the flag's own update of the same change, which was connected first.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [this, flag] { setClipboardHoldsItemIDs(flag->holdsItemIDs()); });
}

void CatalogEditController::setClipboardHoldsItemIDs(bool holds)
{
    // Copying other items while items are already on the clipboard goes from true to true, and
    // that sends no signal.
    if (clipboardHoldsItemIDs_ == holds)
        return;
    // Emitted before the write, so a directly connected slot that reads the state here still sees
    // the old value.
    Q_EMIT objectWillChange();
    clipboardHoldsItemIDs_ = holds;
}

// Swaps only the controller's handle. Replacing or clearing it asks no running task to stop;
// stopAutoRotate does that before it calls this.
void CatalogEditController::setAutoRotateTask(std::shared_ptr<std::stop_source> task)
{
    Q_EMIT objectWillChange();
    autoRotateTask_ = std::move(task);
}

void CatalogEditController::setCommunityForensicsTask(std::shared_ptr<std::stop_source> task)
{
    Q_EMIT objectWillChange();
    communityForensicsTask_ = std::move(task);
}

void CatalogEditController::deleteSelectedItems(const QList<Uuid> &itemIDs, int mode)
{
    ItemDeleteCommands::deleteSelectedItems(*this, itemIDs, mode);
}

void CatalogEditController::pasteItemsIntoFolder()
{
    // The IDs are fetched at the moment of pasting; clipboardHoldsItemIDs_ records only whether
    // there were any.
    FolderFileCommands::pasteItemsIntoFolder(*this, FolderFileCommands::clipboardItemIDs());
}

bool CatalogEditController::canPasteItemsIntoFolder() const
{
    return browser.filters().activeSidebarFacet().kind == SidebarFacet::Kind::folder && !status.isWorking() &&
           clipboardHoldsItemIDs_;
}

bool CatalogEditController::hasAvailableSelectedOriginal() const
{
    if (!browser.selection().selectedItemID())
        return false;
    const std::optional<BrowserItem> item = browser.selection().resolveSelectedItem();
    return item && item->fileURL && item->originalStatus == BrowserItemOriginalStatus::available;
}

void CatalogEditController::runCommunityForensicsEstimate()
{
    estimateAIOriginExperimental(*this);
}

void CatalogEditController::cancelCommunityForensicsEstimate()
{
    // The stop is requested before the handle is dropped, because afterwards this controller could
    // no longer reach the task. request_stop only signals and does not wait for the task to end.
    if (communityForensicsTask_) {
        communityForensicsTask_->request_stop();
        setCommunityForensicsTask(nullptr);
    }
    status.setIsWorking(false);
    status.setStatusText(QStringLiteral("Community Forensics estimate cancelled."));
}

// A handle left in communityForensicsTask_ keeps this false even when the status no longer says
// working, so the handle has to be cleared when an estimate ends.
bool CatalogEditController::canEstimateAIOrigin() const
{
    return isCommunityForensicsModelAvailable() && session && !session->items().empty() && !status.isWorking() &&
           !communityForensicsTask_;
}

void CatalogEditController::stopAutoRotate()
{
    if (autoRotateTask_) {
        autoRotateTask_->request_stop();
        setAutoRotateTask(nullptr);
    }
}

// Returns a copy of the set, so later changes to the session's list do not reach the caller's
// value.
std::optional<CatalogSmartSet> CatalogEditController::selectedSmartSet() const
{
    const SidebarFacet &facet = browser.filters().activeSidebarFacet();
    if (facet.kind != SidebarFacet::Kind::smartCatalogSet || !session)
        return std::nullopt;
    // The payload is a variant; when it holds something other than an ID, get_if gives null and
    // there is no selected set.
    const Uuid *id = std::get_if<Uuid>(&facet.payload);
    if (!id)
        return std::nullopt;
    for (const CatalogSmartSet &set : session->smartSets()) {
        if (set.id == *id)
            return set;
    }
    // Reached when the sidebar names an ID that the session's list does not contain.
    return std::nullopt;
}

} // namespace pondlark
