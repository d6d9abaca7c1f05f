// The preview block at the top of the metadata panel: the "PREVIEW" header that folds it for
// every window, and the item's picture at the panel's width, framed at the item's proportions.
// A ratio the item does not carry is measured in the pool; a measurement for an item no longer
// shown is dropped by its ticket.
#pragma once

#include "items/BrowserItem.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace pondlark {

class BrowserItemImage;
class MetadataSectionHeader;

class MetadataPreviewImage : public QWidget {
    Q_OBJECT

public:
    explicit MetadataPreviewImage(QWidget *parent = nullptr);

    // A new item takes its quick ratio (or none) at once and starts a measurement when it has none.
    void setItem(const BrowserItem &item, double previewWidth);
    std::optional<double> resolvedAspectRatio() const { return resolvedAspectRatio_; }
    BrowserItemImage *image() const { return image_; }

Q_SIGNALS:
    // A measurement ended and was applied or dropped.
    void measurementFinished(bool applied);

protected:
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyHeight();
    void measure(const BrowserItem &item);

    BrowserItemImage *image_;
    std::optional<Uuid> itemID_;
    double previewWidth_ = 0;
    std::optional<double> resolvedAspectRatio_;
    std::uint64_t ticket_ = 0;
};

class MetadataPreviewArea : public QWidget {
    Q_OBJECT

public:
    explicit MetadataPreviewArea(std::function<void()> onToggle, QWidget *parent = nullptr);

    void refresh(const BrowserItem &item, double previewWidth, bool expanded);
    MetadataSectionHeader *header() const { return header_; }
    // None while folded.
    MetadataPreviewImage *previewImage() const { return image_; }

private:
    MetadataSectionHeader *header_;
    MetadataPreviewImage *image_ = nullptr;
    QVBoxLayout *column_;
};

} // namespace pondlark
