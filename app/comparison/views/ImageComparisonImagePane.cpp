// A comparison pane's load, canvas and status line.
#include "comparison/views/ImageComparisonImagePane.h"

#include <QGridLayout>
#include <QProgressBar>
#include <QVBoxLayout>

namespace pondlark {

using Source = ImageComparisonImageLoader::Source;

// The canvas, the busy bar and the message share one grid cell, so the latter two lie over the
// image and let the mouse through to the canvas. showLoader decides which of them is seen.
ImageComparisonImagePane::ImageComparisonImagePane(ImageComparisonImageLoader::Services services, QWidget *parent)
    : QWidget(parent), services_(std::move(services))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *area = new QGridLayout;
    area->setContentsMargins(0, 0, 0, 0);
    canvas_ = new ComparisonCanvasView(this);
    canvas_->setMinimumHeight(180);
    canvas_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    area->addWidget(canvas_, 0, 0);
    progress_ = new QProgressBar(this);
    // An empty range makes the bar a busy indicator, as no progress figure is available here.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumWidth(120);
    progress_->setAttribute(Qt::WA_TransparentForMouseEvents);
    area->addWidget(progress_, 0, 0, Qt::AlignCenter);
    unavailable_ = new QLabel(QStringLiteral("Image unavailable"), this);
    unavailable_->setStyleSheet(QStringLiteral("color: white;"));
    unavailable_->setAttribute(Qt::WA_TransparentForMouseEvents);
    area->addWidget(unavailable_, 0, 0, Qt::AlignCenter);
    column->addLayout(area, 1);
    status_ = new QLabel(this);
    status_->setContentsMargins(6, 6, 6, 6);
    status_->setAlignment(Qt::AlignCenter);
    status_->setForegroundRole(QPalette::PlaceholderText);
    QFont caption = status_->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    status_->setFont(caption);
    column->addWidget(status_);
    // This first loader is given nothing to load and is not connected. It keeps loader_ non-null
    // for showLoader until present, which finds identity_ empty, replaces it.
    loader_ = std::make_unique<ImageComparisonImageLoader>(services_);
    showLoader();
}

ImageComparisonImagePane::~ImageComparisonImagePane() = default;

QString ImageComparisonImagePane::statusText(Source source)
{
    // There is no default case, so a compiler can warn when a new source has no text here.
    switch (source) {
    case Source::loading:
        return QStringLiteral("Loading image\u2026");
    case Source::original:
        return QStringLiteral("Original \u2022 preview limited to 4,096 px");
    case Source::preview:
        return QStringLiteral("Catalog preview \u2022 original unavailable");
    case Source::unavailable:
        break;
    }
    return QStringLiteral("No readable original or catalog preview");
}

void ImageComparisonImagePane::present(const BrowserItem &item, const ImageComparisonViewport &viewport,
                                      int retryRevision, UndoManager *undoManager,
                                      std::function<void(const ImageComparisonViewport &)> onViewport,
                                      std::function<void()> onActivate)
{
    LoadIdentity identity{ImageComparisonImageRequest(item), retryRevision};
    // The request is compared apart from the retry count: a new request takes this branch whatever
    // the count, while the same request with the count gone from 2 to 3 takes the next one.
    if (!identity_ || !(identity_->request == identity.request)) {
        // Another item or another version of it: a fresh loader, so nothing of the old one shows.
        loader_ = std::make_unique<ImageComparisonImageLoader>(services_);
        connect(loader_.get(), &ImageComparisonImageLoader::changed, this, &ImageComparisonImagePane::showLoader);
        identity_ = identity;
        loader_->load(identity.request);
    } else if (identity_->retry != identity.retry) {
        identity_ = identity;
        // A recent failure would otherwise answer without trying.
        ImageComparisonImageLoader::forgetFailures(identity.request);
        // The loader itself stays, and with it its connection to showLoader, so the running load
        // has to be cancelled before the new one starts.
        loader_->cancel();
        loader_->load(identity.request);
    }
    // Set on each call, also when no load starts, since a zoom or pan changes the viewport while
    // the request stays the same.
    description_.viewport = viewport;
    description_.undoManager = undoManager;
    description_.onViewport = std::move(onViewport);
    description_.onActivate = std::move(onActivate);
    showLoader();
}

void ImageComparisonImagePane::showLoader()
{
    const Source source = loader_->source();
    description_.image = loader_->image();
    // The image has to be in description_ before this call, which hands the whole description to
    // the canvas.
    description_.updateView(*canvas_);
    progress_->setVisible(source == Source::loading);
    unavailable_->setVisible(source == Source::unavailable);
    status_->setText(statusText(source));
}

} // namespace pondlark
