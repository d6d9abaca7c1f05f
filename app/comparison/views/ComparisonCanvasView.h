// One side of the image comparison: the widget that draws an image at its pane's viewport and
// turns drags, wheel turns and pinches into new viewports for its owner, and the description whose
// every update is copied into that widget. The owner decides sides and linking.
#pragma once

#include "families/ImageComparisonState.h"
#include "platform/UndoManager.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace pondlark {

class ComparisonCanvasView : public QWidget {
public:
    explicit ComparisonCanvasView(QWidget *parent = nullptr);

    std::optional<QImage> image;
    ImageComparisonViewport viewport;
    // The catalog window's manager, so that undo in a pane acts on the catalog; never kept alive
    // by the pane.
    QPointer<UndoManager> comparisonUndoManager;
    std::function<void(const ImageComparisonViewport &)> onViewport = [](const ImageComparisonViewport &) {};
    std::function<void()> onActivate = [] {};

    // The line-based wheel pans this many points for each line it reports.
    static constexpr double pointsPerWheelLine = 12;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool hasImage() const { return image && !image->isNull(); }
    void show(const ImageComparisonViewport &next);

    std::optional<QPointF> dragStart_;
    ImageComparisonViewport dragViewport_;
};

struct ImageComparisonCanvas {
    std::optional<QImage> image;
    ImageComparisonViewport viewport;
    UndoManager *undoManager = nullptr;
    std::function<void(const ImageComparisonViewport &)> onViewport;
    std::function<void()> onActivate;

    // Copies the description into the view and schedules a redraw of all of it.
    void updateView(ComparisonCanvasView &view) const;
};

} // namespace pondlark
