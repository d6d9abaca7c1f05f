// A window's presentation commands over a small catalog, with the alerts recorded and answered
// by the test, and presentations added straight into the session.
#pragma once

#include "app/editing/EditFixture.h"
#include "slideshow/SlideshowLibraryController.h"
#include "support/RecordingAlertPresenter.h"

#include <optional>
#include <vector>

namespace pondlark::testing {

// Builds presentations out of the fixture's catalog items, puts them into the session by replacing
// its whole list, and reads them back by identifier. The library controller supplies the position
// of a presentation and the session supplies the record at that position, so both have to describe
// the same list. A presentation has to be stored before its entries or items can be asked for.
class PresentationWindow : public EditFixture {
public:
    explicit PresentationWindow(int itemCount = 5, bool withUndoManager = true)
        : EditFixture(itemCount, withUndoManager)
    {
    }

    SlideshowLibraryController &library() { return controllers.slideshow(); }
    const std::vector<SavedSlideshow> &stored() { return session().savedSlideshows(); }
    const SavedSlideshow &storedOf(const Uuid &id)
    {
        // The index is used without a check, so the identifier must belong to a stored
        // presentation. The reference points into the session's list; copy what is needed before
        // changing that list.
        return stored()[*library().findSavedSlideshowIndex(id)];
    }

    // A presentation of the items at those positions; a removed item is named by a fresh id.
    SavedSlideshow add(const QString &title, const std::vector<std::optional<std::size_t>> &positions,
                       SavedSlideshowLayout layout = SavedSlideshowLayout::linear)
    {
        SavedSlideshow slideshow;
        slideshow.id = Uuid::random();
        slideshow.title = title;
        slideshow.layout = layout;
        std::int64_t column = 0;
        for (const std::optional<std::size_t> &position : positions) {
            SavedSlideshowItem entry{Uuid::random(), position ? item(*position).id : Uuid::random(),
                                     QStringLiteral("caption"), std::nullopt, std::nullopt};
            if (layout == SavedSlideshowLayout::matrix) {
                // Matrix entries share row 0 and take columns from 0 upwards: three positions give
                // the cells (0,0), (0,1) and (0,2). Linear entries keep both halves empty.
                entry.row = 0;
                entry.column = column++;
            }
            slideshow.items.push_back(entry);
        }
        std::vector<SavedSlideshow> slideshows = stored();
        slideshows.push_back(slideshow);
        session().setSavedSlideshows(std::move(slideshows));
        // This is the record as built here, not one read back from the session.
        return slideshow;
    }

    std::vector<Uuid> entryIDs(const Uuid &id)
    {
        std::vector<Uuid> ids;
        for (const SavedSlideshowItem &entry : storedOf(id).items)
            ids.push_back(entry.id);
        return ids;
    }
    std::vector<Uuid> itemIDs(const Uuid &id)
    {
        std::vector<Uuid> ids;
        for (const SavedSlideshowItem &entry : storedOf(id).items)
            ids.push_back(entry.itemID);
        return ids;
    }

    RecordingAlerts alerts;
};

} // namespace pondlark::testing
