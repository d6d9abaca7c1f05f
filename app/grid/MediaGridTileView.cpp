// The tile's rebuild, thumbnail request and painting.
#include "grid/MediaGridTileView.h"

#include "appearance/TintedIcon.h"
#include "diagnostics/ApplicationLog.h"
#include "grid/MediaGridPalette.h"
#include "thumbnails/ThumbnailMemoryCache.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <list>
#include <unordered_map>

namespace pondlark {

namespace {

// Exact numbers in a cache key as raw code units: no formatting, and no two values alike.
void appendRaw(QString &key, const void *data, std::size_t size)
{
    key.append(reinterpret_cast<const QChar *>(data), qsizetype(size / sizeof(QChar)));
}

void appendNumber(QString &key, double value)
{
    appendRaw(key, &value, sizeof value);
}

void appendNumber(QString &key, std::uint32_t value)
{
    appendRaw(key, &value, sizeof value);
}

QFont systemFont(double pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(int(pixelSize));
    font.setWeight(weight);
    return font;
}

const QFont &titleFont(bool semibold)
{
    static const QFont regular = systemFont(12, QFont::Normal);
    static const QFont bold = systemFont(12, QFont::DemiBold);
    return semibold ? bold : regular;
}

const QFont &lineFont(bool semibold)
{
    static const QFont regular = systemFont(11, QFont::Normal);
    static const QFont bold = systemFont(11, QFont::DemiBold);
    return semibold ? bold : regular;
}

// Tinted symbols are drawn once per name, size, colour and scale; painting only looks them up.
const QPixmap &symbolPixmap(const QString &name, double side, const QColor &color, double scale)
{
    static QHash<QString, QPixmap> pixmaps;
    const QString key = name + QLatin1Char('|') + QString::number(side) + QLatin1Char('|') +
                        QString::number(color.rgba()) + QLatin1Char('|') + QString::number(scale);
    auto found = pixmaps.find(key);
    if (found == pixmaps.end()) {
        const int pixels = int(std::ceil(side));
        found = pixmaps.insert(key, TintedIcon::make(name, pixels, color).pixmap(QSize(pixels, pixels), scale));
    }
    return found.value();
}

// Thumbnails fitted to image areas, shared by every tile: scrolling back over items, or two tiles
// of one item, scale each image once. Keyed by the image's data and the fitted size.
ThumbnailMemoryCache<std::shared_ptr<const QPixmap>> &fittedImages()
{
    static ThumbnailMemoryCache<std::shared_ptr<const QPixmap>> cache(600, std::int64_t(64) << 20);
    return cache;
}

std::shared_ptr<const QPixmap> fittedImage(const QImage &image, QSize box, double scale)
{
    const QSize size = image.size().scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QString key;
    key.reserve(16);
    const qint64 source = image.cacheKey();
    appendRaw(key, &source, sizeof source);
    appendNumber(key, std::uint32_t(size.width()));
    appendNumber(key, std::uint32_t(size.height()));
    appendNumber(key, scale);
    if (auto cached = fittedImages().value(key))
        return std::move(*cached);
    // Bucketed decodes are at most about twice the area they fill, where bilinear filtering is
    // sharp enough and several times cheaper than a box filter.
    QPixmap pixmap(size);
    if (image.hasAlphaChannel())
        pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    painter.end();
    pixmap.setDevicePixelRatio(scale);
    auto made = std::make_shared<const QPixmap>(std::move(pixmap));
    fittedImages().insert(key, made, std::int64_t(size.width()) * size.height() * 4);
    return made;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// A square border drawn inside its rectangle, as a layer draws it: four filled edges, several
// times cheaper to rasterise than a stroked outline.
void strokeInside(QPainter &painter, const QRectF &rect, const QColor &color, double width)
{
    if (width <= 0)
        return;
    painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), width), color);
    painter.fillRect(QRectF(rect.left(), rect.bottom() - width, rect.width(), width), color);
    painter.fillRect(QRectF(rect.left(), rect.top() + width, width, rect.height() - 2 * width), color);
    painter.fillRect(QRectF(rect.right() - width, rect.top() + width, width, rect.height() - 2 * width), color);
}

// The selected tile's rounded background or border, drawn once per size, colour and scale:
// antialiased rounded shapes are the costliest part of painting a selection otherwise.
const QPixmap &selectionShape(QSizeF size, const QColor &color, double borderWidth, double scale)
{
    static QHash<QString, QPixmap> shapes;
    const QString key = QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()) +
                        QLatin1Char('|') + QString::number(color.rgba()) + QLatin1Char('|') +
                        QString::number(borderWidth) + QLatin1Char('|') + QString::number(scale);
    auto found = shapes.find(key);
    if (found != shapes.end())
        return found.value();
    if (shapes.size() > 64)
        shapes.clear();
    QPixmap pixmap(QSize(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale))));
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF rect(QPointF(0, 0), size);
    constexpr double radius = 4;
    if (borderWidth > 0) {
        painter.setPen(QPen(color, borderWidth));
        painter.setBrush(Qt::NoBrush);
        const double inset = borderWidth / 2;
        painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(rect, radius, radius);
    }
    painter.end();
    return shapes.insert(key, pixmap).value();
}

} // namespace

struct MediaGridTileView::Setup {
    // What it was made from.
    std::optional<std::int64_t> itemsRevision;
    BrowserItem item;
    MediaGridTileConfiguration configuration;
    double thumbnailSize = 0;
    double cellWidth = 0;
    std::int64_t textLineCount = 0;

    // The visible lines, in order.
    struct Line {
        QString text;
        TextRole role = TextRole::title;
        const QFont *font = nullptr;
        QRectF frame;
    };
    std::vector<Line> lines;
    QString toolTip;
    QString accessibilityLabel;
    QString accessibilityHelp;
    QString placeholderName;
    ThumbnailImageRequest request;
    QString sourceKey;
    QString requestKey;

    // The look last drawn from this set-up and what else it was drawn for. Held weakly: the look
    // cache alone decides how long a look lives.
    struct LookState {
        qint64 image = 0;
        double scale = 1;
        bool placeholderHidden = false;
        bool isSelected = false;
        bool isPrimary = false;
        bool isDark = false;
        QRgb background = 0;
        QRgb accent = 0;
        QPointF fraction;
        friend bool operator==(const LookState &, const LookState &) = default;
    };
    mutable std::optional<LookState> lookState;
    mutable std::weak_ptr<const FinishedLook> look;
    // The image last fitted for a tile of this set-up, and what it was fitted from; held weakly
    // as well.
    struct Fitted {
        qint64 image = 0;
        QSize box;
        double scale = 1;
        friend bool operator==(const Fitted &, const Fitted &) = default;
    };
    mutable std::optional<Fitted> fittedFrom;
    mutable std::weak_ptr<const QPixmap> fitted;

    bool isFor(std::int64_t revision, const BrowserItem &other, const MediaGridTileConfiguration &otherConfiguration,
               const MediaGridMetrics &metrics) const
    {
        return itemsRevision == revision && thumbnailSize == metrics.thumbnailSize &&
               cellWidth == metrics.cellWidth() && textLineCount == metrics.textLineCount() &&
               configuration == otherConfiguration && item == other;
    }

    static std::shared_ptr<const Setup> make(const BrowserItem &item, const MediaGridTileConfiguration &configuration,
                                             const MediaGridMetrics &metrics, std::optional<std::int64_t> revision);
};

namespace {

// The set-ups of the items shown lately, one per item identifier: scrolling back over a page, or
// a page step between two places, makes no line, text or request again. Only the main thread
// configures tiles.
class TileSetups {
public:
    using Setup = MediaGridTileView::Setup;

    static TileSetups &shared()
    {
        static TileSetups setups;
        return setups;
    }

    std::shared_ptr<const Setup> setup(const BrowserItem &item, const MediaGridTileConfiguration &configuration,
                                       const MediaGridMetrics &metrics, std::int64_t revision)
    {
        const auto found = index_.find(item.id);
        if (found != index_.end()) {
            const std::shared_ptr<const Setup> &known = *found->second;
            if (known->isFor(revision, item, configuration, metrics)) {
                order_.splice(order_.begin(), order_, found->second);
                return known;
            }
            order_.erase(found->second);
            index_.erase(found);
        }
        auto made = Setup::make(item, configuration, metrics, revision);
        order_.push_front(made);
        index_.emplace(item.id, order_.begin());
        while (order_.size() > limit) {
            index_.erase(order_.back()->item.id);
            order_.pop_back();
        }
        return made;
    }

private:
    static constexpr std::size_t limit = 256;
    std::list<std::shared_ptr<const Setup>> order_;
    std::unordered_map<Uuid, std::list<std::shared_ptr<const Setup>>::iterator> index_;
};

} // namespace

std::shared_ptr<const MediaGridTileView::Setup>
MediaGridTileView::Setup::make(const BrowserItem &item, const MediaGridTileConfiguration &configuration,
                               const MediaGridMetrics &metrics, std::optional<std::int64_t> revision)
{
    auto setup = std::make_shared<Setup>();
    setup->itemsRevision = revision;
    setup->item = item;
    setup->configuration = configuration;
    setup->thumbnailSize = metrics.thumbnailSize;
    setup->cellWidth = metrics.cellWidth();
    setup->textLineCount = metrics.textLineCount();

    std::vector<Line> &lines = setup->lines;
    std::vector<QString> metadataLines;
    for (const BrowserMetadataField field : configuration.metadataFields) {
        if (const auto text = metadataFieldText(item, field, configuration.metadataDateFormat))
            metadataLines.push_back(metadataLineLabel(field) + QStringLiteral(": ") + *text);
    }
    const std::optional<QString> status = item.cardStatusText(
        {configuration.isMissingOriginal, configuration.isOriginalChecked, configuration.cannotBeShown});
    if (configuration.showsFileNames) {
        lines.push_back({item.title, TextRole::title, &titleFont(false), {}});
        for (QString &text : metadataLines)
            lines.push_back({std::move(text), TextRole::secondary, &lineFont(false), {}});
        if (status && metadataLines.empty() &&
            configuration.thumbnailSize >= MediaGridMetrics::secondLineThreshold) {
            if (configuration.isMissingOriginal || configuration.cannotBeShown)
                lines.push_back({*status, TextRole::missing, &lineFont(true), {}});
            else
                lines.push_back({*status, TextRole::secondary, &lineFont(false), {}});
        }
    } else {
        for (QString &text : metadataLines)
            lines.push_back({std::move(text), TextRole::secondary, &lineFont(false), {}});
    }
    // The cell's height was computed for this many lines: the surplus is dropped, not squeezed.
    const auto lineCount = std::size_t(std::max<std::int64_t>(0, metrics.textLineCount()));
    if (lines.size() > lineCount)
        lines.resize(lineCount);
    const double width = metrics.cellWidth() - 2 * MediaGridMetrics::cellMargin;
    const double top = metrics.imageAreaHeight() + 14;
    for (std::size_t index = 0; index < lines.size(); ++index)
        lines[index].frame = QRectF(MediaGridMetrics::cellMargin, top + 22 * double(index), width,
                                    MediaGridMetrics::textLineHeight);

    // Titles come from outside (file names, catalog names): they are kept as plain text here and
    // shown as plain text by the grid's tooltip.
    setup->accessibilityLabel = item.title;
    const QString source = item.source.isIViewCatalog() ? QStringLiteral("iView: ") + item.source.name
                                                        : QStringLiteral("Imported file");
    setup->accessibilityHelp = status ? source + QStringLiteral(". ") + *status : source + u'.';
    setup->toolTip = status ? source + QLatin1Char('\n') + *status : source;

    setup->placeholderName = QStringLiteral("photo");
    if (item.kindDisplayName() == QLatin1String("Movie"))
        setup->placeholderName = QStringLiteral("film");
    else if (item.isAudio())
        setup->placeholderName = QStringLiteral("waveform");

    setup->request = mediaGridThumbnailRequest(item, thumbnailPixelSizeBucket(configuration.thumbnailSize),
                                               configuration.allowsOriginalFileFallback, true);
    setup->sourceKey = setup->request.sourceCacheKey();
    setup->requestKey = mediaGridThumbnailRequestKey(setup->sourceKey, setup->request.maxPixelSize);
    return setup;
}

MediaGridTileView::MediaGridTileView() : loader_(std::make_shared<DefaultMediaGridThumbnailLoader>()) {}

MediaGridTileView::~MediaGridTileView()
{
    cancelLoadTask();
}

void MediaGridTileView::configure(const BrowserItem &item, const MediaGridMetrics &metrics,
                                  const MediaGridTileConfiguration &configuration, bool isSelected, bool isPrimary,
                                  std::shared_ptr<MediaGridThumbnailLoading> loader,
                                  std::optional<std::int64_t> itemsRevision)
{
    if (loader)
        loader_ = std::move(loader);
    const bool rebuild = !metrics_ || metrics_->thumbnailSize != metrics.thumbnailSize ||
                         metrics_->cellWidth() != metrics.cellWidth() ||
                         metrics_->textLineCount() != metrics.textLineCount() || !configuration_ ||
                         *configuration_ != configuration || !displayedItem_ || !(*displayedItem_ == item);
    metrics_ = metrics;
    itemID_ = item.id;
    if (rebuild) {
        ++rebuildCount_;
        contentChanged();
        displayedItem_ = item;
        configuration_ = configuration;
        applyGeometry();
        setup_ = itemsRevision ? TileSetups::shared().setup(item, configuration, metrics, *itemsRevision)
                               : Setup::make(item, configuration, metrics, std::nullopt);
        applySetup(*setup_);
        missingBadgeHidden_ = !configuration.isMissingOriginal;
        requestThumbnail(*setup_);
    }
    isSelected_ = isSelected;
    isPrimary_ = isPrimary;
    updateTitleFonts();
}

void MediaGridTileView::prepareForReuse()
{
    cancelLoadTask();
    requestKey_.reset();
    displayedImageKey_.reset();
    configuration_.reset();
    displayedItem_.reset();
    itemID_.reset();
    isSelected_ = false;
    isPrimary_ = false;
    currentImage_.reset();
    scaledImage_ = QPixmap();
    contentChanged();
    lookState_.reset();
    look_.reset();
    setup_.reset();
}

double MediaGridTileView::missingBadgeSide(double thumbnailSize)
{
    if (thumbnailSize >= 220)
        return 22;
    return thumbnailSize >= 140 ? 18 : 15;
}

double MediaGridTileView::missingBadgeInset(double thumbnailSize)
{
    return thumbnailSize >= 140 ? 5 : 3;
}

void MediaGridTileView::applyGeometry()
{
    const double t = metrics_->thumbnailSize;
    const double width = metrics_->cellWidth();
    const double height = metrics_->imageAreaHeight();
    const double margin = MediaGridMetrics::cellMargin;
    imageHostFrame_ = QRectF(margin, margin, width - 2 * margin, height);
    placeholderFrame_ = QRectF(margin + (width - 2 * margin - placeholderSide) / 2,
                               margin + (height - placeholderSide) / 2, placeholderSide, placeholderSide);
    // The badge sits in the lower right corner of the image area, inset from both edges.
    const double side = missingBadgeSide(t);
    const double inset = missingBadgeInset(t);
    missingBadgeFrame_ = QRectF(margin + width - 2 * margin - side - inset, margin + height - inset - side, side, side);
    rescaleImage();
}

void MediaGridTileView::applySetup(const Setup &setup)
{
    const std::vector<Setup::Line> &lines = setup.lines;
    while (labels_.size() < lines.size())
        labels_.emplace_back();
    textRoles_.clear();
    for (std::size_t index = 0; index < labels_.size(); ++index) {
        Label &label = labels_[index];
        if (index >= lines.size()) {
            label.hidden = true;
            continue;
        }
        label.hidden = false;
        label.string = lines[index].text;
        label.frame = lines[index].frame;
        label.laidOut.reset();
        label.otherWeight.reset();
        setLabelFont(label, *lines[index].font);
        textRoles_.push_back(lines[index].role);
    }
    accessibilityLabel_ = setup.accessibilityLabel;
    accessibilityHelp_ = setup.accessibilityHelp;
    toolTip_ = setup.toolTip;
    placeholderName_ = setup.placeholderName;
}

void MediaGridTileView::setLabelFont(Label &label, const QFont &font)
{
    label.font = font;
}

const QStaticText &MediaGridTileView::laidOutText(const Label &label)
{
    if (label.laidOut && label.laidOut->first == label.font)
        return label.laidOut->second;
    if (label.otherWeight && label.otherWeight->first == label.font) {
        std::swap(label.laidOut, label.otherWeight);
        return label.laidOut->second;
    }
    if (label.laidOut)
        label.otherWeight = std::move(label.laidOut);
    const QFont &font = label.font;
    const auto laidOut = [&font](const QString &text) {
        QStaticText made(text);
        made.setTextFormat(Qt::PlainText);
        made.setPerformanceHint(QStaticText::AggressiveCaching);
        made.prepare(QTransform(), font);
        return made;
    };
    // Most lines fit: they are laid out once, and only a longer one again, elided.
    QStaticText text = laidOut(label.string);
    if (text.size().width() > label.frame.width())
        text = laidOut(QFontMetricsF(font).elidedText(label.string, Qt::ElideRight, label.frame.width()));
    label.laidOut.emplace(font, std::move(text));
    return label.laidOut->second;
}

void MediaGridTileView::updateTitleFonts()
{
    for (std::size_t index = 0; index < textRoles_.size() && index < labels_.size(); ++index) {
        if (textRoles_[index] == TextRole::title)
            setLabelFont(labels_[index], titleFont(isSelected_));
    }
}

void MediaGridTileView::requestThumbnail(const Setup &setup)
{
    const ThumbnailImageRequest &request = setup.request;
    const QString &sourceKey = setup.sourceKey;
    const QString &key = setup.requestKey;
    // The image on screen or the load under way already serves this request.
    if (requestKey_ == key)
        return;
    cancelLoadTask();
    requestKey_ = key;
    if (auto image = loader_->cachedImageOfSource(request, sourceKey, false)) {
        displayImage(*image, key);
        // A thumbnail shown from memory becomes visible as much as one that had to load.
        logFirstVisibleThumbnail();
        return;
    }
    if (auto smaller = loader_->cachedImageOfSource(request, sourceKey, true))
        displayImage(*smaller, key);
    else
        clearImage();

    auto task = std::make_shared<LoadTask>();
    loadTask_ = task;
    const auto delay = std::chrono::milliseconds(request.loadDelayNanoseconds() / 1'000'000);
    // The debounce: a tile that scrolls past within it is reused or destroyed, which stops the
    // task before any decode starts. A stopped task never touches the tile again.
    QTimer::singleShot(delay, [this, task, request, key, loader = loader_] {
        if (task->stop.stop_requested())
            return;
        loader->loadImage(request, ThumbnailImageLoadPriority::grid, task->stop.get_token(),
                          [this, task, key](std::optional<QImage> image) {
                              if (task->stop.stop_requested() || requestKey_ != key)
                                  return;
                              if (!image) {
                                  noteImageUnavailable();
                                  return;
                              }
                              ++loadedImageApplyCount_;
                              displayImage(*image, key);
                              logFirstVisibleThumbnail();
                              if (onImageChanged)
                                  onImageChanged();
                          });
    });
}

void MediaGridTileView::noteImageUnavailable()
{
    // Sounds, films and models have placeholders of their own, and a missing original says so
    // already: only a still image that could be read and gave nothing cannot be shown.
    if (!onImageUnavailable || !displayedItem_ || !configuration_ || !displayedItem_->isImage() ||
        !configuration_->allowsOriginalFileFallback || configuration_->isMissingOriginal ||
        configuration_->cannotBeShown)
        return;
    onImageUnavailable(displayedItem_->id);
}

void MediaGridTileView::cancelLoadTask()
{
    if (loadTask_)
        loadTask_->stop.request_stop();
    loadTask_.reset();
}

void MediaGridTileView::displayImage(const QImage &image, const QString &key)
{
    currentImage_ = image;
    rescaleImage();
    placeholderHidden_ = true;
    displayedImageKey_ = key;
    contentChanged();
}

void MediaGridTileView::clearImage()
{
    currentImage_.reset();
    scaledImage_ = QPixmap();
    placeholderHidden_ = false;
    displayedImageKey_.reset();
    contentChanged();
}

void MediaGridTileView::setBackingScale(double scale)
{
    if (scale <= 0 || scale == backingScale_)
        return;
    backingScale_ = scale;
    rescaleImage();
}

void MediaGridTileView::rescaleImage()
{
    contentChanged();
    if (!currentImage_ || currentImage_->isNull() || imageHostFrame_.isEmpty()) {
        scaledImage_ = QPixmap();
        return;
    }
    // Fitted into the image area at the screen's pixel density, once; painting draws it 1:1.
    const QSize target(int(std::ceil(imageHostFrame_.width() * backingScale_)),
                       int(std::ceil(imageHostFrame_.height() * backingScale_)));
    const Setup::Fitted wanted{currentImage_->cacheKey(), target, backingScale_};
    if (setup_ && setup_->fittedFrom == wanted) {
        if (auto known = setup_->fitted.lock()) {
            scaledImage_ = *known;
            return;
        }
    }
    auto fitted = fittedImage(*currentImage_, target, backingScale_);
    scaledImage_ = *fitted;
    if (setup_) {
        setup_->fittedFrom = wanted;
        setup_->fitted = std::move(fitted);
    }
}

QStringList MediaGridTileView::lineTexts() const
{
    QStringList texts;
    for (const Label &label : labels_) {
        if (!label.hidden)
            texts.append(label.string);
    }
    return texts;
}

MediaGridTileView::Look MediaGridTileView::look(const QPalette &palette) const
{
    const bool dark = AppPalette::isDark(palette);
    const QColor accent = palette.color(QPalette::Highlight);
    const bool missing = configuration_ && configuration_->isMissingOriginal;
    Look look;
    look.tileBackground = isSelected_ ? withAlpha(accent, 0.12) : QColor(Qt::transparent);
    look.tileBorder = withAlpha(accent, isPrimary_ ? 0.85 : 0.62);
    look.tileBorderWidth = isSelected_ ? 2 : 0;
    look.imageWell = MediaGridPalette::imageWell().resolve(dark);
    if (isSelected_ && isPrimary_)
        look.imageBorder = MediaGridPalette::strongText().resolve(dark);
    else if (isSelected_)
        look.imageBorder = accent;
    else
        look.imageBorder = MediaGridPalette::imageBorder().resolve(dark);
    look.imageBorderWidth = isSelected_ ? 2 : 0.5;
    look.missingBorder = MediaGridPalette::missingOriginal().resolve(dark);
    look.missingBorderWidth = missing ? (isSelected_ ? 1 : 1.5) : 0;
    look.titleText = isSelected_ ? MediaGridPalette::strongText().resolve(dark) : MediaGridPalette::titleText().resolve(dark);
    look.secondaryText = MediaGridPalette::secondaryText().resolve(dark);
    look.missingText = MediaGridPalette::missingOriginal().resolve(dark);
    look.placeholderTint = MediaGridPalette::secondaryText().resolve(dark);
    return look;
}

const QString &MediaGridTileView::contentKey() const
{
    if (!contentKey_.isEmpty())
        return contentKey_;
    // Everything the look is drawn from but the selection and the palette, which the look cache
    // adds: two tiles with equal keys draw the same pixels.
    QString key;
    key.reserve(96);
    appendNumber(key, metrics_->thumbnailSize);
    appendNumber(key, metrics_->cellWidth());
    appendNumber(key, metrics_->cellHeight());
    appendNumber(key, backingScale_);
    appendNumber(key, std::uint32_t((configuration_ && configuration_->isMissingOriginal ? 1 : 0) |
                                    (missingBadgeHidden_ ? 2 : 0) | (placeholderHidden_ ? 4 : 0)));
    const qint64 image = scaledImage_.isNull() ? 0 : scaledImage_.cacheKey();
    appendRaw(key, &image, sizeof image);
    // Names and lines are counted, so no text can pose as another field.
    const QString placeholder = placeholderName_.value_or(QString());
    appendNumber(key, std::uint32_t(placeholder.size()));
    key += placeholder;
    for (std::size_t index = 0; index < textRoles_.size() && index < labels_.size(); ++index) {
        if (labels_[index].hidden)
            continue;
        appendNumber(key, std::uint32_t(int(textRoles_[index]) << 24) | std::uint32_t(labels_[index].string.size()));
        key += labels_[index].string;
    }
    contentKey_ = std::move(key);
    return contentKey_;
}

namespace {

// Finished tile looks, shared by every tile: a row scrolled back into view, or shown by a recycled
// tile, is one lookup. Keyed by what the look is drawn from.
template <typename Look> ThumbnailMemoryCache<Look> &tileLooks()
{
    static ThumbnailMemoryCache<Look> cache(1024, std::int64_t(48) << 20);
    return cache;
}

} // namespace

const MediaGridTileView::FinishedLook &MediaGridTileView::finishedLook(QPointF fraction, const QPalette &palette,
                                                                       const QColor &background) const
{
    const QColor accent = palette.color(QPalette::Highlight);
    const LookState state{contentGeneration_, isSelected_, isPrimary_, background.rgba(), accent.rgba(),
                          AppPalette::isDark(palette), fraction};
    if (lookState_ && *lookState_ == state && look_)
        return *look_;
    lookState_ = state;
    // The set-up holds everything the look is drawn from but the image, the scale, the
    // selection and the palette: with those equal, the look last drawn from it is this one.
    std::optional<Setup::LookState> setupState;
    if (setup_) {
        setupState = Setup::LookState{scaledImage_.isNull() ? 0 : scaledImage_.cacheKey(),
                                      backingScale_,
                                      placeholderHidden_,
                                      state.isSelected,
                                      state.isPrimary,
                                      state.isDark,
                                      state.background,
                                      state.accent,
                                      fraction};
        if (setup_->lookState == setupState) {
            if (auto known = setup_->look.lock()) {
                look_ = std::move(known);
                return *look_;
            }
        }
    }
    const auto remember = [&] {
        if (setupState) {
            setup_->lookState = setupState;
            setup_->look = look_;
        }
    };
    QString key = contentKey();
    appendNumber(key, std::uint32_t((state.isSelected ? 1 : 0) | (state.isPrimary ? 2 : 0) | (state.isDark ? 4 : 0)));
    appendNumber(key, std::uint32_t(state.background));
    appendNumber(key, std::uint32_t(state.accent));
    appendNumber(key, fraction.x());
    appendNumber(key, fraction.y());
    if (auto cached = tileLooks<std::shared_ptr<const FinishedLook>>().value(key)) {
        look_ = std::move(*cached);
        remember();
        return *look_;
    }
    // Drawn on the background it will cover, in the format a window or an image target blends
    // into, at the same sub-pixel offset: the copy then leaves the same pixels as drawing the
    // parts in place would.
    const double scale = backingScale_;
    const int lead = lookLead();
    const QSize pixels(lead + int(std::ceil(metrics_->cellWidth() * scale + fraction.x())),
                       int(std::ceil(metrics_->cellHeight() * scale + fraction.y())));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF origin = QPointF(lead, 0) + fraction / scale;
    paintParts(painter, origin, palette);
    painter.end();
    auto made = std::make_shared<FinishedLook>();
    // Opaque, so it becomes a pixmap without alpha and draws as a plain copy.
    made->pixmap = QPixmap::fromImage(std::move(image));
    look_ = std::move(made);
    tileLooks<std::shared_ptr<const FinishedLook>>().insert(key, look_,
                                                            std::int64_t(pixels.width()) * pixels.height() * 4);
    remember();
    return *look_;
}

void MediaGridTileView::paint(QPainter &painter, QPointF origin, const QPalette &palette, QRegion *covered) const
{
    if (!covered) {
        paintLook(painter, origin, palette, nullptr);
        return;
    }
    std::vector<QRect> rects;
    paintLook(painter, origin, palette, &rects);
    for (const QRect &rect : rects)
        *covered += rect;
}

void MediaGridTileView::paint(QPainter &painter, QPointF origin, const QPalette &palette,
                              std::vector<QRect> &covered) const
{
    paintLook(painter, origin, palette, &covered);
}

void MediaGridTileView::paintLook(QPainter &painter, QPointF origin, const QPalette &palette,
                                  std::vector<QRect> *covered) const
{
    if (!metrics_)
        return;
    const QColor background = MediaGridPalette::background().resolve(palette);
    // Drawn in place without the look cache, and over a translucent background, which would show
    // what lies beneath, which a cached look cannot know.
    if (background.alpha() != 255 || (configuration_ && !configuration_->cachesLooks)) {
        if (covered) {
            const QRect cell = QRectF(origin, QSizeF(metrics_->cellWidth(), metrics_->cellHeight())).toAlignedRect();
            painter.fillRect(cell, background);
            covered->push_back(cell);
        }
        paintParts(painter, origin, palette);
        return;
    }
    const double scale = backingScale_;
    const QPointF device = origin * scale;
    const QPointF whole(std::floor(device.x()), std::floor(device.y()));
    const FinishedLook &look = finishedLook(device - whole, palette, background);
    const int lead = lookLead();
    if (!covered || scale != 1) {
        if (lead > 0)
            painter.drawPixmap(whole / scale, look.pixmap,
                               QRectF(lead, 0, look.pixmap.width() - lead, look.pixmap.height()));
        else
            painter.drawPixmap(whole / scale, look.pixmap);
        return;
    }
    // The look is copied whole, with the gap to its left; the host fills the rest, the gaps
    // between rows, in rectangles of whole pixels.
    const QPoint at = whole.toPoint() - QPoint(lead, 0);
    painter.drawPixmap(at, look.pixmap);
    covered->push_back(QRect(at, look.pixmap.size()));
}

int MediaGridTileView::lookLead() const
{
    // The first column's gap is the outer inset, background all the same.
    static_assert(MediaGridMetrics::outerInset >= MediaGridMetrics::gap);
    return backingScale_ == 1 ? int(MediaGridMetrics::gap) : 0;
}

void MediaGridTileView::paintParts(QPainter &painter, QPointF origin, const QPalette &palette) const
{
    if (!metrics_)
        return;
    const Look colours = look(palette);
    const QRectF tile(origin, QSizeF(metrics_->cellWidth(), metrics_->cellHeight()));
    if (isSelected_)
        painter.drawPixmap(tile.topLeft(), selectionShape(tile.size(), colours.tileBackground, 0, backingScale_));

    const QRectF host = imageHostFrame_.translated(origin);
    painter.fillRect(host, colours.imageWell);
    if (!scaledImage_.isNull()) {
        const QSizeF size = scaledImage_.deviceIndependentSize();
        painter.drawPixmap(QPointF(host.x() + (host.width() - size.width()) / 2,
                                   host.y() + (host.height() - size.height()) / 2),
                           scaledImage_);
    }
    if (!placeholderHidden_ && placeholderName_)
        painter.drawPixmap(placeholderFrame_.translated(origin).topLeft(),
                           symbolPixmap(*placeholderName_, placeholderSide, colours.placeholderTint, backingScale_));
    strokeInside(painter, host, colours.imageBorder, colours.imageBorderWidth);
    strokeInside(painter, host, colours.missingBorder, colours.missingBorderWidth);
    if (!missingBadgeHidden_) {
        const QRectF badge = missingBadgeFrame_.translated(origin);
        const double side = badge.width();
        TintedIcon::paintFilledCircleBacking(painter, badge);
        painter.drawPixmap(badge.topLeft(), symbolPixmap(QStringLiteral("xmark.circle.fill"), side,
                                                         colours.missingBorder, backingScale_));
    }

    for (std::size_t index = 0; index < textRoles_.size() && index < labels_.size(); ++index) {
        const Label &label = labels_[index];
        if (label.hidden)
            continue;
        switch (textRoles_[index]) {
        case TextRole::title: painter.setPen(colours.titleText); break;
        case TextRole::secondary: painter.setPen(colours.secondaryText); break;
        case TextRole::missing: painter.setPen(colours.missingText); break;
        }
        painter.setFont(label.font);
        painter.drawStaticText(label.frame.topLeft() + origin, laidOutText(label));
    }
    if (isSelected_)
        painter.drawPixmap(tile.topLeft(),
                           selectionShape(tile.size(), colours.tileBorder, colours.tileBorderWidth, backingScale_));
}

} // namespace pondlark
