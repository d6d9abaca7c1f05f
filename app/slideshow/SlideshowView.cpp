// The stage views of a show.
#include "slideshow/SlideshowView.h"

#include "preview/BrowserItemImage.h"
#include "preview/MediaPreviewViews.h"
#include "slideshow/SlideshowController.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pondlark {

namespace {

// Space in points around an item's slide, left out in fill mode.
constexpr int fitMargin = 32;
// Larger than barHeight, so the click zones begin below the control bar and its close button.
constexpr int zonesTopBand = 64;
constexpr int zonesBottomBand = 72;
constexpr int barHeight = 44;
constexpr int flashBottom = 72;

QFont systemFont(double points, QFont::Weight weight = QFont::Normal)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// The colour goes into the WindowText role, which a label draws its text with; the parent owns the
// label.
QLabel *whiteLabel(QWidget *parent, const QFont &font, double opacity)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    QPalette palette = label->palette();
    QColor white(Qt::white);
    white.setAlphaF(float(opacity));
    palette.setColor(QPalette::WindowText, white);
    label->setPalette(palette);
    return label;
}

// The title slide: the title and the settings' lines, centred.
QWidget *makeTitlePage(QWidget *parent, const QString &title, const QStringList &lines)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(64, 64, 64, 64);
    layout->setSpacing(14);
    layout->addStretch(1);
    QLabel *heading = whiteLabel(page, systemFont(34, QFont::DemiBold), 1.0);
    heading->setText(title);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    for (const QString &line : lines) {
        QLabel *row = whiteLabel(page, systemFont(18), 0.78);
        row->setText(line);
        row->setAlignment(Qt::AlignCenter);
        row->setWordWrap(true);
        layout->addWidget(row);
    }
    layout->addStretch(1);
    return page;
}

} // namespace

// Uses the highest scale among the screens, so the result does not depend on which screen the
// stage is on. A stage of 1920 by 1080 points with scales 1 and 2 gives 3840 pixels. Small stages
// are raised to 1024 and large ones held at 8192; without a usable size the answer is 2048, and
// without screens the scale is 2.
int slideshowStagePixelSize(QSizeF stagePoints, const std::vector<double> &screenScales)
{
    const double longer = std::max(stagePoints.width(), stagePoints.height());
    if (!std::isfinite(longer) || longer <= 0)
        return 2048;
    const double scale =
        screenScales.empty() ? 2.0 : *std::max_element(screenScales.begin(), screenScales.end());
    const double pixels = std::ceil(longer * scale);
    return int(std::clamp(pixels, 1024.0, 8192.0));
}

int slideshowStagePixelSize(QSizeF stagePoints)
{
    std::vector<double> scales;
    for (const QScreen *screen : QGuiApplication::screens())
        scales.push_back(screen->devicePixelRatio());
    if (scales.empty() && QGuiApplication::primaryScreen())
        scales.push_back(QGuiApplication::primaryScreen()->devicePixelRatio());
    return slideshowStagePixelSize(stagePoints, scales);
}

// Position and play state are always there and the other five only when set, so there are at most
// seven texts, as many as the bar has labels.
QStringList SlideshowControlBarTexts::shown() const
{
    QStringList texts{position, playState};
    for (const std::optional<QString> &text : {loop, random, interactive, stars, label}) {
        if (text)
            texts.push_back(*text);
    }
    return texts;
}

SlideshowControlBarTexts slideshowControlBarTexts(const SlideshowController &controller)
{
    SlideshowControlBarTexts texts;
    const SlideshowSettings &settings = controller.settings();
    texts.position = controller.positionText();
    texts.playState = controller.isPlaying() ? QStringLiteral("Playing") : QStringLiteral("Paused");
    if (settings.loop)
        texts.loop = QStringLiteral("Loop");
    if (settings.random)
        texts.random = QStringLiteral("Random");
    if (!settings.autoPlay)
        texts.interactive = QStringLiteral("Interactive");
    if (const BrowserItem *item = controller.currentItem()) {
        // A rating of 3 gives three stars, anything above 5 gives five, and below 1 the text is
        // left out.
        if (item->rating >= 1)
            texts.stars = QString(int(std::min<std::int64_t>(item->rating, 5)), QChar(0x2605));
        // A label text that is set takes precedence over the name of the colour.
        const QString label = item->labelText ? QString(*item->labelText)
                              : item->colorLabel ? displayName(*item->colorLabel)
                                                 : QString();
        if (!label.isEmpty())
            texts.label = label;
    }
    return texts;
}

// The order of the tests decides. A video made for the presentation plays whether or not the
// original can be read, and an unplayable movie gets its own page before the player is considered.
// A still image asset comes after the players: a video that has one plays while its original is
// readable and shows the still otherwise. What remains is drawn as an image, including media whose
// original cannot be read.
SlideshowSlideContent slideshowSlideContent(const BrowserItem &item, bool canUseOriginalFile)
{
    if (item.presentationAssetFileURL && item.presentationAssetRole == PresentationAssetRole::video)
        return SlideshowSlideContent::video;
    if (item.fileURL && item.isUnplayableVideo())
        return SlideshowSlideContent::unplayableMovie;
    if (item.fileURL && item.isVideo() && canUseOriginalFile)
        return SlideshowSlideContent::video;
    if (item.fileURL && item.isAudio() && canUseOriginalFile)
        return SlideshowSlideContent::audio;
    if (item.presentationAssetFileURL && item.presentationAssetRole == PresentationAssetRole::stillImage)
        return SlideshowSlideContent::assetImage;
    return SlideshowSlideContent::image;
}

// Two halves side by side: a click on the left goes back, on the right forward. While a player
// is up they let every click through to its controls, and over the buttons of a slide (those of
// a movie that cannot play) they let that button's clicks through.
class SlideshowView::ClickZones : public QWidget {
public:
    ClickZones(SlideshowView &stage) : QWidget(&stage), stage_(stage)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        // Without tracking, moves would arrive only while a button is held, and the hidden pointer
        // would not come back on a plain move.
        setMouseTracking(true);
    }

    // Leaves out of the zones the enabled buttons the slide shows now.
    void uncover(QWidget *slide)
    {
        // Starts from the whole area and cuts out each button, as a masked-out part of a widget
        // receives no mouse events. Disabled buttons stay covered, so a click on them still
        // changes the slide. The zones and the slide must have their geometry before this runs.
        QRegion taking(rect());
        if (slide) {
            // The buttons' places now, also before the stage is first shown.
            if (QLayout *layout = slide->layout())
                layout->setGeometry(slide->rect());
            for (const QAbstractButton *button : slide->findChildren<QAbstractButton *>()) {
                if (button->isEnabled() && !button->isHidden())
                    taking -= QRect(button->mapTo(&stage_, QPoint()) - pos(), button->size());
            }
        }
        if (taking == QRegion(rect()))
            clearMask();
        else
            setMask(taking);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press that is dragged out of the zones before its release does nothing.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        if (SlideshowController *controller = stage_.controller_) {
            // With a width of 1000, x = 499 goes back and x = 500 goes forward.
            if (event->position().x() < width() / 2.0)
                controller->previous();
            else
                controller->next();
        }
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        stage_.showPointer();
        QWidget::mouseMoveEvent(event);
    }

private:
    // The stage is the parent and owns the zones, so the reference holds for as long as they take
    // events.
    SlideshowView &stage_;
};

// The close button is created inside bar_, so bar_ must be declared before close_ in the class:
// members are initialised in the order of declaration.
SlideshowView::SlideshowView(SlideshowController &controller, bool isAudienceDisplay, QWidget *parent)
    : QWidget(parent), controller_(&controller), isAudienceDisplay_(isAudienceDisplay), zones_(new ClickZones(*this)),
      bar_(new QWidget(this)), close_(new QToolButton(bar_)), flash_(new QLabel(this))
{
    // Tells Qt that paintEvent() covers every pixel, so nothing is erased beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);

    bar_->setObjectName(QStringLiteral("slideshowControlBar"));
    bar_->setAttribute(Qt::WA_StyledBackground);
    // The selector names the bar, which keeps its background from being applied to the labels and
    // the button inside it.
    bar_->setStyleSheet(QStringLiteral("#slideshowControlBar { background: rgba(0, 0, 0, 82%); }"));
    auto *row = new QHBoxLayout(bar_);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    close_->setText(QStringLiteral("\u2715"));
    close_->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));
    close_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    close_->setAutoRaise(true);
    close_->setFixedSize(28, 28);
    close_->setToolTip(QStringLiteral("Exit Presentation"));
    close_->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; background: transparent; }"));
    // A click on the button leaves the keyboard focus where it was.
    close_->setFocusPolicy(Qt::NoFocus);
    connect(close_, &QToolButton::clicked, this, [this] { exitPresentation(); });
    row->addWidget(close_);
    QFont monospaced = systemFont(12);
    monospaced.setStyleHint(QFont::Monospace);
    monospaced.setFamily(QStringLiteral("monospace"));
    // The first label takes the position text; equal digit widths keep the labels after it from
    // shifting as the number changes.
    barLabels_.push_back(whiteLabel(bar_, monospaced, 1.0));
    for (int index = 0; index < 6; ++index)
        barLabels_.push_back(whiteLabel(bar_, systemFont(12), 0.72));
    for (QLabel *label : barLabels_)
        row->addWidget(label);
    row->addStretch(1);

    flash_->setFont(systemFont(28, QFont::DemiBold));
    flash_->setAlignment(Qt::AlignCenter);
    // Clicks on the message reach what lies beneath it.
    flash_->setAttribute(Qt::WA_TransparentForMouseEvents);
    flash_->setStyleSheet(QStringLiteral(
        "QLabel { color: white; background: rgba(0, 0, 0, 70%); border-radius: 12px; padding: 12px 22px; }"));
    // refreshFlash() casts the label's effect to this type without a check, so the two must change
    // together.
    flash_->setGraphicsEffect(new QGraphicsOpacityEffect(flash_));
    flash_->hide();

    // A new slide also hides the pointer and asks for the neighbours; changed items or settings
    // only rebuild the slide and the bar. Having the stage as context ends these connections with
    // it.
    connect(&controller, &SlideshowController::currentIndexChanged, this, [this] { slideChanged(); });
    connect(&controller, &SlideshowController::itemsChanged, this, [this] {
        rebuildSlide();
        refreshBar();
    });
    connect(&controller, &SlideshowController::settingsChanged, this, [this] {
        rebuildSlide();
        refreshBar();
    });
    connect(&controller, &SlideshowController::playingChanged, this, [this] { refreshBar(); });
    connect(&controller, &SlideshowController::overlayVisibleChanged, this, [this] { refreshBar(); });
    connect(&controller.annotationFlash(), &SlideshowAnnotationFlashModel::messageChanged, this,
            [this] { refreshFlash(); });
    // The signals report later changes only, so the present state is drawn here once.
    rebuildSlide();
    refreshBar();
}

SlideshowView::~SlideshowView() = default;

QWidget *SlideshowView::controlBar() const
{
    return bar_;
}

QWidget *SlideshowView::clickZones() const
{
    return zones_;
}

void SlideshowView::exitPresentation()
{
    if (SlideshowController *controller = controller_)
        controller->close();
}

void SlideshowView::handleMoveCommand(SlideshowMoveDirection direction)
{
    if (SlideshowController *controller = controller_)
        controller->navigate(direction);
}

// The zones set no cursor of their own and take over the stage's, so this blanks the pointer over
// them too.
void SlideshowView::hidePointer()
{
    pointerHidden_ = true;
    setCursor(Qt::BlankCursor);
}

// Runs on every mouse move; the flag keeps the cursor from being reset each time.
void SlideshowView::showPointer()
{
    if (!pointerHidden_)
        return;
    pointerHidden_ = false;
    unsetCursor();
}

// A stage of 1920 by 1080 leaves 1856 by 1016 for the slide when fitting, and all of it when
// filling.
QRect SlideshowView::slideRect() const
{
    const bool fill = controller_ && controller_->settings().fitMode == SlideshowFitMode::fill;
    const int margin = fill ? 0 : fitMargin;
    return rect().adjusted(margin, margin, -margin, -margin);
}

// Brings the slide's widget in line with the controller: works out content and address, replaces
// the widget if it cannot be kept, hands an image view its inputs, then lays out the layers. Safe
// to call repeatedly, since a player on the same address is left running. Title pages have no
// content and are made anew each time, which picks up a changed title or changed lines.
void SlideshowView::rebuildSlide()
{
    SlideshowController *controller = controller_;
    if (!controller)
        return;
    const std::optional<SlideshowSlide> slide = controller->slide(controller->currentIndex());
    std::optional<SlideshowSlideContent> content;
    std::optional<BrowserItem> item;
    bool readable = false;
    if (slide && slide->item) {
        // Readability is asked of the slide's own item, before accessibleItem() supplies the one
        // that is displayed.
        readable = controller->canUseOriginalFile(*slide->item);
        item = controller->accessibleItem(*slide->item);
        content = slideshowSlideContent(*item, readable);
    }
    const bool isImage = content == SlideshowSlideContent::image || content == SlideshowSlideContent::assetImage;
    std::optional<QUrl> url;
    // Follows the same preference as slideshowSlideContent(): the presentation's video before the
    // item's own file.
    if (item && item->presentationAssetFileURL && item->presentationAssetRole == PresentationAssetRole::video)
        url = *item->presentationAssetFileURL;
    else if (item && item->fileURL)
        url = *item->fileURL;

    // An image slide keeps its view and is handed the new inputs: the same request keeps what is
    // drawn, another one loads in place without a blank frame. Players are made for each slide.
    const bool keep = slide_ && content && content == content_ && (isImage || url == playerURL_);
    if (!keep) {
        if (slide_) {
            // Players are dismantled while they are still whole, before the widget is deleted.
            if (auto *video = dynamic_cast<MediaVideoPlayerView *>(slide_))
                video->dismantle();
            if (auto *audio = dynamic_cast<MediaAudioPlayerView *>(slide_))
                audio->dismantle();
            delete slide_;
            slide_ = nullptr;
        }
        content_ = content;
        // Image slides record no address, since they are kept by their content alone.
        playerURL_ = isImage ? std::nullopt : url;
        if (slide && slide->isTitle()) {
            slide_ = makeTitlePage(this, controller->title(), controller->settings().titleLines);
        } else if (content) {
            switch (*content) {
            case SlideshowSlideContent::image:
            case SlideshowSlideContent::assetImage:
                slide_ = new BrowserItemImage(this);
                break;
            case SlideshowSlideContent::video: {
                auto *video = new MediaVideoPlayerView(this);
                // Video content implies an asset or a file address, so url has a value here; the
                // audio case relies on its file address in the same way.
                video->setUrl(*url);
                slide_ = video;
                break;
            }
            case SlideshowSlideContent::unplayableMovie: {
                auto *movie = new UnplayableMovieView(this);
                movie->setItem(*item, controller->openOriginalCommand(*item), controller->revealOriginalCommand(*item));
                slide_ = movie;
                break;
            }
            case SlideshowSlideContent::audio: {
                auto *audio = new MediaAudioPlayerView(this);
                audio->setItem(*item, *url);
                slide_ = audio;
                break;
            }
            }
        }
    }
    // Runs for kept and new image views alike. The cast gives null for players, the title page and
    // an absent slide.
    if (auto *image = dynamic_cast<BrowserItemImage *>(slide_); image && item) {
        const bool asset = content == SlideshowSlideContent::assetImage;
        // An asset is presented as if it were the item's own file. The lower limit on the size
        // covers the time before the stage has been measured.
        BrowserItemImageInputs inputs = BrowserItemImageInputs::of(
            asset ? SlideshowController::presentationAssetItem(*item, *item->presentationAssetFileURL) : *item,
            std::max(pixelSize_, 1024), asset || readable, asset || !readable);
        if (controller->settings().fitMode == SlideshowFitMode::fill)
            inputs.contentMode = BrowserItemImageInputs::ContentMode::fill;
        image->setInputs(inputs);
    }
    // While a player is up, clicks have to reach its controls instead of changing the slide.
    zones_->setAttribute(Qt::WA_TransparentForMouseEvents, controller->currentSlideIsPlayableMedia());
    // A new widget has no geometry yet, is not shown and lies on top of the other layers until
    // this runs.
    layoutLayers();
}

// The audience display never shows the bar, whatever the controller's overlay state.
void SlideshowView::refreshBar()
{
    SlideshowController *controller = controller_;
    const bool visible = controller && controller->isOverlayVisible() && !isAudienceDisplay_;
    bar_->setVisible(visible);
    if (!controller)
        return;
    const QStringList texts = slideshowControlBarTexts(*controller).shown();
    // Labels are reused from the left: with four texts the first four are filled, and the other
    // three are emptied and hidden so that the row leaves no gaps.
    for (std::size_t index = 0; index < barLabels_.size(); ++index) {
        const bool used = qsizetype(index) < texts.size();
        barLabels_[index]->setText(used ? texts[qsizetype(index)] : QString());
        barLabels_[index]->setVisible(used);
    }
    if (visible)
        bar_->raise();
}

// Fades the message in when there is one and out when it is cleared. The audience display counts
// as having none.
void SlideshowView::refreshFlash()
{
    SlideshowController *controller = controller_;
    const std::optional<QString> message =
        controller && !isAudienceDisplay_ ? controller->annotationFlash().message() : std::nullopt;
    auto *effect = static_cast<QGraphicsOpacityEffect *>(flash_->graphicsEffect());
    auto *fade = new QPropertyAnimation(effect, "opacity", flash_);
    fade->setDuration(200);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    // Starting from the present opacity avoids a jump when a message arrives or goes in the middle
    // of a fade.
    fade->setStartValue(effect->opacity());
    if (message) {
        flash_->setText(*message);
        flash_->show();
        flash_->raise();
        fade->setEndValue(1.0);
    } else {
        fade->setEndValue(0.0);
        connect(fade, &QPropertyAnimation::finished, flash_, [this] {
            // Asked again at the end of the fade, because a new message may have come in meanwhile
            // and must not be hidden.
            if (controller_ && !controller_->annotationFlash().message())
                flash_->hide();
        });
    }
    // The animation frees itself once it stops, so no pointer to it is kept.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    layoutLayers();
}

// Sets geometry and stacking together. From the bottom up the layers are slide, zones, bar and
// message; each raise puts its layer above those raised before, so the order of the calls matters.
void SlideshowView::layoutLayers()
{
    if (slide_) {
        // The title page centres itself in the whole stage; item slides keep the fit margin.
        slide_->setGeometry(content_ ? slideRect() : rect());
        slide_->show();
        slide_->lower();
    }
    // A stage 1080 high leaves zones of 944. One lower than both bands together gets a height of
    // zero instead of a negative one.
    zones_->setGeometry(0, zonesTopBand, width(), std::max(0, height() - zonesTopBand - zonesBottomBand));
    zones_->raise();
    // Has to follow the geometry of both slide and zones, from which the mask is computed. For
    // other content this clears a mask left by an earlier slide.
    zones_->uncover(content_ == SlideshowSlideContent::unplayableMovie ? slide_ : nullptr);
    bar_->setGeometry(0, 0, width(), barHeight);
    bar_->raise();
    // The label must have its size for the current text before it can be centred by its width and
    // placed by its height.
    flash_->adjustSize();
    flash_->move((width() - flash_->width()) / 2, height() - flashBottom - flash_->height());
    flash_->raise();
}

// Rebuilding comes before the preheat, so the shown slide is asked for ahead of its neighbours.
void SlideshowView::slideChanged()
{
    rebuildSlide();
    refreshBar();
    hidePointer();
    askPreheat();
}

void SlideshowView::askPreheat()
{
    // Repeated calls cost little: the controller starts no new job when the requests are the same
    // as last time.
    if (SlideshowController *controller = controller_)
        controller->preheatNeighbours(pixelSize_);
}

void SlideshowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Filling the whole area is what WA_OpaquePaintEvent promises; anything less would leave stale
    // pixels around the slide.
    painter.fillRect(rect(), Qt::black);
}

void SlideshowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int pixelSize = slideshowStagePixelSize(QSizeF(size()));
    // The slide is rebuilt only when the requested pixel size changes. At scale 2, going from 400
    // to 500 points gives 800 and 1000 pixels, both raised to 1024, so only the layout is redone.
    const bool changed = pixelSize != pixelSize_;
    pixelSize_ = pixelSize;
    if (changed)
        rebuildSlide();
    layoutLayers();
    // A stage that is not visible leaves the preheat to showEvent().
    if (changed && isVisible())
        askPreheat();
}

void SlideshowView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Measured again because the screens and their scales may have changed since the last resize.
    pixelSize_ = slideshowStagePixelSize(QSizeF(size()));
    rebuildSlide();
    hidePointer();
    askPreheat();
}

void SlideshowView::mouseMoveEvent(QMouseEvent *event)
{
    // Covers the parts of the stage outside the click zones, which report their own moves.
    showPointer();
    QWidget::mouseMoveEvent(event);
}

} // namespace pondlark
