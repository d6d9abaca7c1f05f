// One cell of the collection grid, as a light object the grid's viewport paints: the thumbnail in
// its image area (or a placeholder symbol), the missing-original badge and frame, the name,
// metadata and status lines, and the selection look. Lines and images are prepared when the tile
// rebuilds; the finished look is drawn once into an opaque pixmap per content, size, selection
// and palette, shared by every tile, so painting a tile is mostly one blit.
#pragma once

#include "browser/BrowserMetadataDateFormat.h"
#include "browser/BrowserMetadataField.h"
#include "grid/MediaGridMetrics.h"
#include "grid/MediaGridThumbnailLoading.h"
#include "items/BrowserItem.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QRectF>
#include <QRegion>
#include <QStaticText>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

class QPainter;

namespace pondlark {

struct MediaGridTileConfiguration {
    Uuid itemID;
    double thumbnailSize = 160;
    bool showsFileNames = true;
    std::vector<BrowserMetadataField> metadataFields;
    BrowserMetadataDateFormat metadataDateFormat;
    bool isMissingOriginal = false;
    // The original may be read, so a thumbnail may be decoded from it.
    bool allowsOriginalFileFallback = false;
    // Off, every paint draws the tile's parts in place instead of copying a finished look.
    bool cachesLooks = true;
    // A check of the disk has run, so the original's state may be told.
    bool isOriginalChecked = false;
    // Neither the catalog nor the original gave a picture.
    bool cannotBeShown = false;

    friend bool operator==(const MediaGridTileConfiguration &, const MediaGridTileConfiguration &) = default;
};

class MediaGridTileView {
public:
    enum class TextRole { title, secondary, missing };

    struct Label {
        QString string;
        QFont font;
        // Tile coordinates.
        QRectF frame;
        bool hidden = true;
        // Elided to the frame in the font it was laid out in; plain text, never markup. Laid out
        // only when a look is drawn, which a look already drawn by any tile spares.
        mutable std::optional<std::pair<QFont, QStaticText>> laidOut;
        // The same line laid out in the other title weight, kept so that selecting and
        // deselecting a tile lays out nothing again.
        mutable std::optional<std::pair<QFont, QStaticText>> otherWeight;
    };

    // The running thumbnail load; stopping it drops its answer.
    struct LoadTask {
        std::stop_source stop;
    };

    static constexpr double placeholderSide = 22;

    MediaGridTileView();
    ~MediaGridTileView();
    MediaGridTileView(const MediaGridTileView &) = delete;
    MediaGridTileView &operator=(const MediaGridTileView &) = delete;

    // The one update call, made whenever the grid supplies this tile for an index. Rebuilds only
    // when the metrics that shape the cell, the configuration or the item changed; otherwise it
    // only takes the selection. With the revision of the items the item belongs to, a rebuild
    // takes the lines, texts and request that a tile made for the same item, configuration and
    // cell shape in that revision, instead of making them again.
    void configure(const BrowserItem &item, const MediaGridMetrics &metrics,
                   const MediaGridTileConfiguration &configuration, bool isSelected, bool isPrimary,
                   std::shared_ptr<MediaGridThumbnailLoading> loader,
                   std::optional<std::int64_t> itemsRevision = std::nullopt);
    void prepareForReuse();

    void displayImage(const QImage &image, const QString &key);
    void clearImage();

    // The device pixels per point of the screen the tile is shown on; images are scaled for it.
    void setBackingScale(double scale);
    // Draws the tile with its top left corner at origin, over the grid's background; colours
    // resolve from the palette. With covered, at a density of 1, the background is not there
    // yet: the tile draws its whole look, its cell with the gap to its left, and adds what it drew
    // (in device pixels) to covered, for the host to fill the rest.
    void paint(QPainter &painter, QPointF origin, const QPalette &palette, QRegion *covered = nullptr) const;
    // The same, listing the covered rectangles (disjoint, in device pixels) instead: a host that
    // paints many tiles makes one region of them at the end.
    void paint(QPainter &painter, QPointF origin, const QPalette &palette, std::vector<QRect> &covered) const;
    // The same drawing part by part, without the look cache: what the cached look holds.
    void paintParts(QPainter &painter, QPointF origin, const QPalette &palette) const;

    // Run when a finished load changed the image, so that the host repaints the tile.
    std::function<void()> onImageChanged;
    // Run when a still image whose original may be read gave no picture at all.
    std::function<void(const Uuid &item)> onImageUnavailable;

    // What tests and the grid read.
    const std::optional<Uuid> &itemID() const { return itemID_; }
    const std::optional<MediaGridTileConfiguration> &configuration() const { return configuration_; }
    const std::optional<BrowserItem> &displayedItem() const { return displayedItem_; }
    const std::optional<MediaGridMetrics> &metrics() const { return metrics_; }
    bool isSelected() const { return isSelected_; }
    bool isPrimary() const { return isPrimary_; }
    const std::optional<QString> &requestKey() const { return requestKey_; }
    const std::optional<QString> &displayedImageKey() const { return displayedImageKey_; }
    bool hasLoadTask() const { return loadTask_ != nullptr; }
    const std::optional<QString> &placeholderName() const { return placeholderName_; }
    bool isPlaceholderHidden() const { return placeholderHidden_; }
    const std::optional<QImage> &currentImage() const { return currentImage_; }
    const QPixmap &scaledImage() const { return scaledImage_; }
    std::int64_t loadedImageApplyCount() const { return loadedImageApplyCount_; }
    std::int64_t rebuildCount() const { return rebuildCount_; }
    const std::vector<TextRole> &textRoles() const { return textRoles_; }
    const std::vector<Label> &labels() const { return labels_; }
    // The visible lines' texts, in order.
    QStringList lineTexts() const;
    bool isMissingBadgeHidden() const { return missingBadgeHidden_; }
    QRectF imageHostFrame() const { return imageHostFrame_; }
    QRectF placeholderFrame() const { return placeholderFrame_; }
    // Tile coordinates.
    QRectF missingBadgeFrame() const { return missingBadgeFrame_; }
    const QString &toolTip() const { return toolTip_; }
    const QString &accessibilityLabel() const { return accessibilityLabel_; }
    const QString &accessibilityHelp() const { return accessibilityHelp_; }

    // The look's values for a palette, as painted.
    struct Look {
        QColor tileBackground;
        QColor tileBorder;
        double tileBorderWidth = 0;
        QColor imageWell;
        QColor imageBorder;
        double imageBorderWidth = 0;
        QColor missingBorder;
        double missingBorderWidth = 0;
        QColor titleText;
        QColor secondaryText;
        QColor missingText;
        QColor placeholderTint;
    };
    Look look(const QPalette &palette) const;

    // The badge's side and inset for a thumbnail size.
    static double missingBadgeSide(double thumbnailSize);
    static double missingBadgeInset(double thumbnailSize);

    // What a rebuild makes of an item, its configuration and the cell's shape.
    struct Setup;

private:
    void applyGeometry();
    void applySetup(const Setup &setup);
    void updateTitleFonts();
    void requestThumbnail(const Setup &setup);
    void cancelLoadTask();
    void noteImageUnavailable();
    void rescaleImage();
    void setLabelFont(Label &label, const QFont &font);
    static const QStaticText &laidOutText(const Label &label);
    void contentChanged() { ++contentGeneration_; contentKey_.clear(); }
    const QString &contentKey() const;
    // A finished look: the tile drawn on the background.
    struct FinishedLook {
        QPixmap pixmap;
    };
    void paintLook(QPainter &painter, QPointF origin, const QPalette &palette, std::vector<QRect> *covered) const;
    // Device pixels of background a look holds left of its cell: at a density of 1, the gap
    // before it, which a host of tiles in the grid's columns fills with the background anyway.
    int lookLead() const;
    const FinishedLook &finishedLook(QPointF deviceFraction, const QPalette &palette, const QColor &background) const;

    std::vector<Label> labels_;
    std::optional<Uuid> itemID_;
    std::optional<MediaGridTileConfiguration> configuration_;
    std::optional<BrowserItem> displayedItem_;
    std::optional<MediaGridMetrics> metrics_;
    bool isSelected_ = false;
    bool isPrimary_ = false;
    std::shared_ptr<MediaGridThumbnailLoading> loader_;
    std::optional<QString> requestKey_;
    std::optional<QString> displayedImageKey_;
    std::shared_ptr<LoadTask> loadTask_;
    std::optional<QString> placeholderName_;
    std::optional<QImage> currentImage_;
    std::int64_t loadedImageApplyCount_ = 0;
    std::vector<TextRole> textRoles_;

    // Painting state, made when the tile rebuilds.
    std::int64_t rebuildCount_ = 0;
    QRectF imageHostFrame_;
    QRectF placeholderFrame_;
    QRectF missingBadgeFrame_;
    bool missingBadgeHidden_ = true;
    bool placeholderHidden_ = false;
    double backingScale_ = 1;
    QPixmap scaledImage_;
    QString toolTip_;
    QString accessibilityLabel_;
    QString accessibilityHelp_;

    // The look last drawn: what it was drawn for, and the pixmap.
    struct LookState {
        std::uint64_t contentGeneration = 0;
        bool isSelected = false;
        bool isPrimary = false;
        QRgb background = 0;
        QRgb accent = 0;
        bool isDark = false;
        QPointF fraction;
        friend bool operator==(const LookState &, const LookState &) = default;
    };
    std::uint64_t contentGeneration_ = 1;
    // The set-up of the current item; it also remembers the look last drawn from it.
    std::shared_ptr<const Setup> setup_;
    mutable QString contentKey_;
    mutable std::optional<LookState> lookState_;
    // Shared with the look cache, which never changes a look it holds.
    mutable std::shared_ptr<const FinishedLook> look_;
};

} // namespace pondlark
