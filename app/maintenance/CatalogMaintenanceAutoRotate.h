// Auto-Rotate Selected… of a window, a maintenance part over its edit context: one run at a time,
// its analysis off the main thread, its review in a window of its own, and its proposals applied
// with one undo only when the user says so. The files are never touched.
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
enum class IndexingPerformance;

class CatalogMaintenanceAutoRotate : public CatalogEditPart {
public:
    explicit CatalogMaintenanceAutoRotate(EditContext &context) : CatalogEditPart(context) {}
    // A closed window's scan stops taking images.
    ~CatalogMaintenanceAutoRotate() override;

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
    void clearAutoRotateState();
    void showAutoRotateProgress(const QString &progressText, std::optional<double> fraction);
    void finishAutoRotateScan(const AutoRotateScanResult &result, const AutoRotateRun &run);

    std::shared_ptr<std::stop_source> autoRotateTask_;
    std::optional<Uuid> autoRotateOperationID_;
};

} // namespace pondlark
