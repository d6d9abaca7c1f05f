// The collection grid as the window's content region keeps it: one per region, owning the grid
// controller and so the widget, given the window's state and callbacks on every window update.
// The callbacks the controller holds resolve the region's latest callbacks when they run, so
// one captured before a later update still reaches the newest ones, and none acts once the view
// is gone.
#pragma once

#include "grid/MediaGridController.h"
#include "grid/MediaGridState.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace pondlark {

class MediaGridView : public QObject {
    Q_OBJECT

public:
    explicit MediaGridView(QObject *parent = nullptr);
    // Stops the controller, as when the region dismantles the grid.
    ~MediaGridView() override;

    // The widget to place in the window; the region may parent it.
    QWidget *widget() const;
    MediaGridController &controller() { return *controller_; }

    void update(MediaGridState state, MediaGridActions actions);
    // The grid leaves the window.
    void dismantle();

    // The callbacks of the latest update; none before the first.
    const std::optional<MediaGridActions> &latestActions() const { return latest_; }

private:
    template <class... Args>
    static void forward(std::function<void(Args...)> &target, std::function<void(Args...)> MediaGridActions::*member,
                        QPointer<MediaGridView> view);

    std::unique_ptr<MediaGridController> controller_;
    std::optional<MediaGridActions> latest_;
};

} // namespace pondlark
