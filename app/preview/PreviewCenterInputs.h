// What the window's content region hands the single-item view: the item, what may be done with
// its original, the window's zoom and the commands on the shown item, each empty when the window
// does not carry it out (its menu item is then disabled).
#pragma once

#include "items/BrowserItem.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace pondlark {

class MediaImageZoomController;

struct PreviewCenterInputs {
    BrowserItem item;
    bool canUseOriginalFile = false;
    bool isInActiveSlideshow = false;
    std::optional<QString> currentViewRemovalLabel;
    MediaImageZoomController *zoom = nullptr;
    std::function<void()> onRevealInFinder;
    std::function<void()> onOpen;
    std::function<void()> onCopyPathname;
    std::function<void()> onCopyImage;
    std::function<void()> onGrantOriginalAccess;
    std::function<void()> onOriginalLoadFailed;
    std::function<void()> onRemoveFromSlideshow;
    std::function<void()> onRemoveFromCurrentView;
    std::function<void()> onRemoveFromCatalog;
    std::function<void()> onMoveOriginalToTrash;
    std::function<void()> onClose;
};

class PreviewCenterHost : public QWidget {
public:
    using QWidget::QWidget;
    virtual void apply(const PreviewCenterInputs &inputs) = 0;
};

} // namespace pondlark
