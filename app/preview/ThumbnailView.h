// One browser cell of the row grid: the item's thumbnail in a well, its title, chosen metadata
// lines or status line, the selected and primary looks and the missing-original mark.
#pragma once

#include "browser/BrowserMetadataDateFormat.h"
#include "browser/BrowserMetadataField.h"
#include "items/BrowserItem.h"

#include <QString>
#include <QStringList>
#include <QPalette>
#include <QSizeF>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;

namespace pondlark {

class ThumbnailImageLoader;
class ThumbnailImageView;

struct ThumbnailViewInputs {
    BrowserItem item;
    bool isSelected = false;
    bool isPrimary = false;
    double thumbnailSize = 160;
    std::optional<double> displayWidth;
    bool allowsOriginalFileFallback = false;
    bool showsFileNames = true;
    bool isMissingOriginal = false;
    bool isOriginalChecked = false;
    std::vector<BrowserMetadataField> metadataFields;
    BrowserMetadataDateFormat metadataDateFormat = BrowserMetadataDateFormat::standard();
};

class ThumbnailView : public QWidget {
public:
    explicit ThumbnailView(QWidget *parent = nullptr, ThumbnailImageLoader *loader = nullptr);

    void setInputs(const ThumbnailViewInputs &inputs);
    const ThumbnailViewInputs &inputs() const { return inputs_; }

    // "Label: text" for each field that has a text for the item, in the given order.
    static QStringList metadataLines(const ThumbnailViewInputs &inputs);
    // The iView source or "Imported file", and the original's status.
    static QString helpText(const ThumbnailViewInputs &inputs);
    // The item's card text for these inputs (BrowserItem::cardStatusText); none: no status line.
    static std::optional<QString> cardStatus(const ThumbnailViewInputs &inputs);
    // Shown only under a title without metadata lines, from 140 points up.
    static bool showsStatusLine(const ThumbnailViewInputs &inputs);
    // The thumbnail block's rect inside the cell.
    static QRectF thumbnailRect(const ThumbnailViewInputs &inputs);
    static QSize naturalSize(const ThumbnailViewInputs &inputs);
    // The height of a cell with a line for every one of the fields: no cell of these options is
    // taller.
    static double tallestHeight(double thumbnailSize, bool showsFileNames, std::size_t metadataFieldCount);

    // The cell without its image, painted at the painter's origin: the one drawing path of the
    // widget and of the delegates that paint cells without widgets, which lay the image over
    // thumbnailRect afterwards. A title already elided by elidedTitle is drawn as given.
    static void paintCell(QPainter &painter, QSizeF size, const ThumbnailViewInputs &inputs, const QPalette &colors,
                          const QString *titleElided = nullptr);
    static QString elidedTitle(const ThumbnailViewInputs &inputs, double cellWidth);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThumbnailViewInputs inputs_;
    ThumbnailImageView *image_;
};

} // namespace pondlark
