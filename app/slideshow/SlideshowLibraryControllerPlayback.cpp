// Starting playback: a run of the displayed items or a saved presentation, the slides with the
// originals that can be read, and the callbacks through which playback reports back.
#include "slideshow/SlideshowLibraryController.h"

#include "browser/BrowserItemsAppend.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "database/ParallelFor.h"
#include "items/FolderPaths.h"
#include "originals/OriginalLocations.h"

#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>
#include <utility>

namespace pondlark {

namespace {

// The given items as slides, each pointed at its original as it exists now, and beside each slide
// whether that original can be read.
struct SlidesWithOriginals {
    SlideshowItems slides;
    std::vector<char> readable;
};

// The controller's speed switches for making slides.
struct SlidePreparation {
    bool copiesInParallel = true;
    bool checksFromPathParts = true;
};

// Per slice of slides, those whose original was found at another path, and that path.
using OriginalMoves = std::vector<std::vector<std::pair<std::size_t, QString>>>;

// A large run checks thousands of files, so the checks share the machine's cores, in slices that
// a worker takes when it is free, so that one core slowed by other work holds back only its own
// slice. Each worker marks its own slides' flags, so nothing is gathered on this thread
// afterwards. The paths are read from the items without making their URLs, and a URL is made
// only later, for a slide whose original moved.
template <class Item>
OriginalMoves checkOriginals(std::size_t count, const Item &itemAt, unsigned workers, bool fromPathParts,
                             std::vector<char> &readable)
{
    readable.assign(count, 0);
    constexpr std::size_t slice = 1'000;
    std::size_t next = 0;
    return parallelTransform(
        workers,
        [&]() -> std::optional<std::size_t> {
            if (next >= count)
                return std::nullopt;
            return std::exchange(next, std::min(count, next + slice));
        },
        [&](std::size_t begin) {
            std::vector<std::pair<std::size_t, QString>> moved;
            OriginalLocations::PlainPathTest plain;
            for (std::size_t index = begin; index < std::min(count, begin + slice); ++index) {
                const BrowserItem &item = itemAt(index);
                if (!item.fileURL || item.originalStatus != BrowserItemOriginalStatus::available ||
                    !item.fileURL->isLocalFile())
                    continue;
                // Most originals are where they were recorded, at a path with nothing to
                // standardize: one stat of its bytes tells, without the path made as a text.
                if (fromPathParts) {
                    const std::optional<LocalPathParts> parts = item.fileURL.localPathParts();
                    if (parts && plain.existsAsGiven(parts->folder, parts->name)) {
                        readable[index] = 1;
                        continue;
                    }
                }
                const QString recorded = item.fileURL->toLocalFile();
                std::optional<QString> found = OriginalLocations::existingFilePath(recorded);
                if (!found)
                    continue;
                readable[index] = 1;
                // The path found is standardized: equal to the recorded one, that was standardized too.
                if (*found != recorded && *found != standardizedPath(recorded))
                    moved.emplace_back(index, std::move(*found));
            }
            return moved;
        });
}

void pointAtMovedOriginals(SlideshowItems &slides, const OriginalMoves &moves)
{
    for (const auto &moved : moves) {
        for (const auto &[index, path] : moved)
            slides[index].fileURL = OptionalFileURL::fromLocalFile(path);
    }
}

unsigned checkWorkers()
{
    return unsigned(std::max(1, QThread::idealThreadCount()));
}

// Copies of the given items as slides. The checks read the given items, so the slides are made
// beside them on a pool thread: in parallel (a speed switch) that thread makes only the empty
// slides, which cost as much as a slice of checks, and the copies are made on the workers
// afterwards; else it copies every item one at a time. adjust(slide, index) finishes a copy where
// it is made.
template <class Item, class Adjust>
SlidesWithOriginals slidesWithOriginals(std::size_t count, const Item &itemAt, const Adjust &adjust,
                                        const SlidePreparation &preparation)
{
    const bool inParallel = preparation.copiesInParallel;
    SlidesWithOriginals made;
    std::vector<BrowserItem> slides;
    const unsigned workers = checkWorkers();
    QFuture<void> making = QtConcurrent::run([&] {
        slides.reserve(count);
        if (inParallel) {
            populateBrowserItemStorage(slides, count);
            slides.resize(count);
            return;
        }
        for (std::size_t index = 0; index < count; ++index) {
            slides.push_back(itemAt(index));
            adjust(slides.back(), index);
        }
    });
    // The task reads the caller's items and fills the slides: it ends before either goes, however
    // this ends.
    const auto waitForSlides = qScopeGuard([&] { making.waitForFinished(); });
    const OriginalMoves moves = checkOriginals(count, itemAt, workers, preparation.checksFromPathParts, made.readable);
    making.waitForFinished();
    if (inParallel) {
        parallelFor(count, workers, [&](std::size_t index) {
            slides[index] = itemAt(index);
            adjust(slides[index], index);
        });
    }
    made.slides = std::move(slides);
    pointAtMovedOriginals(made.slides, moves);
    return made;
}

// The slides of items kept unchanged elsewhere, shared with them rather than copied: only a slide
// whose original moved makes the slides a copy of their own.
SlidesWithOriginals sharedSlidesWithOriginals(std::shared_ptr<const std::vector<BrowserItem>> items,
                                              const SlidePreparation &preparation)
{
    SlidesWithOriginals made;
    const OriginalMoves moves = checkOriginals(
        items->size(), [&](std::size_t index) -> const BrowserItem & { return (*items)[index]; }, checkWorkers(),
        preparation.checksFromPathParts, made.readable);
    made.slides = SlideshowItems(std::move(items));
    pointAtMovedOriginals(made.slides, moves);
    return made;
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
    // Kept by the slides, so that a show shares the displayed items instead of copying them.
    const std::shared_ptr<const BrowserDisplayedItemsSnapshot> snapshot = browser.displayed().sharedDisplayedSnapshot();
    const std::vector<BrowserItem> &shown = snapshot->items;
    if (shown.empty()) {
        status.setStatusText(QStringLiteral("Add images or open an iView catalog before running a presentation"));
        return;
    }
    const std::optional<Uuid> &selected = browser.selection().selectedItemID();
    const auto at = selected ? std::ranges::find(shown, *selected, &BrowserItem::id) : shown.end();
    slideshowIndex = at == shown.end() ? 0 : std::int64_t(at - shown.begin());

    SlideshowPresentation presentation = presentationCallbacks();
    const SlidePreparation preparation{prepareSlidesInParallel, checkOriginalsFromPathParts};
    SlidesWithOriginals made =
        shareRunSlides
            ? sharedSlidesWithOriginals(std::shared_ptr<const std::vector<BrowserItem>>(snapshot, &shown), preparation)
            : slidesWithOriginals(
                  shown.size(), [&](std::size_t index) -> const BrowserItem & { return shown[index]; },
                  [](BrowserItem &, std::size_t) {}, preparation);
    presentation.readableSlides = std::move(made.readable);
    presentation.slides = std::move(made.slides);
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

    // Two entries of one item are two slides: the entry names the slide, the item stays known.
    SlidesWithOriginals made = slidesWithOriginals(
        rows.rows.size(), [&](std::size_t index) -> const BrowserItem & { return rows.rows[index].item; },
        [&](BrowserItem &slide, std::size_t index) {
            if (!slide.representedCatalogItemID)
                slide.representedCatalogItemID = slide.id;
            slide.id = rows.rows[index].id();
        },
        SlidePreparation{prepareSlidesInParallel, checkOriginalsFromPathParts});
    SlideshowPresentation presentation = presentationCallbacks();
    presentation.readableSlides = std::move(made.readable);
    presentation.slides = std::move(made.slides);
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
