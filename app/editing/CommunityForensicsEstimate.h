// Estimate AI Origin (Experimental): the optional classifier's uncalibrated score recorded as model
// evidence for the selected originals, reusing an earlier score of the same bytes and model, with
// progress, cancellation and one undo step. The score never decides an item's origin.
#pragma once

#include "editing/CatalogEditPart.h"
#include "metadata/CommunityForensicsDetector.h"
#include "records/AIOriginAssessment.h"
#include "records/Uuid.h"

#include <QString>
#include <QUrl>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_map>
#include <vector>

namespace pondlark {

struct CommunityForensicsTarget {
    Uuid itemID;
    QUrl url;
    std::optional<AIOriginAssessment> existing;
};

struct CommunityForensicsUpdate {
    Uuid itemID;
    QUrl expectedURL;
    // The SHA-256 of the file as estimated; absent when the estimate failed.
    std::optional<QString> observedFingerprint;
    std::optional<CommunityForensicsDetector::Result> result;
    bool cacheHit = false;
    std::optional<QString> error;
};

using CommunityForensicsDetectorLoader = std::function<std::optional<CommunityForensicsDetector>()>;

// One update per target in order, fewer when stopped; progress(done, total) after each file.
// Runs on the calling thread.
std::vector<CommunityForensicsUpdate>
runCommunityForensicsEstimates(const std::vector<CommunityForensicsTarget> &targets,
                               const CommunityForensicsDetectorLoader &load, std::stop_token stop,
                               const std::function<void(std::size_t, std::size_t)> &progress);

// The current SHA-256 of each estimated file that can still be read, by item.
std::unordered_map<Uuid, QString> currentFingerprints(const std::vector<CommunityForensicsUpdate> &updates);

// Writes the estimates whose file is unchanged and whose item is still there, in one write and
// one undo step; returns the summary for the status text.
QString applyCommunityForensicsUpdates(EditContext &edit,
                                       const std::vector<CommunityForensicsUpdate> &updates,
                                       const std::unordered_map<Uuid, QString> &fingerprints);

// A window's Estimate AI Origin (Experimental): its running task and the classifier it loads.
class CommunityForensicsEstimate : public CatalogEditPart {
public:
    explicit CommunityForensicsEstimate(EditContext &context) : CatalogEditPart(context) {}

    // Whether the program carries the classifier; without it the estimate cannot run.
    std::function<bool()> isCommunityForensicsModelAvailable = [] {
        return CommunityForensicsDetector::isModelAvailable();
    };
    // Loads the classifier on the estimate's worker; none, or a throw, when it cannot be loaded.
    CommunityForensicsDetectorLoader loadCommunityForensicsDetector = [] {
        return CommunityForensicsDetector::fromBundle();
    };

    // The command: refuses without the model or without a selected original, else starts a run.
    void runCommunityForensicsEstimate();
    void cancelCommunityForensicsEstimate();
    bool canEstimateAIOrigin() const;
    // Present while an estimate runs; setting one announces it.
    const std::shared_ptr<std::stop_source> &communityForensicsTask() const
    {
        return communityForensicsTask_;
    }
    void setCommunityForensicsTask(std::shared_ptr<std::stop_source> task);

private:
    // Ends a run that is still the window's: the working state and the task go.
    void endRun();

    std::shared_ptr<std::stop_source> communityForensicsTask_;
};

} // namespace pondlark
