// How a window's items are shown: rotation, flips and their reset in the catalog, playback's
// report of a slide's orientation, and Auto-Rotate (CatalogEditAutoRotate.cpp).
#pragma once

#include "editing/CatalogEditPart.h"
#include "records/Uuid.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace pondlark {

class AutoRotateDetecting;
class AutoRotateReviewSheetModel;
struct AutoRotateProposal;
struct AutoRotateRun;
struct AutoRotateScanResult;
struct BrowserItem;
enum class IndexingPerformance;

class CatalogEditOrientation : public CatalogEditPart {
public:
    explicit CatalogEditOrientation(EditContext &context) : CatalogEditPart(context) {}
    // A closed window's scan stops taking images.
    ~CatalogEditOrientation() override;

    // Orientation of the selection, without marking the items changed.
    enum class FlipAxis { horizontal, vertical };
    // A signed quarter turn: -90 rotates left, 90 right.
    void rotateSelected(int degrees);
    void flipSelected(FlipAxis axis);
    void resetOrientation();
    // Playback's report of a slide's orientation: no undo, no mark, no status.
    void updateItemOrientation(const Uuid &itemID, int rotationDegrees, bool flippedHorizontally,
                               bool flippedVertically);

    // Auto-Rotate Selected…: analyses the selected images in the background and opens the review
    // of its proposals; nothing changes before the user applies them.
    void runAutoRotate();
    void stopAutoRotate();
    // Present while an Auto-Rotate scan runs; setting one announces it.
    const std::shared_ptr<std::stop_source> &autoRotateTask() const { return autoRotateTask_; }
    void setAutoRotateTask(std::shared_ptr<std::stop_source> task);
    // Applies the accepted proposals with one undo step; returns the applied and stale counts.
    std::pair<std::int64_t, std::int64_t> applyAutoRotateProposals(const std::vector<AutoRotateProposal> &accepted);

    // The detector chain a run uses: the process's own unless a test gives another.
    std::function<std::vector<std::shared_ptr<const AutoRotateDetecting>>()> autoRotateDetectorChainProvider;
    // Opens the review window over the model; the window wires it.
    std::function<void(std::shared_ptr<AutoRotateReviewSheetModel>)> presentAutoRotateReview =
        [](std::shared_ptr<AutoRotateReviewSheetModel>) {};
    // The clock progress reports are throttled by.
    std::function<std::chrono::steady_clock::time_point()> autoRotateClock = [] {
        return std::chrono::steady_clock::now();
    };
    // The performance setting a run reads; the user's unless a test gives another.
    std::function<IndexingPerformance()> autoRotatePerformance;

private:
    // "<verb> <title>: <orientation>" for one item, else "<verb> <n> items".
    QString orientationStatusText(const QString &verb, const std::vector<std::size_t> &indexes) const;
    void orientSelected(const std::function<void(BrowserItem &)> &change, const QString &actionName,
                        const QString &verb, const QString &refusal);

    void clearAutoRotateState();
    void showAutoRotateProgress(const QString &progressText, std::optional<double> fraction);
    void finishAutoRotateScan(const AutoRotateScanResult &result, const AutoRotateRun &run);

    std::shared_ptr<std::stop_source> autoRotateTask_;
    std::optional<Uuid> autoRotateOperationID_;
};

} // namespace pondlark
