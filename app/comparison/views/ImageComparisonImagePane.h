// One side of a comparison: loads the best image of one catalog item, shows it in the zoomable
// canvas and says in a line of text where it came from. A different request gives a fresh loader,
// a raised retry count reloads in place.
#pragma once

#include "comparison/ImageComparisonImageLoader.h"
#include "comparison/views/ComparisonCanvasView.h"
#include "items/BrowserItem.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QProgressBar;

namespace pondlark {

class ImageComparisonImagePane : public QWidget {
    Q_OBJECT

public:
    struct LoadIdentity {
        ImageComparisonImageRequest request;
        int retry = 0;
        friend bool operator==(const LoadIdentity &, const LoadIdentity &) = default;
    };

    explicit ImageComparisonImagePane(ImageComparisonImageLoader::Services services = ImageComparisonImageLoader::Services::standard(),
                                      QWidget *parent = nullptr);
    ~ImageComparisonImagePane() override;

    // Shows the item at the viewport; starts a load when the item's request or the retry count
    // has changed.
    void present(const BrowserItem &item, const ImageComparisonViewport &viewport, int retryRevision,
                UndoManager *undoManager, std::function<void(const ImageComparisonViewport &)> onViewport,
                std::function<void()> onActivate);

    static QString statusText(ImageComparisonImageLoader::Source source);

    ComparisonCanvasView *canvas() const { return canvas_; }
    ImageComparisonImageLoader *loader() const { return loader_.get(); }
    QLabel *statusLabel() const { return status_; }
    QLabel *unavailableLabel() const { return unavailable_; }

private:
    void showLoader();

    ImageComparisonImageLoader::Services services_;
    std::unique_ptr<ImageComparisonImageLoader> loader_;
    std::optional<LoadIdentity> identity_;
    ImageComparisonCanvas description_;
    ComparisonCanvasView *canvas_ = nullptr;
    QProgressBar *progress_ = nullptr;
    QLabel *unavailable_ = nullptr;
    QLabel *status_ = nullptr;
};

} // namespace pondlark
