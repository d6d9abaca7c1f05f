// The preview header and the framed picture with its background measurement.
#include "metadata/views/MetadataPreviewArea.h"

#include "appearance/AppPalette.h"
#include "appearance/views/RegionColors.h"
#include "metadata/MetadataPreviewAspect.h"
#include "metadata/views/MetadataSectionHeader.h"
#include "preview/BrowserItemImage.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <cmath>

namespace pondlark {

namespace {

// Every item is requested with this limit, whatever width the panel has, so dragging the panel
// wider or narrower leaves this input unchanged.
constexpr int maximumPreviewPixelSize = 2048;

} // namespace

// The closing applyHeight runs with width 0 and no ratio, so the widget has a fixed height even
// before the first setItem.
MetadataPreviewImage::MetadataPreviewImage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("metadata.preview.image"));
    setAutoFillBackground(true);
    applyRegionColors(*this, AppPalette::well());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    image_ = new BrowserItemImage(this);
    column->addWidget(image_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    applyHeight();
}

// Runs on every refresh. With an unchanged id only the width, the image inputs and the height are
// renewed; the ratio already found stays, and no second measurement starts.
void MetadataPreviewImage::setItem(const BrowserItem &item, double previewWidth)
{
    previewWidth_ = previewWidth;
    if (itemID_ != item.id) {
        itemID_ = item.id;
        // The previous item's ratio and any measurement still running for it go at once.
        ++ticket_;
        resolvedAspectRatio_ = MetadataPreviewAspect::quickAspectRatio(item);
        if (!resolvedAspectRatio_)
            measure(item);
    }
    image_->setInputs(
        BrowserItemImageInputs::of(item, maximumPreviewPixelSize, item.isVideo() || item.isAudio(), true));
    applyHeight();
}

void MetadataPreviewImage::measure(const BrowserItem &item)
{
    // The lambda keeps the ticket by value and compares it on arrival. If A is measured under
    // ticket 1 and B is then shown, ticket_ is 2, so A's late result is dropped.
    const std::uint64_t ticket = ticket_;
    // As a child of this widget the watcher dies with it, so a measurement that ends later calls
    // nothing. Otherwise it is released through deleteLater, because it is still emitting its own
    // signal at that point.
    auto *watcher = new QFutureWatcher<std::optional<double>>(this);
    connect(watcher, &QFutureWatcher<std::optional<double>>::finished, this, [this, watcher, ticket] {
        watcher->deleteLater();
        const bool current = ticket == ticket_;
        if (current) {
            resolvedAspectRatio_ = watcher->result();
            applyHeight();
        }
        Q_EMIT measurementFinished(current);
    });
    // The pool thread works on its own copy, as the caller's reference may be gone before the
    // measurement runs. The future is set only after finished is connected, so that a quick result
    // cannot be missed.
    const BrowserItem copy = item;
    watcher->setFuture(
        QtConcurrent::run([copy] { return MetadataPreviewAspect::measuredAspectRatio(copy); }));
}

void MetadataPreviewImage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Off the screen the running measurement no longer counts; the next showing starts afresh.
    ++ticket_;
    // Without an id the next setItem counts as a new item, even for the same one, and looks up or
    // measures its ratio again.
    itemID_.reset();
}

void MetadataPreviewImage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (isPaletteChange(*event))
        applyRegionColors(*this, AppPalette::well());
}

void MetadataPreviewImage::applyHeight()
{
    setFixedHeight(
        int(std::lround(MetadataPreviewAspect::previewHeight(previewWidth_, resolvedAspectRatio_))));
}

MetadataPreviewArea::MetadataPreviewArea(std::function<void()> onToggle, QWidget *parent) : QWidget(parent)
{
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    header_ = new MetadataSectionHeader(tr("Preview"), QStringLiteral("metadata.preview.header"),
                                        MetadataSectionHeader::Insets{10, 8, 10}, this);
    // A click only reports to the owner; the header's chevron and the picture change when refresh
    // comes back with the new expanded value.
    connect(header_, &QAbstractButton::clicked, this, [onToggle = std::move(onToggle)] {
        if (onToggle)
            onToggle();
    });
    column_->addWidget(header_);
}

void MetadataPreviewArea::refresh(const BrowserItem &item, double previewWidth, bool expanded)
{
    header_->setExpanded(expanded);
    if (!expanded) {
        // Folding destroys the picture along with its watchers. The pointer must be cleared too,
        // since previewImage() and the next unfolding both test it.
        delete image_;
        image_ = nullptr;
        column_->setContentsMargins(0, 0, 0, 0);
        return;
    }
    if (!image_) {
        image_ = new MetadataPreviewImage(this);
        column_->addWidget(image_);
    }
    column_->setContentsMargins(0, 0, 0, 8);
    image_->setItem(item, previewWidth);
}

} // namespace pondlark
