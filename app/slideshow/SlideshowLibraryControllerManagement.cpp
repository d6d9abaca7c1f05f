// The commands that manage whole presentations: duplicate, rename, set the group path and remove.
// None registers an undo step; the prompts answer later, so every write looks its presentation
// up again first.
#include "slideshow/SlideshowLibraryController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"

#include <QSet>

namespace pondlark {

namespace {

// Lives in the unnamed namespace, so it is visible to this file alone; deletePresentation shows it
// when the presentation went away before the removal ran.
const QString goneText = QStringLiteral("Presentation no longer exists");

} // namespace

// Builds a title that no presentation in the source's own group uses, ignoring case. With "Birds
// Copy" taken, a duplicate of "Birds" becomes "Birds Copy 2"; the same title in another group does
// not count.
QString SlideshowLibraryController::duplicateTitle(const SavedSlideshow &source) const
{
    // Both sides of the comparison below are normalized, so two spellings with one normal form
    // count as one group. Presentations without a path compare equal too and share one set of
    // titles.
    const std::optional<QString> group = SavedSlideshow::normalizedGroupPath(source.groupPath);
    QSet<QString> taken;
    for (const SavedSlideshow &slideshow : session->savedSlideshows()) {
        if (SavedSlideshow::normalizedGroupPath(slideshow.groupPath) == group)
            taken.insert(slideshow.title.toLower());
    }
    const QString base = source.title + QStringLiteral(" Copy");
    if (!taken.contains(base.toLower()))
        return base;
    // The unnumbered title counts as the first, so numbers start at 2. The loop needs no upper
    // limit: the taken titles are finite, so a free number turns up.
    for (std::int64_t number = 2;; ++number) {
        const QString candidate = base + u' ' + QString::number(number);
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
}

// Appends a copy to the end of the list and opens it. The source is held by value, so growing the
// list cannot invalidate it while the status text is built.
void SlideshowLibraryController::duplicatePresentation(const Uuid &id)
{
    const std::optional<SavedSlideshow> source = foundPresentation(id);
    if (!source)
        return;
    // The title is chosen before the copy joins the list, so the copy never collides with itself.
    // One normalized value is both stored and opened.
    const SavedSlideshow copy = normalizeSavedSlideshow(source->duplicated(duplicateTitle(*source), catalogNow()));
    changeSavedSlideshows([&](std::vector<SavedSlideshow> &slideshows) { slideshows.push_back(copy); });
    openPresentation(copy);
    notePresentationsChanged();
    status.setStatusText(QStringLiteral("Duplicated presentation ") + source->qualifiedTitle() + QStringLiteral(" as ") +
                         copy.qualifiedTitle());
}

// Only asks the question here; the title changes in the callback, once an answer has come.
void SlideshowLibraryController::renamePresentation(const Uuid &id)
{
    const std::optional<SavedSlideshow> shown = foundPresentation(id);
    if (!shown)
        return;
    AlertContent content = promptContent(
        QStringLiteral("Rename Presentation"),
        QStringLiteral("Enter a new title for ") + shown->qualifiedTitle() + u'.', QStringLiteral("Rename"),
        AlertTextField{shown->title, QStringLiteral("Presentation"), 320});
    // The callback captures nothing from this call: it gets the controller and the presentation's
    // index at the time of the answer, as an index taken now could be stale by then.
    askAboutPresentation(id, std::move(content), true,
                         [](SlideshowLibraryController &self, std::size_t found, const QString &typed) {
                             const QString title = typed.trimmed();
                             // A title of nothing but spaces is refused after trimming, and the
                             // stored title stays as it was.
                             if (title.isEmpty()) {
                                 self.status.setStatusText(QStringLiteral("Enter a presentation title"));
                                 return;
                             }
                             self.changeStoredPresentation(found, [&](SavedSlideshow &stored) { stored.title = title; });
                             self.notePresentationsChanged();
                             self.status.setStatusText(QStringLiteral("Renamed presentation to ") + title);
                         });
}

// Works like renamePresentation, but an empty answer is a valid choice here. The field starts with
// the present path, or empty for a presentation without a group.
void SlideshowLibraryController::setPresentationGroupPath(const Uuid &id)
{
    const std::optional<SavedSlideshow> shown = foundPresentation(id);
    if (!shown)
        return;
    AlertContent content =
        promptContent(QStringLiteral("Set Presentation Group Path"),
                      QStringLiteral("Use slash paths such as AI/Birds. Leave empty for no group."),
                      QStringLiteral("Set"), AlertTextField{shown->groupPath.value_or(QString()), QStringLiteral("AI/Birds"), 320});
    askAboutPresentation(id, std::move(content), true,
                         [](SlideshowLibraryController &self, std::size_t found, const QString &typed) {
                             // No path in the result means no group; it is stored as such and also
                             // picks the status text below.
                             const std::optional<QString> path = SavedSlideshow::normalizedGroupPath(typed.trimmed());
                             const QString title = self.session->savedSlideshows()[found].title;
                             self.changeStoredPresentation(found, [&](SavedSlideshow &stored) { stored.groupPath = path; });
                             self.notePresentationsChanged();
                             self.status.setStatusText(
                                 path ? QStringLiteral("Moved presentation ") + title + QStringLiteral(" to ") + *path
                                      : QStringLiteral("Removed group path from presentation ") + title);
                         });
}

// Asks without a text field and leaves the work to deletePresentation. The callback keeps the id
// by value, because the caller's reference may be gone when the answer comes and an index could by
// then name another presentation.
void SlideshowLibraryController::removePresentation(const Uuid &id)
{
    const std::optional<SavedSlideshow> shown = foundPresentation(id);
    if (!shown)
        return;
    AlertContent content =
        promptContent(QStringLiteral("Remove Presentation?"),
                      QStringLiteral("Remove ") + shown->qualifiedTitle() +
                          QStringLiteral(" from the catalog. Catalog items and original files will not be deleted."),
                      QStringLiteral("Remove"), std::nullopt);
    askThen(std::move(content), false,
            [id](SlideshowLibraryController &self, const QString &) { self.deletePresentation(id); });
}

void SlideshowLibraryController::deletePresentation(const Uuid &id)
{
    const std::optional<std::size_t> index = findSavedSlideshowIndex(id);
    if (!index) {
        status.setStatusText(goneText);
        return;
    }
    // The name is copied before the erase, since afterwards the index names the next presentation
    // or lies past the end.
    const QString name = session->savedSlideshows()[*index].qualifiedTitle();
    changeSavedSlideshows([&](std::vector<SavedSlideshow> &slideshows) {
        slideshows.erase(slideshows.begin() + std::ptrdiff_t(*index));
    });
    // Only removing the open presentation touches the browser. The filter is cleared first, so
    // that the selection is updated for the items shown without it.
    if (browser.filters().activeSavedSlideshowID() == id) {
        browser.filters().setActiveSavedSlideshowID(std::nullopt);
        browser.selection().updateSelectionForFilters();
    }
    notePresentationsChanged();
    status.setStatusText(QStringLiteral("Removed presentation ") + name);
}

} // namespace pondlark
