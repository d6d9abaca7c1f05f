// Estimate AI Origin (Experimental): the optional classifier's uncalibrated score recorded as model
// evidence for the selected originals, reusing an earlier score of the same bytes and model, with
// progress, cancellation and one undo step. The score never decides an item's origin.
#pragma once

#include "metadata/CommunityForensicsDetector.h"
#include "records/AIOriginAssessment.h"
#include "records/Uuid.h"

#include <QString>
#include <QUrl>

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <unordered_map>
#include <vector>

namespace pondlark {

class CatalogEditController;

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
QString applyCommunityForensicsUpdates(CatalogEditController &edit,
                                       const std::vector<CommunityForensicsUpdate> &updates,
                                       const std::unordered_map<Uuid, QString> &fingerprints);

// The command: refuses without the model or without a selected original, else starts a run.
void estimateAIOriginExperimental(CatalogEditController &edit);

} // namespace pondlark
