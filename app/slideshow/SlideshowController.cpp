// The running show: slide numbering, moves, autoplay, annotation and orientation.
#include "slideshow/SlideshowController.h"

#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pondlark {

namespace {

// Holds one callback beside a single-shot QTimer. The timer is also the connection's context, so
// the lambda goes with it.
class QtSlideshowTimer final : public SlideshowTimer {
public:
    QtSlideshowTimer()
    {
        timer_.setSingleShot(true);
        // Qt's default coarse timer may be off by about 5 percent, half a second in a ten-second
        // wait.
        timer_.setTimerType(Qt::PreciseTimer);
        // A copy runs, since the callback may start the timer again with a new one.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            if (const std::function<void()> fire = fire_)
                fire();
        });
    }
    // Starting a running QTimer restarts it, so both the old callback and the old wait are
    // replaced.
    void start(std::chrono::milliseconds wait, std::function<void()> fire) override
    {
        fire_ = std::move(fire);
        timer_.start(wait);
    }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> fire_;
};

// The element numbers the sequencer orders: a count of 3 gives 0, 1, 2. A negative count gives an
// empty list instead of turning into a huge unsigned size.
std::vector<std::int64_t> sequenceOf(std::int64_t count)
{
    std::vector<std::int64_t> elements(std::size_t(std::max<std::int64_t>(count, 0)));
    for (std::size_t index = 0; index < elements.size(); ++index)
        elements[index] = std::int64_t(index);
    return elements;
}

// Several slides may stand for one catalog item, and they share this identity. It follows the same
// rule as applySlideshowAnnotation, so labels, ratings and orientation reach the same set of
// slides.
Uuid catalogIdentity(const BrowserItem &item)
{
    return item.representedCatalogItemID ? Uuid(*item.representedCatalogItemID) : item.id;
}

// The closure owns copies of the callback and the identity, so it may run after the controller or
// the item is gone. An owner without the callback gets an empty function, which a caller can test
// for.
std::function<void()> commandFor(const std::function<void(const Uuid &)> &command, const BrowserItem &item)
{
    if (!command)
        return {};
    return [command, identity = catalogIdentity(item)] { command(identity); };
}

// With 5 items a start of 9 becomes 4. The inner max keeps the upper bound at 0 for an empty list,
// since std::clamp needs its bounds in order.
std::int64_t clampedStart(std::int64_t start, std::size_t count)
{
    return std::clamp<std::int64_t>(start, 0, std::max<std::int64_t>(std::int64_t(count) - 1, 0));
}

} // namespace

std::unique_ptr<SlideshowTimer> makeSlideshowQtTimer()
{
    return std::make_unique<QtSlideshowTimer>();
}

// The order is the order of warming, with the slides ahead favoured. From slide 0 of 5 in a
// looping show the offsets give 1, 2, 4, 3; the last two wrap to 3 and 4 again and are dropped.
std::vector<std::int64_t> preheatSlideIndices(std::int64_t current, std::int64_t count, bool loops)
{
    std::vector<std::int64_t> indices;
    if (count <= 0)
        return indices;
    for (const std::int64_t offset : {1, 2, -1, 3, -2, 4}) {
        std::int64_t index = current + offset;
        if (loops) {
            // The remainder keeps the sign of the left side in C++: -1 % 5 is -1, and adding the
            // count makes it 4.
            index %= count;
            if (index < 0)
                index += count;
        } else if (index < 0 || index >= count) {
            continue;
        }
        if (std::ranges::find(indices, index) == indices.end())
            indices.push_back(index);
    }
    return indices;
}

// Members are initialised in the order of their declaration: settings_ must precede the flags read
// from it, and items_ must precede sequencer_, which takes its size after start.items has been
// moved away.
SlideshowController::SlideshowController(Start start, QObject *parent)
    : QObject(parent), items_(std::move(start.items)), settings_(start.settings.normalized()),
      isPlaying_(settings_.autoPlay), isOverlayVisible_(!settings_.controlsHiddenByDefault),
      onSettingsChange_(std::move(start.onSettingsChange)), onAnnotate_(std::move(start.onAnnotate)),
      onOrientationChange_(std::move(start.onOrientationChange)), onOpenOriginal_(std::move(start.onOpenOriginal)),
      onRevealOriginal_(std::move(start.onRevealOriginal)),
      originalReadable_(std::move(start.originalReadable)), title_(std::move(start.title)),
      timer_(start.timer ? std::move(start.timer) : makeSlideshowQtTimer()),
      imageLoading_(start.imageLoading ? std::move(*start.imageLoading) : SlideImageLoading::shared()),
      sequencer_(sequenceOf(std::int64_t(items_.size())), settings_.random, settings_.loop,
                 items_.empty() ? std::nullopt : std::optional(clampedStart(start.startIndex, items_.size())),
                 start.randomIndex ? std::move(start.randomIndex) : systemSlideshowRandomIndex()),
      annotationKeysEnabled_(start.annotationKeysEnabled)
{
    for (std::size_t index = 0; index < items().size(); ++index)
        itemIndexByID_.try_emplace(items()[index].id, std::int64_t(index));
    for (const MatrixNavigationCell &cell : start.matrixCells) {
        // Cells without an item in the show and repeated cells for one item are dropped, which
        // keeps the list and the map in agreement.
        if (!itemIndexByID_.contains(cell.itemID) || matrixCellByItemID_.contains(cell.itemID))
            continue;
        matrixCells_.push_back(cell);
        matrixCellByItemID_.emplace(cell.itemID, cell);
    }
    const std::int64_t first = clampedStart(start.startIndex, items_.size());
    // Slide numbers count the title page, element numbers do not. With a title page, a start at
    // element 3 is slide 4, but a start at element 0 opens on the title page itself.
    std::int64_t slide = settings_.titlePageEnabled ? (first == 0 ? 0 : first + 1) : first;
    currentIndex_ = std::clamp<std::int64_t>(slide, 0, std::max<std::int64_t>(slideCount() - 1, 0));
    if (isPlaying_)
        startPlaybackTimer();
}

// The pending autoplay callback holds a bare this, so the wait ends before the members go.
SlideshowController::~SlideshowController()
{
    timer_->stop();
    cancelPreheat();
}

void SlideshowController::setOverlayVisible(bool visible)
{
    if (visible == isOverlayVisible_)
        return;
    isOverlayVisible_ = visible;
    Q_EMIT overlayVisibleChanged();
}

// Stores the index without a range check; outside the show, slide() gives none and currentItem()
// null. The sequencer is not moved here. The callback and the signal run after the new index is in
// place, the callback first.
void SlideshowController::setCurrentIndex(std::int64_t index)
{
    const bool changed = index != currentIndex_;
    currentIndex_ = index;
    if (!changed)
        return;
    if (onCurrentSlideChange)
        onCurrentSlideChange(currentItem() ? std::optional(*currentItem()) : std::nullopt);
    Q_EMIT currentIndexChanged();
}

std::int64_t SlideshowController::slideCount() const
{
    return std::int64_t(items_.size()) + titleOffset();
}

std::optional<SlideshowSlide> SlideshowController::slide(std::int64_t index) const
{
    if (index < 0 || index >= slideCount())
        return std::nullopt;
    if (settings_.titlePageEnabled && index == 0)
        return SlideshowSlide{};
    // Returns a copy, so a caller may keep the slide while the show's items change. With a title
    // page, slide 4 is item 3.
    return SlideshowSlide{items_[std::size_t(index - titleOffset())]};
}

// Points into the show's list; do not hold it across a change of items_. Null on the title page
// and in an empty show.
const BrowserItem *SlideshowController::currentItem() const
{
    const std::int64_t index = currentIndex_ - titleOffset();
    if (isOnTitlePage() || index < 0 || index >= std::int64_t(items_.size()))
        return nullptr;
    return &items_[std::size_t(index)];
}

bool SlideshowController::isOnTitlePage() const
{
    return settings_.titlePageEnabled && currentIndex_ == 0;
}

// An empty show reads "1 / 1", not "1 / 0".
QString SlideshowController::positionText() const
{
    return QString::number(currentIndex_ + 1) + QStringLiteral(" / ") +
           QString::number(std::max<std::int64_t>(slideCount(), 1));
}

// Changes the slide on screen only; callers move the sequencer first, so that both stand on the
// same element.
void SlideshowController::showElement(std::int64_t element)
{
    setCurrentIndex(element + titleOffset());
}

void SlideshowController::next()
{
    if (slideCount() == 0)
        return;
    if (isOnTitlePage()) {
        if (items_.empty())
            return;
        // In order, leaving the title page starts at the first item, even when a loop has just
        // come round and the sequencer still stands on the last one. In random order the
        // sequencer's own current element opens the show.
        if (!settings_.random)
            sequencer_.moveTo(0);
        if (const std::optional<std::int64_t> element = sequencer_.current())
            showElement(*element);
        return;
    }
    // A looping show in order passes through its title page between rounds. Random order skips
    // this branch and goes on with the sequencer.
    if (settings_.loop && settings_.titlePageEnabled && !settings_.random && sequencer_.upcoming().empty()) {
        setCurrentIndex(0);
        return;
    }
    if (const std::optional<std::int64_t> element = sequencer_.next())
        showElement(*element);
    else
        stopPlayback();
}

void SlideshowController::previous()
{
    if (slideCount() == 0)
        return;
    if (isOnTitlePage()) {
        if (!settings_.loop || items_.empty())
            return;
        if (const std::optional<std::int64_t> element = sequencer_.previous())
            showElement(*element);
        return;
    }
    if (items_.empty())
        return;
    // Going back from the first item in order reaches the title page; the sequencer stays on
    // element 0.
    if (settings_.titlePageEnabled && !settings_.random && sequencer_.current() == 0) {
        setCurrentIndex(0);
        return;
    }
    if (const std::optional<std::int64_t> element = sequencer_.previous())
        showElement(*element);
}

// True means the key is used up, even if nothing moved: at the edge of the matrix, or on an item
// without a cell, the show stays put instead of falling back to a linear step.
bool SlideshowController::moveInMatrix(SlideshowMoveDirection direction)
{
    if (matrixCells_.empty() || isOnTitlePage())
        return false;
    const BrowserItem *item = currentItem();
    if (!item)
        return true;
    const auto found = matrixCellByItemID_.find(item->id);
    if (found == matrixCellByItemID_.end())
        return true;
    const MatrixNavigationCell current = found->second;
    std::vector<MatrixNavigationCell> others;
    for (const MatrixNavigationCell &cell : matrixCells_) {
        if (cell.itemID != current.itemID)
            others.push_back(cell);
    }
    std::optional<MatrixNavigationCell> target;
    switch (direction) {
    case SlideshowMoveDirection::up:
    case SlideshowMoveDirection::down: {
        const bool up = direction == SlideshowMoveDirection::up;
        // Looks for the nearest row in the same column, rows growing downwards. Going up from row
        // 3 with cells in rows 0 and 2, row 2 wins; empty rows between are skipped.
        for (const MatrixNavigationCell &cell : others) {
            if (cell.column != current.column || (up ? cell.row >= current.row : cell.row <= current.row))
                continue;
            if (!target || (up ? cell.row > target->row : cell.row < target->row))
                target = cell;
        }
        break;
    }
    case SlideshowMoveDirection::left:
        target = horizontalNeighbor(current, MatrixDirection::left, others);
        break;
    case SlideshowMoveDirection::right:
        target = horizontalNeighbor(current, MatrixDirection::right, others);
        break;
    }
    if (!target)
        return true;
    if (const auto index = itemIndexByID_.find(target->itemID); index != itemIndexByID_.end()) {
        // The sequencer follows the jump, so a later linear step starts from this item.
        sequencer_.moveTo(index->second);
        showElement(index->second);
    }
    return true;
}

void SlideshowController::jumpToItem(const Uuid &itemID)
{
    const auto index = itemIndexByID_.find(itemID);
    if (index == itemIndexByID_.end())
        return;
    sequencer_.moveTo(index->second);
    showElement(index->second);
}

void SlideshowController::navigate(SlideshowMoveDirection direction)
{
    if (moveInMatrix(direction))
        return;
    if (direction == SlideshowMoveDirection::right || direction == SlideshowMoveDirection::down)
        next();
    else
        previous();
}

void SlideshowController::setPlaying(bool playing)
{
    if (playing == isPlaying_)
        return;
    isPlaying_ = playing;
    Q_EMIT playingChanged();
}

// Begins a full wait from now, dropping one already running. NaN, negative infinity and anything
// under a second become 1 s; positive infinity is kept and cut to the longest wait below. 2.5 s
// gives 2500 ms.
void SlideshowController::startPlaybackTimer()
{
    timer_->stop();
    double seconds = settings_.intervalSeconds;
    if (!std::isfinite(seconds) || seconds < 1)
        seconds = std::isinf(seconds) && seconds > 0 ? seconds : 1;
    // A QTimer counts whole milliseconds in an int; a longer interval waits the longest it can.
    const double milliseconds = std::min(std::ceil(seconds * 1000), double(std::numeric_limits<int>::max()));
    timer_->start(std::chrono::milliseconds(std::int64_t(milliseconds)), [this] { autoplayStep(); });
}

void SlideshowController::autoplayStep()
{
    if (!isPlaying_)
        return;
    next();
    // Asked again because next() may have reached the end and stopped playback. The timer is
    // single-shot, so without this restart the show would halt after one step.
    if (isPlaying_)
        startPlaybackTimer();
}

void SlideshowController::stopPlayback()
{
    setPlaying(false);
    // Runs even when playback was already off, where setPlaying returns early.
    timer_->stop();
}

// Pausing always works, while resuming needs the autoplay setting to be on. The setting itself is
// left alone, unlike in toggleAutoPlay, so nothing is reported to the owner.
void SlideshowController::togglePlayPause()
{
    if (isPlaying_) {
        stopPlayback();
    } else if (settings_.autoPlay) {
        setPlaying(true);
        startPlaybackTimer();
    }
}

void SlideshowController::reportSettings()
{
    Q_EMIT settingsChanged();
    if (onSettingsChange_)
        onSettingsChange_(settings_.normalized());
}

void SlideshowController::toggleAutoPlay()
{
    settings_.autoPlay = !settings_.autoPlay;
    if (settings_.autoPlay) {
        setPlaying(true);
        startPlaybackTimer();
    } else {
        stopPlayback();
    }
    reportSettings();
}

void SlideshowController::toggleLoop()
{
    settings_.loop = !settings_.loop;
    sequencer_.setLoops(settings_.loop);
    reportSettings();
}

void SlideshowController::toggleRandom()
{
    settings_.random = !settings_.random;
    sequencer_.setRandom(settings_.random);
    reportSettings();
}

// Nothing may touch a member after the closing call, since the controller may be gone by then.
void SlideshowController::close()
{
    stopPlayback();
    cancelPreheat();
    // Ending the show may release this controller: the copy outlives it for the call.
    if (const std::function<void()> closing = onClose)
        closing();
}

bool SlideshowController::annotate(const SlideshowAnnotationAction &action)
{
    const BrowserItem *current = currentItem();
    if (!current)
        return false;
    // The change is made on a copy because current points into items_; the list is replaced only
    // once the outcome is known. From then on current is stale, and the calls below use the
    // outcome's own values.
    std::vector<BrowserItem> changed = items();
    const std::optional<SlideshowAnnotationOutcome> outcome = applySlideshowAnnotation(action, current, changed);
    if (!outcome)
        return false;
    items_ = std::move(changed);
    Q_EMIT itemsChanged();
    annotationFlash_.show(outcome->feedbackText, 1.0);
    if (onAnnotate_)
        onAnnotate_(outcome->catalogItemID, outcome->action);
    return true;
}

void SlideshowController::changeOrientation(const std::function<void(BrowserItem &)> &change)
{
    const BrowserItem *current = currentItem();
    if (!current)
        return;
    const Uuid identity = catalogIdentity(*current);
    // edit() gives the show its own list if it was shared, so the list it came from keeps its
    // orientation.
    for (BrowserItem &item : items_.edit()) {
        if (catalogIdentity(item) == identity)
            change(item);
    }
    Q_EMIT itemsChanged();
    // Looked up again: the edit may have moved the items to another list, leaving current on the
    // old one. The owner is told the resulting state, not the step that led to it.
    const BrowserItem &shown = *currentItem();
    if (onOrientationChange_)
        onOrientationChange_(identity, int(shown.rotationDegrees), shown.isFlippedHorizontally,
                             shown.isFlippedVertically);
}

void SlideshowController::rotate(int degrees)
{
    changeOrientation([degrees](BrowserItem &item) {
        // Keeps the angle in 0 to 359: 270 + 90 becomes 0, and 0 - 90 leaves -90, which becomes
        // 270.
        std::int64_t rotation = (item.rotationDegrees + degrees) % 360;
        item.rotationDegrees = rotation < 0 ? rotation + 360 : rotation;
    });
}

void SlideshowController::flipHorizontally()
{
    changeOrientation([](BrowserItem &item) { item.isFlippedHorizontally = !item.isFlippedHorizontally; });
}

void SlideshowController::flipVertically()
{
    changeOrientation([](BrowserItem &item) { item.isFlippedVertically = !item.isFlippedVertically; });
}

void SlideshowController::resetOrientation()
{
    changeOrientation([](BrowserItem &item) {
        item.rotationDegrees = 0;
        item.isFlippedHorizontally = false;
        item.isFlippedVertically = false;
    });
}

bool SlideshowController::canUseOriginalFile(const BrowserItem &item) const
{
    if (item.originalStatus != BrowserItemOriginalStatus::available)
        return false;
    // The flags go by position, so the item is found by its ID first, which also works for a copy
    // of it. An unknown ID or a list of flags that is too short counts as unreadable.
    const auto at = itemIndexByID_.find(item.id);
    return at != itemIndexByID_.end() && std::size_t(at->second) < originalReadable_.size() &&
           originalReadable_[std::size_t(at->second)];
}

BrowserItem SlideshowController::accessibleItem(const BrowserItem &item) const
{
    if (canUseOriginalFile(item))
        return item;
    BrowserItem copy = item;
    copy.originalStatus = BrowserItemOriginalStatus::offline;
    return copy;
}

bool SlideshowController::currentSlideIsPlayableMedia() const
{
    const BrowserItem *item = currentItem();
    if (!item)
        return false;
    // A video asset is tested before the original, so such a slide plays even when its original is
    // offline.
    if (item->presentationAssetRole == PresentationAssetRole::video && item->presentationAssetFileURL)
        return true;
    if (item->isUnplayableVideo() || !canUseOriginalFile(*item))
        return false;
    return item->isVideo() || item->isAudio();
}

std::function<void()> SlideshowController::openOriginalCommand(const BrowserItem &item) const
{
    return commandFor(onOpenOriginal_, item);
}

std::function<void()> SlideshowController::revealOriginalCommand(const BrowserItem &item) const
{
    return commandFor(onRevealOriginal_, item);
}

SlideshowKeyCommand SlideshowController::keyCommand(const QKeyEvent &event, bool fromPresenterWindow) const
{
    return SlideshowKeyCommand::resolve(KeyTranslation::of(event), annotationKeysEnabled_, fromPresenterWindow);
}

bool SlideshowController::handleKeyDown(const QKeyEvent &event, bool fromPresenterWindow)
{
    return runKeyCommand(keyCommand(event, fromPresenterWindow));
}

// Returns true for each kind but pass, even if the command changed nothing, as with a rating key
// on the title page.
bool SlideshowController::runKeyCommand(const SlideshowKeyCommand &command)
{
    using Kind = SlideshowKeyCommand::Kind;
    switch (command.kind) {
    case Kind::navigate:
        navigate(command.direction);
        break;
    case Kind::rotate:
        rotate(command.degrees);
        break;
    case Kind::annotate:
        if (command.action)
            annotate(*command.action);
        break;
    case Kind::close:
        // The controller may no longer exist after this call; the way out reads no member.
        close();
        break;
    case Kind::playPause:
        // With the autoplay setting off there is nothing to pause or resume, so the key steps to
        // the next slide.
        if (settings_.autoPlay)
            togglePlayPause();
        else
            next();
        break;
    case Kind::toggleOverlay:
        setOverlayVisible(!isOverlayVisible_);
        break;
    case Kind::toggleAutoPlay:
        toggleAutoPlay();
        break;
    case Kind::toggleLoop:
        toggleLoop();
        break;
    case Kind::toggleRandom:
        toggleRandom();
        break;
    case Kind::flipHorizontal:
        flipHorizontally();
        break;
    case Kind::flipVertical:
        flipVertically();
        break;
    case Kind::resetOrientation:
        resetOrientation();
        break;
    case Kind::consume:
        break;
    case Kind::pass:
        return false;
    }
    return true;
}

} // namespace pondlark
