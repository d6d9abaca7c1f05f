// The glue between the content region and the grid controller.
#include "grid/MediaGridView.h"

#include "grid/MediaGridItemMenu.h"

namespace pondlark {

// The menu provider is installed once, here, before the first update() has supplied callbacks;
// what the menu can do depends on the actions that update() later hands to the controller.
MediaGridView::MediaGridView(QObject *parent) : QObject(parent), controller_(std::make_unique<MediaGridController>())
{
    // A right click on a tile shows the item menu, acting through the latest callbacks.
    controller_->setContextMenuProvider(mediaGridItemMenuProvider(availabilityHelperEntries()));
}

MediaGridView::~MediaGridView()
{
    // Runs while controller_ is still alive, since members are destroyed after this body. When
    // dismantle() came first, this is a second stop() on the same controller.
    controller_->stop();
}

QWidget *MediaGridView::widget() const
{
    return controller_->scrollView();
}

void MediaGridView::dismantle()
{
    controller_->stop();
}

// Fills one slot of the actions meant for the controller. Args is deduced from both the slot and
// the member, so the two must have the same signature. Whether the slot is empty is decided now,
// but which callback it runs is looked up at each call.
template <class... Args>
void MediaGridView::forward(std::function<void(Args...)> &target,
                            std::function<void(Args...)> MediaGridActions::*member, QPointer<MediaGridView> view)
{
    // A command the window does not offer stays empty, so that the menus disable it.
    if (!view || !view->latest_ || !((*view->latest_).*member)) {
        target = nullptr;
        return;
    }
    // Captures the member pointer and the guarded view, not the callback. If update A offers
    // openPreview and update B replaces it, a forwarder kept from A runs B's callback.
    target = [view, member](Args... args) {
        if (!view || !view->latest_)
            return;
        // The copy guards against the callback replacing the actions while it runs.
        const std::function<void(Args...)> callback = (*view->latest_).*member;
        // A later update may have withdrawn the command after this forwarder was made; the call
        // then does nothing, where invoking an empty std::function would throw.
        if (callback)
            callback(std::forward<Args>(args)...);
    };
}

void MediaGridView::update(MediaGridState state, MediaGridActions actions)
{
    // Must come before the forward() calls, which read latest_ to decide which slots stay empty.
    // In the other order the first update would leave every slot empty, and later ones would
    // follow the previous update's offer.
    latest_ = std::move(actions);
    const QPointer<MediaGridView> view(this);
    // Each callback needs its own forward() line below; one left out reaches the controller as
    // default constructed, even when the window offers it.
    MediaGridActions forwarding;
    forward(forwarding.setSelection, &MediaGridActions::setSelection, view);
    forward(forwarding.scrollRequestHandled, &MediaGridActions::scrollRequestHandled, view);
    forward(forwarding.setVisibleAnchor, &MediaGridActions::setVisibleAnchor, view);
    forward(forwarding.openPreview, &MediaGridActions::openPreview, view);
    forward(forwarding.openItems, &MediaGridActions::openItems, view);
    forward(forwarding.revealItemsInFinder, &MediaGridActions::revealItemsInFinder, view);
    forward(forwarding.exportMedia, &MediaGridActions::exportMedia, view);
    forward(forwarding.copyPathnames, &MediaGridActions::copyPathnames, view);
    forward(forwarding.copyImages, &MediaGridActions::copyImages, view);
    forward(forwarding.findSimilarImages, &MediaGridActions::findSimilarImages, view);
    forward(forwarding.addItemsToCatalogSet, &MediaGridActions::addItemsToCatalogSet, view);
    forward(forwarding.removeItemsFromCatalogSet, &MediaGridActions::removeItemsFromCatalogSet, view);
    forward(forwarding.addItemsToSlideshow, &MediaGridActions::addItemsToSlideshow, view);
    forward(forwarding.removeItemsFromSlideshow, &MediaGridActions::removeItemsFromSlideshow, view);
    forward(forwarding.removeItemsFromCurrentView, &MediaGridActions::removeItemsFromCurrentView, view);
    forward(forwarding.removeItemsFromCatalog, &MediaGridActions::removeItemsFromCatalog, view);
    forward(forwarding.moveItemsToTrash, &MediaGridActions::moveItemsToTrash, view);
    forward(forwarding.openItemsWithHelperApp, &MediaGridActions::openItemsWithHelperApp, view);
    forward(forwarding.openItemsWithOtherApplication, &MediaGridActions::openItemsWithOtherApplication, view);
    forward(forwarding.setShowsFileNames, &MediaGridActions::setShowsFileNames, view);
    forward(forwarding.setVisibleMetadataFields, &MediaGridActions::setVisibleMetadataFields, view);
    forward(forwarding.rotateSelectedLeft, &MediaGridActions::rotateSelectedLeft, view);
    forward(forwarding.rotateSelectedRight, &MediaGridActions::rotateSelectedRight, view);
    forward(forwarding.flipSelectedHorizontal, &MediaGridActions::flipSelectedHorizontal, view);
    forward(forwarding.flipSelectedVertical, &MediaGridActions::flipSelectedVertical, view);
    // The controller gets only the forwarders; the window's own callbacks stay in latest_.
    controller_->update(std::move(state), std::move(forwarding));
}

} // namespace pondlark
