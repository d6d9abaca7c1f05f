// Starting playback: a run of the displayed items or a saved presentation, the slides with the
// originals that can be read, and the callbacks through which playback reports back.
#include "slideshow/SlideshowLibraryController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "database/ParallelFor.h"
#include "items/FolderPaths.h"
#include "originals/OriginalFolderPathReset.h"

#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace pondlark {

namespace {

// Each slide pointed at its original as it exists now; the flags say which ones exist. A large
// run checks thousands of files, so the checks share the machine's cores.
std::vector<char> locateOriginals(std::vector<BrowserItem> &slides)
{
    std::vector<char> readable(slides.size(), 0);
    const auto check = [&](std::size_t index) {
        BrowserItem &slide = slides[index];
        if (!slide.fileURL || slide.originalStatus != BrowserItemOriginalStatus::available)
            return;
        const QUrl recorded = *slide.fileURL;
        const std::optional<QUrl> found = OriginalFolderPathReset::existingFileURL(recorded);
        if (!found)
            return;
        readable[index] = 1;
        if (found->toLocalFile() != standardizedPath(recorded))
            slide.fileURL = *found;
    };
    parallelFor(slides.size(), unsigned(std::max(1, QThread::idealThreadCount())), check);
    return readable;
}

} // namespace

QString SlideshowLibraryController::runPresentationTitle() const
{
    if (session && session->savedCatalogURL())
        return QFileInfo(session->savedCatalogURL()->path()).completeBaseName();
    if (session && !session->items().empty() && session->items().front().source.isIViewCatalog())
        return QFileInfo(session->items().front().source.name).completeBaseName();
    return QStringLiteral("Pondlark");
}

SlideshowPresentation SlideshowLibraryController::presentationCallbacks()
{
    SlideshowPresentation presentation;
    presentation.browser = &browser;
    QPointer<SlideshowLibraryController> weak(this);
    presentation.onEnd = [weak](std::optional<QString> message) {
        if (weak)
            weak->status.setStatusText(message.value_or(QStringLiteral("Presentation ended")));
    };
    // The show may outlive this window's controller; then its changes have nowhere to go.
    presentation.onAnnotate = [weak](const Uuid &itemID, const SlideshowAnnotationAction &action) {
        if (weak)
            weak->annotateItemHandler(itemID, action);
    };
    presentation.onOrientationChange = [weak](const Uuid &itemID, int degrees, bool horizontal, bool vertical) {
        if (weak)
            weak->updateItemOrientationHandler(itemID, degrees, horizontal, vertical);
    };
    if (openOriginalHandler) {
        presentation.onOpenOriginal = [weak](const Uuid &itemID) {
            if (weak && weak->openOriginalHandler)
                weak->openOriginalHandler(itemID);
        };
    }
    if (revealOriginalHandler) {
        presentation.onRevealOriginal = [weak](const Uuid &itemID) {
            if (weak && weak->revealOriginalHandler)
                weak->revealOriginalHandler(itemID);
        };
    }
    return presentation;
}

void SlideshowLibraryController::runPresentation()
{
    // A presentation that went away leaves the run to the displayed items, as the browser shows them.
    if (const std::optional<Uuid> open = browser.filters().activeSavedSlideshowID()) {
        if (findSavedSlideshowIndex(*open)) {
            playSavedPresentation(*open);
            return;
        }
        browser.filters().setActiveSavedSlideshowID(std::nullopt);
    }
    browser.scheduleSmartEvaluationIfNeeded();
    std::vector<BrowserItem> slides = browser.displayed().displayedSnapshot().items;
    if (slides.empty()) {
        status.setStatusText(QStringLiteral("Add images or open an iView catalog before running a presentation"));
        return;
    }
    const std::optional<Uuid> &selected = browser.selection().selectedItemID();
    const auto at = selected ? std::ranges::find(slides, *selected, &BrowserItem::id) : slides.end();
    slideshowIndex = at == slides.end() ? 0 : std::int64_t(at - slides.begin());

    SlideshowPresentation presentation = presentationCallbacks();
    const std::vector<char> readable = locateOriginals(slides);
    for (std::size_t index = 0; index < slides.size(); ++index) {
        if (readable[index])
            presentation.readableSlideIDs.insert(slides[index].id);
    }
    presentation.slides = std::move(slides);
    presentation.startIndex = slideshowIndex;
    presentation.title = runPresentationTitle();
    presentation.settings = session->slideshowSettings().normalized();
    presentation.kind = PresenterSlideKind::catalogItems;
    presentation.onSettingsChange = [weak = QPointer(this)](const SlideshowSettings &settings) {
        if (weak)
            weak->saveRunSettings(settings);
    };
    slideshowPresenter.present(std::move(presentation));
}

void SlideshowLibraryController::playSavedPresentation(const Uuid &id)
{
    const std::optional<std::size_t> index = findSavedSlideshowIndex(id);
    if (!index) {
        status.setStatusText(QStringLiteral("Presentation no longer exists"));
        return;
    }
    const SavedSlideshow slideshow = normalizeSavedSlideshow(session->savedSlideshows()[*index]);
    const BrowserPresentationSelection::PresentationRows rows =
        browser.presentationSelection().presentationBrowserItems(slideshow);
    if (rows.rows.empty()) {
        status.setStatusText(QStringLiteral("Presentation ") + slideshow.qualifiedTitle() +
                             QStringLiteral(" has no available items"));
        return;
    }
    std::int64_t start = 0;
    const std::optional<Uuid> &entryID = browser.presentationSelection().selectedPresentationEntryID();
    const std::optional<Uuid> &itemID = browser.selection().selectedItemID();
    const auto entryAt = entryID ? std::ranges::find(rows.rows, *entryID, &PresentationBrowserItem::id) : rows.rows.end();
    if (entryAt != rows.rows.end()) {
        start = std::int64_t(entryAt - rows.rows.begin());
    } else if (itemID) {
        const auto itemAt = std::ranges::find_if(
            rows.rows, [&](const PresentationBrowserItem &row) { return row.slideshowItem.itemID == *itemID; });
        start = itemAt == rows.rows.end() ? 0 : std::int64_t(itemAt - rows.rows.begin());
    }

    std::vector<BrowserItem> slides;
    slides.reserve(rows.rows.size());
    for (const PresentationBrowserItem &row : rows.rows)
        slides.push_back(row.item);
    const std::vector<char> readable = locateOriginals(slides);
    SlideshowPresentation presentation = presentationCallbacks();
    for (std::size_t position = 0; position < slides.size(); ++position) {
        BrowserItem &slide = slides[position];
        // Two entries of one item are two slides: the entry names the slide, the item stays known.
        slide.representedCatalogItemID =
            slide.representedCatalogItemID ? std::optional<Uuid>(*slide.representedCatalogItemID) : slide.id;
        slide.id = rows.rows[position].id();
        if (readable[position])
            presentation.readableSlideIDs.insert(slide.id);
    }
    presentation.slides = std::move(slides);
    presentation.startIndex = start;
    presentation.title = slideshow.title;
    presentation.settings = slideshow.settings.normalized();
    presentation.matrixCells = BrowserPresentationSelection::presentationMatrixCells(slideshow, rows.rows);
    presentation.kind = PresenterSlideKind::presentationEntries;
    presentation.onSettingsChange = [weak = QPointer(this), id](const SlideshowSettings &settings) {
        if (weak)
            weak->updateSavedPresentationSettings(settings, id);
    };
    slideshowPresenter.present(std::move(presentation));
    QString text = QStringLiteral("Playing presentation ") + slideshow.qualifiedTitle();
    if (rows.missingCount > 0)
        text += QStringLiteral("; skipped ") + countedText(rows.missingCount, QStringLiteral("missing reference"));
    status.setStatusText(text);
}

void SlideshowLibraryController::saveRunSettings(const SlideshowSettings &settings)
{
    setPlaybackSettings(settings.normalized());
}

void SlideshowLibraryController::setPlaybackSettings(const SlideshowSettings &settings)
{
    session->setSlideshowSettings(settings);
    notePresentationsChanged();
}

void SlideshowLibraryController::updateSavedPresentationSettings(const SlideshowSettings &settings, const Uuid &id)
{
    const std::optional<std::size_t> index = findSavedSlideshowIndex(id);
    if (!index)
        return;
    changeStoredPresentation(*index, [&](SavedSlideshow &stored) { stored.settings = settings.normalized(); });
    notePresentationsChanged();
}

} // namespace pondlark
