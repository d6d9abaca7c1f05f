// One side of the image comparison: the widget that draws an image at its pane's viewport, and
// the description whose every update is copied into that widget.
#pragma once

#include "families/ImageComparisonState.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pondlark {

class UndoManager;

class ComparisonCanvasView : public QWidget {
public:
    explicit ComparisonCanvasView(QWidget *parent = nullptr);

    std::optional<QImage> image;
    ImageComparisonViewport viewport;
    // The catalog window's manager, so that undo in a pane acts on the catalog; never kept alive
    // by the pane.
    std::weak_ptr<UndoManager> comparisonUndoManager;
    std::function<void(const ImageComparisonViewport &)> onViewport = [](const ImageComparisonViewport &) {};
    std::function<void()> onActivate = [] {};

protected:
    void paintEvent(QPaintEvent *event) override;
};

struct ImageComparisonCanvas {
    std::optional<QImage> image;
    ImageComparisonViewport viewport;
    std::shared_ptr<UndoManager> undoManager;
    std::function<void(const ImageComparisonViewport &)> onViewport;
    std::function<void()> onActivate;

    // Copies the description into the view and schedules a redraw of all of it.
    void updateView(ComparisonCanvasView &view) const;
};

} // namespace pondlark
