// Save and Save As of the window's catalog: the refusals, the save panel, and the package and
// legacy JSON writes with their endings on the main thread.
#include "catalog/CatalogDocumentController.h"

#include "browser/CatalogBrowserModel.h"
#include "shell/WindowStatusModel.h"

#include <QFileDialog>
#include <QFileInfo>

namespace pondlark {

namespace {

// Carries a save from the command to its ending. Save and Save As first pass refusesSave, then
// reach saveTo, directly when the session has a saved location and otherwise through the save
// panel; saveTo picks the format by the extension. A package save copies the session's content,
// hands it to catalogSaveLifecycle_ and returns, and the ending lambda later takes the window out
// of its working state. Paths that end before a write starts tell the completion false themselves,
// so a caller that waits for the answer is not left hanging.
QString lastPathComponent(const QUrl &url)
{
    return QFileInfo(url.path()).fileName();
}

// Looks at the last suffix alone and ignores case: "Trip.JSON" and "Trip.plk.json" both count as
// JSON, "Trip.json.plk" does not.
bool hasJSONExtension(const QUrl &url)
{
    return QFileInfo(url.path()).suffix().toLower() == QStringLiteral("json");
}

// Returns as soon as the panel is shown; the answer arrives later through done, with none for a
// cancelled panel or an empty choice.
void presentStandardSavePanel(QWidget *window, const QString &proposedName,
                              std::function<void(std::optional<QUrl>)> done)
{
    auto *panel = new QFileDialog(window, QStringLiteral("Save"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    panel->setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
    panel->setNameFilters({QStringLiteral("Pondlark catalog (*.plk)"), QStringLiteral("Legacy JSON catalog (*.json)")});
    panel->setToolTip(QStringLiteral("Save the current Pondlark catalog view."));
    panel->selectFile(proposedName);
    // A window-modal dialog blocks its parent's window, so without a parent it would block
    // nothing; the whole application is blocked instead.
    panel->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // Shared with the slot so that done is called once at most, even if the panel reports its end
    // twice; a second call could start a second save.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, done, answered](int result) {
        if (std::exchange(*answered, true))
            return;
        const QStringList files = panel->selectedFiles();
        if (result != QDialog::Accepted || files.isEmpty() || files.front().isEmpty())
            done(std::nullopt);
        else
            done(QUrl::fromLocalFile(files.front()));
    });
    panel->open();
}

} // namespace

void CatalogDocumentController::refuseSave(const QString &text, const SaveCompletion &completion)
{
    status_.setStatusText(text);
    if (completion)
        completion(false);
}

// True means the save is refused and the completion has already been told false, so the caller
// must return without calling it again.
bool CatalogDocumentController::refusesSave(const SaveCompletion &completion)
{
    // Asked before isWorking because a running save sets that as well; the other way round, the
    // user would get the general message instead of the name of the catalog being saved.
    if (isSavingCatalog_) {
        const auto &saved = session()->savedCatalogURL();
        refuseSave(QStringLiteral("Already saving ") + (saved ? lastPathComponent(*saved) : catalogDisplayName()),
                   completion);
        return true;
    }
    if (status_.isWorking()) {
        refuseSave(QStringLiteral("Wait for the current operation to finish before saving"), completion);
        return true;
    }
    if (!session()->hasContent()) {
        refuseSave(QStringLiteral("Open or import media before saving"), completion);
        return true;
    }
    return false;
}

void CatalogDocumentController::saveCatalog(SaveCompletion completion)
{
    if (refusesSave(completion))
        return;
    // The completion is moved on only here, after refusesSave has had its chance to call it.
    saveAfterRefusals(std::move(completion));
}

void CatalogDocumentController::saveAfterRefusals(SaveCompletion completion)
{
    const auto &saved = session()->savedCatalogURL();
    if (!saved) {
        // Goes past saveCatalogAs, whose refusals have already been checked on this path.
        saveAsAfterRefusals(std::move(completion));
        return;
    }
    saveTo(*saved, std::move(completion));
}

void CatalogDocumentController::saveCatalogAs(SaveCompletion completion)
{
    if (refusesSave(completion))
        return;
    saveAsAfterRefusals(std::move(completion));
}

void CatalogDocumentController::saveAsAfterRefusals(SaveCompletion completion)
{
    const SavePanelPresenter present = savePanelPresenter_ ? savePanelPresenter_ : presentStandardSavePanel;
    // The panel may outlive the controller. The weak pointer turns a late answer into a plain
    // false for the completion instead of a call on a destroyed object.
    QPointer<CatalogDocumentController> weak(this);
    present(window_, defaultSaveAsName(), [weak, completion = std::move(completion)](std::optional<QUrl> url) {
        if (!url || url->isEmpty() || !weak) {
            if (completion)
                completion(false);
            return;
        }
        weak->saveTo(*url, completion);
    });
}

void CatalogDocumentController::saveTo(const QUrl &url, SaveCompletion completion)
{
    if (hasJSONExtension(url))
        saveLegacyJSONCatalog(url, std::move(completion));
    else
        saveCatalogPackage(url, false, false, std::move(completion));
}

// The first item alone decides the name. If it came from an iView catalog named "Trip.2019.ivc",
// completeBaseName drops just the last suffix and the proposal is "Trip.2019.plk"; without such a
// source it is "Pondlark Catalog.plk".
QString CatalogDocumentController::defaultSaveAsName() const
{
    QString base = QStringLiteral("Pondlark Catalog");
    const auto &items = session()->items();
    if (!items.empty() && items.front().source.isIViewCatalog() && !items.front().source.name.isEmpty())
        base = QFileInfo(items.front().source.name).completeBaseName();
    return base + QStringLiteral(".plk");
}

void CatalogDocumentController::saveLegacyJSONCatalog(const QUrl &url, SaveCompletion completion)
{
    Q_UNUSED(url);
    refuseSave(QStringLiteral("Legacy JSON catalogs cannot be saved yet"), completion);
}

void CatalogDocumentController::saveCatalogPackage(const QUrl &url, bool generateMissingThumbnails,
                                                   bool rebuildPresentationAssets, SaveCompletion completion)
{
    CatalogDocumentSession &current = *session();
    PondlarkCatalogDocument content;
    // Must come before the items are copied, or metadata still waiting in the overlay would be
    // absent from the saved package.
    current.applyMetadataOverlay();
    // The content is a copy taken now, so edits made while the save runs do not reach into it.
    content.items = current.items();
    content.smartSets = current.smartSets();
    content.catalogSetPaths = current.catalogSetLibrary();
    content.catalogFolderPaths = current.catalogFolderLibrary();
    content.slideshowSettings = current.slideshowSettings();
    content.savedSlideshows = current.savedSlideshows();
    content.originalFolderAccessGrants = current.originalFolderAccessGrants();
    PondlarkCatalogStore::PackageSaveOptions options;
    options.generateMissingThumbnails = generateMissingThumbnails;
    options.forceRebuildPresentationAssets = rebuildPresentationAssets;
    const std::int64_t changeRevision = current.changeRevision();
    QPointer<CatalogDocumentController> weak(this);
    // The session's id is passed as it is now, along with a way to ask for the current one later;
    // that second answer is a default Uuid once the controller is gone.
    const auto ticket = startCatalogPackageSave(
        catalogSaveLifecycle_, this, current.id(), std::move(content), url, std::move(options),
        [weak] { return weak ? weak->session()->id() : Uuid(); },
        [weak, url, changeRevision](CatalogSaveOutcome &outcome) {
            if (!weak)
                return false;
            CatalogDocumentController &self = *weak;
            // The working state is dropped before the outcome is looked at, so a failed save frees
            // the window for the next command just as a finished one does.
            self.isSavingCatalog_ = false;
            self.status_.setIsWorking(false);
            self.status_.setWorkProgressText(std::nullopt);
            // A failure leaves the saved location and the unsaved mark as they were.
            if (!outcome.summary) {
                self.status_.setStatusText(QStringLiteral("Could not save ") + lastPathComponent(url) +
                                           QStringLiteral(": ") + outcome.errorDescription.value_or(QString()));
                return false;
            }
            CatalogDocumentSession &saved = *self.session();
            saved.setSavedCatalogURL(url);
            saved.setHasUnsavedChanges(saved.changeRevision() != changeRevision);
            self.status_.setStatusText(QStringLiteral("Saved to ") + url.toLocalFile());
            return !saved.hasUnsavedChanges();
        },
        completion);
    // Without a ticket no save began: the window's state has not been touched yet, and the
    // completion is answered here.
    if (!ticket) {
        if (completion)
            completion(false);
        return;
    }
    // From here on refusesSave turns further saves away until the ending lambda or stopSaving
    // clears the flags. The generation counts saves that really started.
    ++catalogSaveGeneration_;
    isSavingCatalog_ = true;
    status_.setWorkActivityName(QStringLiteral("the save"));
    status_.setIsWorking(true);
    status_.setWorkProgressText(QString());
    status_.setStatusText(QStringLiteral("Saving ") + lastPathComponent(url) + QStringLiteral("..."));
}

void CatalogDocumentController::stopSaving()
{
    // With nothing to stop, the status line keeps whatever it says.
    if (!catalogSaveLifecycle_.isRunning() && !isSavingCatalog_)
        return;
    isSavingCatalog_ = false;
    status_.setIsWorking(false);
    status_.setWorkProgressText(std::nullopt);
    status_.setStatusText(QStringLiteral("Stopped saving in this window"));
    catalogSaveLifecycle_.stop();
}

} // namespace pondlark
