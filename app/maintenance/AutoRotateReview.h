// The review of one scan: which proposals the user keeps, every text the review window shows, and
// the observable model that window works on, which ends exactly once, by Apply or by Cancel.
#pragma once

// moc needs none of these, and cannot parse the standard concepts they reach.
#ifndef Q_MOC_RUN
#include "maintenance/AutoRotateImageLoader.h"
#endif

#include <QObject>
#include <QStringList>

#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace pondlark {

struct AutoRotateReview {
    AutoRotateScanResult scan;
    std::unordered_set<Uuid> selectedIDs;
    bool operator==(const AutoRotateReview &) const = default;

    // Every proposal selected.
    static AutoRotateReview fromScan(AutoRotateScanResult scan);

    // "3 rotations proposed · 5 already upright, 1 skipped".
    QString summaryText() const;
    // Why nothing was proposed; none when something was.
    std::optional<QString> explanationText() const;
    // "image could not be decoded: 3, not a still image: 2"; empty without skips.
    static QString skipReasonsText(const std::vector<AutoRotateSkip> &skipped);
    std::vector<AutoRotateProposal> selectedProposals() const;
    void selectAll();
    // "Apply 2 Rotations".
    QString applyButtonTitle() const;
};

class AutoRotateReviewSheetModel : public QObject {
    Q_OBJECT

public:
    AutoRotateReviewSheetModel(AutoRotateReview review,
                               std::unordered_map<Uuid, AutoRotateImageLoader::Source> sources);

    const AutoRotateReview &review() const { return review_; }
    void setReview(AutoRotateReview review);
    void selectAll();
    void selectNone();
    void setSelected(const Uuid &itemID, bool selected);

    const std::unordered_map<Uuid, AutoRotateImageLoader::Source> &sources() const { return sources_; }

    // Closes the window; does nothing until the window's presenter sets it.
    std::function<void()> close = [] {};
    std::function<void(std::vector<AutoRotateProposal>)> onApply = [](std::vector<AutoRotateProposal>) {};
    std::function<void()> onCancel = [] {};
    bool finished = false;
    // Lines the header adds for judges this program lacks (a missing model).
    QStringList unavailableJudges;

    // Apply: with something selected and not yet finished, finishes, closes, then hands on the
    // selected proposals. Returns whether it did.
    bool apply();
    // Cancel or Close: when not yet finished, finishes, closes, then cancels.
    bool cancel();

Q_SIGNALS:
    void reviewChanged();

private:
    AutoRotateReview review_;
    std::unordered_map<Uuid, AutoRotateImageLoader::Source> sources_;
};

} // namespace pondlark
