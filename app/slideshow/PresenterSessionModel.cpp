/*
 * Carries slide changes from the show to the catalog window and selection changes back.
 * setCurrentSlide() publishes to the shared beacon and sets the browser's scroll target; an
 * announced browser change leads through a queued check to onJumpRequested. The constructor stamps
 * the start time on the browser, and end() takes the stamps back and makes later calls return
 * early.
 */
#include "slideshow/PresenterSessionModel.h"

#include "browser/CatalogBrowserModel.h"

namespace pondlark {

namespace {

// Seconds since the Unix epoch. The constructor and end() convert the same startedAt_ here, so the
// two results can be compared for equality.
CatalogTime catalogTime(const QDateTime &date)
{
    return static_cast<CatalogTime>(date.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

PresenterSessionModel::PresenterSessionModel(CatalogBrowserModel &browser, std::vector<Uuid> slideIDs,
                                             PresenterSlideKind kind, QDateTime startedAt,
                                             std::vector<Uuid> slideItemIDs)
    : browser_(browser), slideIDs_(std::move(slideIDs)), slideItemIDs_(std::move(slideItemIDs)), kind_(kind),
      startedAt_(std::move(startedAt))
{
    for (std::size_t index = 0; index < slideIDs_.size(); ++index) {
        slideIDSet_.insert(slideIDs_[index]);
        // try_emplace keeps the first index of a repeated id: with slides A, B, A the position of
        // A reads "1 / 3".
        slideIndexByID_.try_emplace(slideIDs_[index], index);
    }
    browser_.setPresenterSessionStartedAt(catalogTime(startedAt_));
    // Read before the connection is made, so what is already selected at the start does not ask
    // for a jump.
    lastSelection_ = readSelection();
    selectionConnection_ = connect(&browser_, &CatalogBrowserModel::objectWillChange, this,
                                   &PresenterSessionModel::scheduleSelectionCheck);
}

PresenterSessionModel::~PresenterSessionModel()
{
    // Drops the connection only; the start stamp, the beacon and the scroll target are cleared in
    // end().
    disconnect(selectionConnection_);
}

PresenterSessionModel::SelectionSnapshot PresenterSessionModel::readSelection() const
{
    if (kind_ == PresenterSlideKind::catalogItems)
        return {browser_.selection().selectedItemID(), browser_.selection().selectedItemIDs()};
    return {browser_.presentationSelection().selectedPresentationEntryID(),
            browser_.presentationSelection().selectedPresentationEntryIDs()};
}

void PresenterSessionModel::scheduleSelectionCheck()
{
    if (pendingSelectionCheck_ || isEnded_)
        return;
    pendingSelectionCheck_ = true;
    // With this as the context object, Qt discards the queued call if the model is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset before the check, so a change announced during the jump can queue another one.
            pendingSelectionCheck_ = false;
            followBrowserSelection();
        },
        Qt::QueuedConnection);
}

void PresenterSessionModel::followBrowserSelection()
{
    // The show may have ended between queuing and running.
    if (isEnded_)
        return;
    SelectionSnapshot selection = readSelection();
    if (selection == lastSelection_)
        return;
    // Stored before the tests below, so a selection they turn down is not looked at again. If A
    // stays selected while the show moves on to B, later browser changes do not pull it back to A.
    lastSelection_ = std::move(selection);
    const std::optional<Uuid> &single = lastSelection_.single;
    // A jump needs a single selected slide of this show that is not already on screen; two or more
    // selected ids count as editing.
    if (!single || lastSelection_.all.size() >= 2 || single == currentSlideID_ || !slideIDSet_.contains(*single))
        return;
    if (onJumpRequested)
        onJumpRequested(*single);
}

void PresenterSessionModel::setCurrentSlide(const std::optional<Uuid> &slideID)
{
    if (isEnded_)
        return;
    // The signal is sent on a change only, while the beacon and the scroll target are set again
    // even for the same slide.
    if (currentSlideID_ != slideID) {
        currentSlideID_ = slideID;
        Q_EMIT currentSlideIDChanged();
    }
    // The editors mark the entries of the item on the beacon, whichever entry of it is playing.
    PresenterCurrentSlideBeacon::shared().publish(shownItemID(slideID), id_);
    if (!slideID)
        return;
    // The window scrolls to the slide without selecting it.
    if (kind_ == PresenterSlideKind::catalogItems)
        browser_.selection().setScrollTargetItemID(*slideID);
    else
        browser_.presentationSelection().setPresentationScrollTargetEntryID(*slideID);
}

std::optional<Uuid> PresenterSessionModel::shownItemID(const std::optional<Uuid> &slideID) const
{
    if (!slideID)
        return std::nullopt;
    const auto found = slideIndexByID_.find(*slideID);
    if (found == slideIndexByID_.end() || found->second >= slideItemIDs_.size())
        return slideID;
    return slideItemIDs_[found->second];
}

void PresenterSessionModel::end()
{
    if (isEnded_)
        return;
    // Set first, so a listener of the signal below that calls back into end() or setCurrentSlide()
    // changes nothing.
    isEnded_ = true;
    disconnect(selectionConnection_);
    if (currentSlideID_) {
        currentSlideID_.reset();
        Q_EMIT currentSlideIDChanged();
    }
    PresenterCurrentSlideBeacon::shared().clear(id_);
    // A different start time on the browser belongs to another show and is left in place.
    if (browser_.presenterSessionStartedAt() == catalogTime(startedAt_))
        browser_.setPresenterSessionStartedAt(std::nullopt);
    if (kind_ == PresenterSlideKind::presentationEntries) {
        const std::optional<Uuid> &target = browser_.presentationSelection().presentationScrollTargetEntryID();
        // A scroll target outside this show's slides was set by something else and stays.
        if (target && slideIDSet_.contains(*target))
            browser_.presentationSelection().setPresentationScrollTargetEntryID(std::nullopt);
    }
}

QString PresenterSessionModel::positionText() const
{
    // Positions count from 1, which leaves 0 for no slide or an id outside the show.
    std::size_t position = 0;
    if (currentSlideID_) {
        if (const auto found = slideIndexByID_.find(*currentSlideID_); found != slideIndexByID_.end())
            position = found->second + 1;
    }
    return QString::number(position) + QStringLiteral(" / ") + QString::number(slideIDs_.size());
}

} // namespace pondlark
