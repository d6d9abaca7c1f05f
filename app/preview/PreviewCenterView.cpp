/*
 * Shows one item in a window's content region: a header, a single content view chosen by the
 * item's kind, a path bar, and a loading capsule and failure banner floating over the content.
 * apply stores the inputs, updates the load state, builds or feeds the content view, then informs
 * the zoom controller and refreshes the overlays. The image canvas turns clicks, drags and pinches
 * into controller calls and redraws when the controller signals a change. Load callbacks from the
 * image and PDF views advance load_ and then refresh the overlays, so these two stay in step.
 */
#include "preview/PreviewCenterView.h"

#include "appearance/AppPalette.h"
#include "appearance/TintedIcon.h"
#include "platform/RegularFile.h"
#include "preview/BrowserItemImage.h"
#include "preview/MediaPreviewViews.h"
#include "preview/MediaScrollPanCapture.h"
#include "preview/ZoomCommandAnimation.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace pondlark {

namespace {

constexpr int maximumImagePixelSize = 8192;
// Compared with the straight distance from the press: a move of (1, 1) is about 1.4 and still a
// click, while (2, 0) starts a drag.
constexpr double dragThreshold = 2;
constexpr double pinchStep = 0.01;

// A band of colour under the chrome, in one of the window's colours.
class ColouredBand : public QWidget {
public:
    ColouredBand(const AppPaletteColor &fill, const AppPaletteColor *line, QWidget *parent)
        : QWidget(parent), fill_(fill), line_(line)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Resolved at each paint, so that a changed palette shows without the band being built
        // again.
        painter.fillRect(rect(), fill_.resolve(palette()));
        if (line_)
            painter.fillRect(QRect(0, height() - 1, width(), 1), line_->resolve(palette()));
    }

private:
    // Held by reference and by pointer, so both colours must outlive the band. A null line_ means
    // that no bottom line is drawn.
    const AppPaletteColor &fill_;
    const AppPaletteColor *line_;
};

// The capsule of the loading state and the banner: a rounded plate of the window's material.
class Capsule : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor plate = palette().color(QPalette::Window);
        plate.setAlphaF(0.92);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(path, plate);
    }
};

QFont systemFont(double points, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// Sets the label role and the button role together, so that one call serves both kinds of widget.
// The colour is resolved once, here, against the widget's palette at the time of the call.
void colourText(QWidget &widget, const AppPaletteColor &colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour.resolve(widget.palette()));
    palette.setColor(QPalette::ButtonText, colour.resolve(widget.palette()));
    widget.setPalette(palette);
}

} // namespace

// Image canvas.

PreviewImageCanvas::PreviewImageCanvas(QWidget *parent, ThumbnailImageLoader *loader)
    : QWidget(parent), capture_(new MediaScrollPanCapture(this)), image_(new BrowserItemImage(this, loader))
{
    singleClick_.setSingleShot(true);
    // The scale is read when the timer fires and not at the click, so an image that is zoomed in
    // by then keeps the view open. Without a zoom controller the click always counts.
    QObject::connect(&singleClick_, &QTimer::timeout, this, [this] {
        if (onSingleClick_ && (!zoom_ || zoom_->zoom().scale <= 1))
            onSingleClick_();
    });
    animation_.setDuration(ZoomCommandAnimation::durationMilliseconds);
    animation_.setEasingCurve(ZoomCommandAnimation::shared().curve());
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    // Each tick blends from the start values towards the controller's current value: from scale 1
    // to a target of 3, t = 0.5 draws 2. As the target is read anew each time, a change during the
    // run is followed without a restart.
    QObject::connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (!zoom_)
            return;
        const double t = value.toDouble();
        const MediaImageZoom &target = zoom_->zoom();
        drawTransform(fromScale_ + (target.scale - fromScale_) * t, fromOffset_ + (target.offset - fromOffset_) * t);
    });
    setAttribute(Qt::WA_AcceptTouchEvents);
}

void PreviewImageCanvas::setZoom(MediaImageZoomController *zoom)
{
    if (zoom == zoom_)
        return;
    // The old controller may live on, and its changes must no longer move this canvas.
    QObject::disconnect(zoomConnection_);
    zoom_ = zoom;
    capture_->setZoom(zoom);
    if (zoom)
        zoomConnection_ = QObject::connect(zoom, &MediaImageZoomController::zoomChanged, this, [this] { followZoom(); });
    // A running animation started from values of the former controller, so it ends here and the
    // new value is drawn without easing. With a null zoom the last drawn transform stays.
    animation_.stop();
    if (zoom)
        drawTransform(zoom->zoom().scale, zoom->zoom().offset);
}

// Every change of what is drawn goes through here, because followZoom starts its animation from
// the drawn pair and not from the controller's value.
void PreviewImageCanvas::drawTransform(double scale, QSizeF offset)
{
    drawnScale_ = scale;
    drawnOffset_ = offset;
    image_->setDisplayTransform(scale, offset);
}

void PreviewImageCanvas::followZoom()
{
    const MediaImageZoom &target = zoom_->zoom();
    // The model holds the new value at once; only what is drawn eases towards it.
    if (ZoomCommandAnimation::current()) {
        // Starting from what is on screen lets a second command take over in mid-run without a
        // jump.
        fromScale_ = drawnScale_;
        fromOffset_ = drawnOffset_;
        // start() does nothing on an animation that is already running, so it has to be stopped to
        // begin again at 0.
        animation_.stop();
        animation_.start();
        return;
    }
    // Nothing is drawn for such a change, since the ticks of the running animation lead to the new
    // value anyway.
    if (isAnimating())
        return;
    drawTransform(target.scale, target.offset);
}

void PreviewImageCanvas::resizeEvent(QResizeEvent *)
{
    // The capture fills the canvas exactly, so its own coordinates equal the canvas's, and scroll
    // and double-click anchors are measured from the same centre.
    capture_->setGeometry(rect());
    image_->setGeometry(rect());
    if (zoom_)
        zoom_->setViewSize(QSizeF(size()));
}

void PreviewImageCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // An ignored press is passed on to the parent widget; the left button is the only one
        // handled here.
        event->ignore();
        return;
    }
    isPressed_ = true;
    isDragging_ = false;
    pressPoint_ = event->position();
}

void PreviewImageCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!isPressed_)
        return;
    // The whole way since the press, not the step since the last move. dragChanged is handed this
    // total each time.
    const QPointF translation = event->position() - pressPoint_;
    if (!isDragging_ && std::hypot(translation.x(), translation.y()) < dragThreshold)
        return;
    // Runs once per drag. The timer may still hold an earlier click, which would close the view in
    // the middle of the drag if it were not stopped.
    if (!isDragging_) {
        isDragging_ = true;
        singleClick_.stop();
        image_->setInteracting(true);
    }
    if (zoom_)
        zoom_->dragChanged(QSizeF(translation.x(), translation.y()));
}

void PreviewImageCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isPressed_)
        return;
    isPressed_ = false;
    if (isDragging_) {
        isDragging_ = false;
        image_->setInteracting(false);
        if (zoom_)
            zoom_->dragEnded();
        return;
    }
    // The release that ends a double click starts no timer; exchange clears the flag in the same
    // step, so that the next plain click counts again.
    if (std::exchange(swallowRelease_, false))
        return;
    // Held for the double-click interval, so that the first click of a double click closes nothing.
    singleClick_.start(QApplication::doubleClickInterval());
}

// Qt sends press, release, double click, release. The first release starts the timer, this handler
// stops it, and swallowRelease_ keeps the second release from starting it again. The press state
// is set here too, because the second press arrives as this event and not as a mousePressEvent.
void PreviewImageCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    singleClick_.stop();
    isPressed_ = true;
    isDragging_ = false;
    pressPoint_ = event->position();
    swallowRelease_ = true;
    if (!zoom_ || !zoom_->zoom().isAvailable)
        return;
    // Measured from the centre of the canvas: in a canvas of 400 by 300, a click at (300, 100)
    // gives (100, -50).
    const QPointF point = event->position() - QPointF(width() / 2.0, height() / 2.0);
    // The toggle runs inside ZoomCommandAnimation because followZoom asks its current() whether to
    // ease a change or draw it at once. The lambda carries its own copy of zoom_ and tests it
    // before use.
    ZoomCommandAnimation::shared().run([zoom = zoom_, point] {
        if (zoom)
            zoom->toggleZoom(point);
    });
}

bool PreviewImageCanvas::event(QEvent *event)
{
    if (event->type() != QEvent::NativeGesture)
        return QWidget::event(event);
    auto *gesture = static_cast<QNativeGestureEvent *>(event);
    switch (gesture->gestureType()) {
    // Both values start at 1, the neutral factor, so that a new pinch builds on nothing left over
    // from the one before.
    case Qt::BeginNativeGesture:
        pinchMagnification_ = 1;
        reportedMagnification_ = 1;
        break;
    case Qt::ZoomNativeGesture:
        // Each event carries the change since the last one.
        pinchMagnification_ *= 1 + gesture->value();
        // Changes are held back until they add up to pinchStep since the last report: after a
        // report at 1, a value of 1.004 waits and 1.013 goes out. The product itself keeps growing
        // meanwhile, so two changes of 0.1 make 1.21.
        if (std::abs(pinchMagnification_ - reportedMagnification_) >= pinchStep && zoom_) {
            reportedMagnification_ = pinchMagnification_;
            image_->setInteracting(true);
            zoom_->magnifyChanged(pinchMagnification_);
        }
        break;
    case Qt::EndNativeGesture:
        if (zoom_) {
            // Reports the final value once more, since the last change may have been too small to
            // pass pinchStep, and only then ends the pinch.
            zoom_->magnifyChanged(pinchMagnification_);
            zoom_->magnifyEnded();
        }
        image_->setInteracting(false);
        pinchMagnification_ = 1;
        break;
    // Other native gestures are left to QWidget and are not accepted here.
    default:
        return QWidget::event(event);
    }
    event->accept();
    return true;
}

// The view.

PreviewCenterView::PreviewCenterView(QWidget *parent, ThumbnailImageLoader *loader,
                                     const OriginalFileAccessLayer *access)
    : PreviewCenterHost(parent), loader_(loader), access_(access)
{
    buildChrome();
}

PreviewCenterView::~PreviewCenterView() = default;

void PreviewCenterView::buildChrome()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    header_ = new ColouredBand(AppPalette::canvas(), &AppPalette::hairline(), this);
    header_->setFixedHeight(40);
    auto *headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(16, 0, 16, 0);
    headerRow->setSpacing(8);
    back_ = new QPushButton(QStringLiteral("Grid"), header_);
    back_->setFlat(true);
    back_->setFont(systemFont(15));
    back_->setIcon(TintedIcon::make(QStringLiteral("chevron.left"), 18, AppPalette::primaryText().resolve(palette())));
    back_->setIconSize(QSize(18, 24));
    back_->setMinimumSize(86, 36);
    back_->setToolTip(QStringLiteral("Back to Grid"));
    back_->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 8px; border: none; }"));
    colourText(*back_, AppPalette::primaryText());
    // Looks up inputs_ at the click, so the button needs no new connection when apply brings other
    // callbacks.
    QObject::connect(back_, &QPushButton::clicked, this, [this] {
        if (inputs_ && inputs_->onClose)
            inputs_->onClose();
    });
    headerRow->addWidget(back_);
    title_ = new QLabel(header_);
    title_->setFont(systemFont(13));
    colourText(*title_, AppPalette::titleText());
    headerRow->addWidget(title_, 1);
    layout->addWidget(header_);

    content_ = new ColouredBand(AppPalette::well(), nullptr, this);
    content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_, 1);

    pathBar_ = new ColouredBand(AppPalette::panel(), nullptr, this);
    pathBar_->setFixedHeight(28);
    auto *pathRow = new QHBoxLayout(pathBar_);
    pathRow->setContentsMargins(16, 0, 16, 0);
    pathRow->setSpacing(10);
    path_ = new QLabel(pathBar_);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(11);
    path_->setFont(mono);
    colourText(*path_, AppPalette::secondaryText());
    pathRow->addWidget(path_, 1);
    pathRow->addSpacing(12);
    layout->addWidget(pathBar_);

    // The capsule and the banner are children of content_ but stay out of its layout, so that they
    // float over the content view. Their geometry therefore comes from placeOverlays alone.
    capsule_ = new Capsule(content_);
    auto *capsuleRow = new QHBoxLayout(capsule_);
    capsuleRow->setContentsMargins(14, 9, 14, 9);
    capsuleRow->setSpacing(10);
    auto *spinner = new QProgressBar(capsule_);
    // An empty range turns the bar into a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 8);
    capsuleRow->addWidget(spinner);
    auto *loading = new QLabel(QStringLiteral("Loading full resolution..."), capsule_);
    loading->setFont(systemFont(13, QFont::Medium));
    colourText(*loading, AppPalette::primaryText());
    capsuleRow->addWidget(loading);
    capsule_->hide();

    banner_ = new Capsule(content_);
    auto *bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(14, 9, 14, 9);
    bannerRow->setSpacing(10);
    auto *warning = new QLabel(banner_);
    warning->setPixmap(TintedIcon::make(QStringLiteral("exclamationmark.triangle"), 16,
                                        AppPalette::primaryText().resolve(palette()))
                           .pixmap(16, 16));
    bannerRow->addWidget(warning);
    bannerText_ = new QLabel(banner_);
    bannerText_->setFont(systemFont(13, QFont::Medium));
    bannerRow->addWidget(bannerText_);
    retry_ = new QPushButton(QStringLiteral("Grant Library Access and Retry"), banner_);
    retry_->setFont(systemFont(13, QFont::Medium));
    QObject::connect(retry_, &QPushButton::clicked, this, [this] { retryWithOriginalAccess(); });
    bannerRow->addWidget(retry_);
    banner_->hide();
}

// The order of the tests decides. An item without a file is shown as an image, and so is a movie,
// sound, PDF or 3D model whose original may not be used. The suffix test ignores case, so
// "scan.PDF" counts as a PDF.
PreviewContentKind PreviewCenterView::contentKind(const BrowserItem &item, bool canUseOriginalFile)
{
    if (!item.fileURL)
        return PreviewContentKind::image;
    if (item.is3DModel() && canUseOriginalFile)
        return PreviewContentKind::model3D;
    // Asked before isVideo, and without canUseOriginalFile, so that such a movie gets its own view
    // even when the original may not be used.
    if (item.isUnplayableVideo())
        return PreviewContentKind::unplayableMovie;
    if (item.isVideo() && canUseOriginalFile)
        return PreviewContentKind::video;
    if (item.isAudio() && canUseOriginalFile)
        return PreviewContentKind::audio;
    if (QFileInfo(item.fileURL->path()).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0 &&
        canUseOriginalFile)
        return PreviewContentKind::pdf;
    return PreviewContentKind::image;
}

std::optional<QSizeF> PreviewCenterView::metadataPixelSize(const BrowserItem &item)
{
    if (!item.isImage() || !item.metadata)
        return std::nullopt;
    const auto width = item.metadata->pixelWidth;
    const auto height = item.metadata->pixelHeight;
    // A size counts only when both sides are known and at least 1: 0 by 600 yields nothing, and
    // syncZoomImagePixelSize then falls back to the displayed size.
    if (!width || !height || *width < 1 || *height < 1)
        return std::nullopt;
    return QSizeF(static_cast<double>(*width), static_cast<double>(*height));
}

// Entries that do not apply to the item are left out, while a command the window does not carry
// out stays in the list with an empty action, which contextMenuEvent shows as disabled.
std::vector<PreviewMenuEntry> PreviewCenterView::contextMenuEntries(const PreviewCenterInputs &in)
{
    const BrowserItem &item = in.item;
    const bool available = item.originalStatus == BrowserItemOriginalStatus::available;
    std::vector<PreviewMenuEntry> entries;
    const auto add = [&entries](const QString &title, const std::function<void()> &action) {
        entries.push_back({title, action, false});
    };
    add(QStringLiteral("Open"), in.onOpen);
    add(QStringLiteral("Reveal in File Manager"), in.onRevealInFinder);
    add(QStringLiteral("Copy Pathname"), in.onCopyPathname);
    if (item.isImage())
        add(QStringLiteral("Copy Image"), in.onCopyImage);
    if (available && !in.canUseOriginalFile)
        add(QStringLiteral("Grant Original Library Access..."), in.onGrantOriginalAccess);
    entries.push_back({QString(), {}, true});
    const QString removeFromPresentation = QStringLiteral("Remove from Presentation");
    if (in.isInActiveSlideshow)
        add(removeFromPresentation, in.onRemoveFromSlideshow);
    // In an active slideshow the entry above may already bear this label. The view's own removal
    // entry is then dropped, so that the menu does not show the same words twice; any other label
    // is added beside it.
    if (in.currentViewRemovalLabel &&
        !(in.isInActiveSlideshow && *in.currentViewRemovalLabel == removeFromPresentation))
        add(*in.currentViewRemovalLabel, in.onRemoveFromCurrentView);
    add(QStringLiteral("Remove from Catalog"), in.onRemoveFromCatalog);
    if (item.fileURL && available)
        add(QStringLiteral("Move Original to Trash"), in.onMoveOriginalToTrash);
    return entries;
}

void PreviewCenterView::apply(const PreviewCenterInputs &inputs)
{
    // All comparisons with the previous inputs must come before inputs_ is overwritten below. On
    // the first call there are none, which counts as a new item and a new zoom.
    const bool itemChanged = !inputs_ || inputs_->item.id != inputs.item.id;
    const bool originalUseChanged = inputs_ && inputs_->canUseOriginalFile != inputs.canUseOriginalFile;
    const bool zoomChanged = !inputs_ || inputs_->zoom != inputs.zoom;
    const std::optional<QSizeF> oldMetadataSize = inputs_ ? metadataPixelSize(inputs_->item) : std::nullopt;
    inputs_ = inputs;
    zoom_ = inputs.zoom;
    if (itemChanged)
        load_.itemChanged();
    else if (originalUseChanged)
        // The running original load is cancelled by the new request and will never answer.
        load_.loadAbandoned();
    title_->setText(inputs.item.title);
    path_->setText(inputs.item.subtitle);
    // Comes after the load state was updated, because showContent hands load_.originalLoadRevision
    // to the image and PDF views.
    showContent();
    // Meant for a canvas that was kept. One just built by showContent already has this zoom, and
    // setZoom returns at once for it.
    if (canvas_ && zoomChanged)
        canvas_->setZoom(inputs.zoom);
    // A new item or controller starts fitted to the view. When only the metadata size of the same
    // item changed, the size alone is passed on, so that the user's zoom is not reset.
    if (itemChanged || zoomChanged)
        announceItem();
    else if (metadataPixelSize(inputs.item) != oldMetadataSize)
        syncZoomImagePixelSize();
    showLoadState();
}

// Does nothing while the view is hidden, so an item applied before the first show is announced by
// showEvent instead.
void PreviewCenterView::announceItem()
{
    if (!inputs_ || !zoom_ || !isVisible())
        return;
    zoom_->setAvailable(inputs_->item.isImage());
    zoom_->resetToFit();
    // The canvas otherwise reports its size only when it is resized, which a new controller or
    // item does not cause.
    if (canvas_ && shownKind_ == PreviewContentKind::image)
        zoom_->setViewSize(QSizeF(canvas_->size()));
    syncZoomImagePixelSize();
}

void PreviewCenterView::syncZoomImagePixelSize()
{
    if (!inputs_ || !zoom_)
        return;
    // The metadata size wins because it does not depend on what has been decoded so far; the
    // displayed size serves items without one.
    const std::optional<QSizeF> own = metadataPixelSize(inputs_->item);
    zoom_->setImagePixelSize(own ? own : load_.displayedImagePixelSize);
}

// Deletes every content view but the one for kind and sets its pointer to null, which is how
// showContent knows that it has to build a new one. Views that were never built are null already,
// and deleting null does nothing.
void PreviewCenterView::dismantleContentExcept(PreviewContentKind kind)
{
    // A view that goes ends its file's access and its player at once.
    const auto drop = [](auto *&view) {
        delete view;
        view = nullptr;
    };
    if (kind != PreviewContentKind::image)
        drop(canvas_);
    if (kind != PreviewContentKind::video)
        drop(video_);
    if (kind != PreviewContentKind::audio)
        drop(audio_);
    if (kind != PreviewContentKind::pdf)
        drop(pdf_);
    if (kind != PreviewContentKind::model3D)
        drop(model_);
    if (kind != PreviewContentKind::unplayableMovie)
        drop(unplayable_);
}

// Needs inputs_ to be set. A view of the same kind is kept and only fed the new item; its
// callbacks are set once, when it is built, and therefore read inputs_ and load_ at the time they
// run.
void PreviewCenterView::showContent()
{
    const PreviewCenterInputs &in = *inputs_;
    const PreviewContentKind kind = contentKind(in.item, in.canUseOriginalFile);
    dismantleContentExcept(kind);
    shownKind_ = kind;
    QLayout *layout = content_->layout();
    const auto place = [layout](QWidget *view) {
        layout->addWidget(view);
        view->show();
    };
    const QUrl url = in.item.fileURL ? *in.item.fileURL : QUrl();
    switch (kind) {
    case PreviewContentKind::model3D:
        if (!model_)
            place(model_ = new Media3DModelView(content_, access_));
        model_->load(url);
        break;
    case PreviewContentKind::unplayableMovie:
        if (!unplayable_)
            place(unplayable_ = new UnplayableMovieView(content_, loader_));
        unplayable_->setItem(in.item, in.onOpen, in.onRevealInFinder);
        break;
    case PreviewContentKind::video:
        if (!video_)
            place(video_ = new MediaVideoPlayerView(content_, access_));
        video_->setUrl(url);
        break;
    case PreviewContentKind::audio:
        if (!audio_)
            place(audio_ = new MediaAudioPlayerView(content_, access_, loader_));
        audio_->setItem(in.item, url);
        break;
    case PreviewContentKind::pdf:
        if (!pdf_) {
            place(pdf_ = new MediaPDFView(content_, access_));
            pdf_->setCallbacks([this] { markFullResolutionFailed(); }, loadStep(&FullResolutionLoadState::documentOpened));
        }
        pdf_->load(url, load_.originalLoadRevision);
        break;
    case PreviewContentKind::image:
        if (!canvas_) {
            place(canvas_ = new PreviewImageCanvas(content_, loader_));
            canvas_->setZoom(in.zoom);
            canvas_->setOnSingleClick([this] {
                if (inputs_ && inputs_->onClose)
                    inputs_->onClose();
            });
            BrowserItemImageCallbacks callbacks;
            callbacks.onOriginalLoadStarted = loadStep(&FullResolutionLoadState::loadStarted);
            callbacks.onOriginalLoadSuccess = loadStep(&FullResolutionLoadState::loadSucceeded);
            callbacks.onOriginalLoadFailure = [this] { markFullResolutionFailed(); };
            callbacks.onOriginalLoadCancelled = loadStep(&FullResolutionLoadState::loadAbandoned);
            callbacks.onDisplayedPixelSize = [this](QSizeF size) {
                // An unchanged size is not passed on to the zoom controller again.
                if (load_.displayedImagePixelSize == size)
                    return;
                load_.displayedImagePixelSize = size;
                syncZoomImagePixelSize();
            };
            canvas_->image()->setCallbacks(std::move(callbacks));
        }
        imageInputs();
        break;
    }
    // A view placed just now lies above its older siblings, so the overlays are raised after each
    // change; the banner comes last and lies on top.
    capsule_->raise();
    banner_->raise();
}

// Wraps a step of the load state as a callback that also refreshes the capsule and the banner, so
// that no caller can do the one without the other.
std::function<void()> PreviewCenterView::loadStep(void (FullResolutionLoadState::*step)())
{
    return [this, step] {
        (load_.*step)();
        showLoadState();
    };
}

// Both inputs_ and canvas_ must exist. Serves showContent and the retry alike, so that both load
// with the same settings and the current load revision.
void PreviewCenterView::imageInputs()
{
    const PreviewCenterInputs &in = *inputs_;
    canvas_->image()->setInputs(BrowserItemImageInputs::of(in.item, maximumImagePixelSize, in.canUseOriginalFile,
                                                            !in.canUseOriginalFile, load_.originalLoadRevision));
}

void PreviewCenterView::markFullResolutionFailed()
{
    // An original that opens for reading failed in its decoder, which access would not mend.
    const bool readable = inputs_ && inputs_->item.fileURL && RegularFile::open(inputs_->item.fileURL->toLocalFile());
    bannerText_->setText(readable ? QStringLiteral("The original can be read but could not be decoded.")
                                  : QStringLiteral("Full resolution needs access to originals."));
    // Also offered when the item has no file URL, since readable is false then. Text and button
    // are set before showLoadState, because placeOverlays takes the banner's size from its
    // contents.
    retry_->setVisible(!readable);
    load_.loadFailed();
    showLoadState();
    if (inputs_ && inputs_->onOriginalLoadFailed)
        inputs_->onOriginalLoadFailed();
}

void PreviewCenterView::retryWithOriginalAccess()
{
    if (!inputs_)
        return;
    if (inputs_->onGrantOriginalAccess)
        inputs_->onGrantOriginalAccess();
    // The load state moves first, as the calls below pass its originalLoadRevision on.
    load_.retried();
    if (canvas_ && shownKind_ == PreviewContentKind::image)
        imageInputs();
    else if (pdf_ && shownKind_ == PreviewContentKind::pdf && inputs_->item.fileURL)
        pdf_->load(*inputs_->item.fileURL, load_.originalLoadRevision);
    showLoadState();
}

// isHidden tells the widget's own state, so the answer holds even while the window is not on
// screen, where isVisible would be false.
bool PreviewCenterView::isBannerShown() const
{
    return !banner_->isHidden();
}

bool PreviewCenterView::isCapsuleShown() const
{
    return !capsule_->isHidden();
}

void PreviewCenterView::showLoadState()
{
    // A failed load alone does not raise the banner: the original must be marked available, and
    // the content must be an image or a PDF, the two kinds that retryWithOriginalAccess can load
    // again.
    const bool bannerDue = inputs_ && load_.didFail &&
                           inputs_->item.originalStatus == BrowserItemOriginalStatus::available &&
                           (shownKind_ == PreviewContentKind::image || shownKind_ == PreviewContentKind::pdf);
    const bool capsuleDue = load_.isLoading && shownKind_ == PreviewContentKind::image;
    banner_->setVisible(bannerDue);
    capsule_->setVisible(capsuleDue);
    // Placed after the visibility is set, and on every call, since the banner's text and button
    // may have changed its size.
    placeOverlays();
}

void PreviewCenterView::placeOverlays()
{
    const QRect area = content_->rect();
    const QSize capsule = capsule_->sizeHint();
    capsule_->setGeometry(QRect(area.center().x() - capsule.width() / 2, area.center().y() - capsule.height() / 2,
                                capsule.width(), capsule.height()));
    // The banner keeps a gap below it: in an area 400 high bottom() is 399, so a banner of 40
    // starts at 399 - 18 - 40 = 341. A hidden retry button takes no room in the size hint, which
    // makes the banner narrower.
    const QSize banner = banner_->sizeHint();
    banner_->setGeometry(QRect(area.center().x() - banner.width() / 2, area.bottom() - 18 - banner.height(),
                               banner.width(), banner.height()));
}

void PreviewCenterView::showEvent(QShowEvent *event)
{
    PreviewCenterHost::showEvent(event);
    announceItem();
}

void PreviewCenterView::hideEvent(QHideEvent *event)
{
    PreviewCenterHost::hideEvent(event);
    // The controller may outlast this visit; showEvent announces the item to it again.
    if (zoom_)
        zoom_->setAvailable(false);
    // Leaving the media view starts the next visit from the initial state.
    load_.itemChanged();
    showLoadState();
}

void PreviewCenterView::resizeEvent(QResizeEvent *event)
{
    PreviewCenterHost::resizeEvent(event);
    placeOverlays();
}

void PreviewCenterView::contextMenuEvent(QContextMenuEvent *event)
{
    // Both are in this view's coordinates, so a right click on the header or the path bar opens no
    // menu.
    if (!inputs_ || !content_->geometry().contains(event->pos()))
        return;
    QMenu menu(this);
    for (const PreviewMenuEntry &entry : contextMenuEntries(*inputs_)) {
        if (entry.isSeparator) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(entry.title);
        action->setEnabled(static_cast<bool>(entry.action));
        // The connection keeps its own copy of the action, so it does not depend on inputs_, which
        // apply may replace while the menu is open.
        if (entry.action)
            QObject::connect(action, &QAction::triggered, &menu, entry.action);
    }
    menu.exec(event->globalPos());
}

} // namespace pondlark
