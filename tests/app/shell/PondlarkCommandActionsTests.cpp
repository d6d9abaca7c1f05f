// Command-actions records compare by their state alone: closures never count, every flag and
// value does.
#include "shell/PondlarkCommandActions.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// The identifier is random, so two calls with the same title still make different values.
SavedSlideshow slideshow(const char *title)
{
    SavedSlideshow made;
    made.id = Uuid::random();
    made.title = QString::fromLatin1(title);
    return made;
}

// One record has a save closure and the other an empty set of actions. Two std::function objects
// cannot be compared with each other, so equality has to rest on the state.
TEST(PondlarkCommandActions, RecordsDifferingOnlyInActionsAreEqual)
{
    PondlarkCommandActions first;
    auto actions = std::make_shared<PondlarkCommandActions::Actions>();
    actions->saveCatalog = [] {};
    first.actions = actions;
    PondlarkCommandActions second;
    second.actions = std::make_shared<PondlarkCommandActions::Actions>();
    EXPECT_EQ(first, second);
}

TEST(PondlarkCommandActions, EveryStateChangeIsAChange)
{
    const SavedSlideshow a = slideshow("A");
    const SavedSlideshow b = slideshow("B");
    // The base list is a then b, which lets the last change below reverse it.
    const PondlarkCommandActions base = [&] {
        PondlarkCommandActions record;
        record.state.savedSlideshows =
            SavedSlideshowList(std::make_shared<const std::vector<SavedSlideshow>>(std::vector{a, b}));
        return record;
    }();
    // Each entry alters one field of a fresh copy of the base, so a field left out of the
    // comparison fails under its own index.
    std::vector<std::function<void(PondlarkCommandActions::State &)>> changes{
        [](auto &state) { state.canSaveCatalog = true; },
        [](auto &state) { state.canZoomMediaImage = true; },
        [](auto &state) { state.canActualSizeMediaImage = true; },
        [](auto &state) { state.availablePresentationOrderMoves = {PresentationOrderMove::up}; },
        [](auto &state) { state.sidePanelsVisibility.inspector = false; },
        [](auto &state) { state.activeSavedSlideshowID = Uuid::random(); },
        [](auto &state) { state.presenterSessionStartedAt = QDateTime::currentDateTime(); },
        [&](auto &state) {
            // The same two presentations in the other order: the order is part of the value.
            state.savedSlideshows =
                SavedSlideshowList(std::make_shared<const std::vector<SavedSlideshow>>(std::vector{b, a}));
        },
    };
    for (std::size_t index = 0; index < changes.size(); ++index) {
        PondlarkCommandActions changed = base;
        changes[index](changed.state);
        EXPECT_FALSE(changed == base) << index;
    }
    // The same presentations in another list are the same value.
    PondlarkCommandActions copy = base;
    // A separately allocated vector with equal contents, so comparing the shared pointers alone
    // would not be enough to pass.
    copy.state.savedSlideshows =
        SavedSlideshowList(std::make_shared<const std::vector<SavedSlideshow>>(std::vector{a, b}));
    EXPECT_EQ(copy, base);
    // Moves compare as sets.
    EXPECT_EQ(PresentationOrderMoves({PresentationOrderMove::top, PresentationOrderMove::down}),
              PresentationOrderMoves({PresentationOrderMove::down, PresentationOrderMove::top}));
}

} // namespace
} // namespace pondlark
