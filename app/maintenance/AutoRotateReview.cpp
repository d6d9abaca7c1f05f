// Counts shown to the user go through the one grouped formatter; the skip reasons, which the log
// line reads too, keep plain digits.
#include "maintenance/AutoRotateReview.h"

#include <algorithm>
#include <map>

namespace pondlark {
namespace {

// Exactly 1 takes the singular, so a count of zero reads as a plural: "0 rotations".
QString plural(std::int64_t count, const QString &one, const QString &many)
{
    return count == 1 ? one : many;
}

} // namespace

AutoRotateReview AutoRotateReview::fromScan(AutoRotateScanResult scan)
{
    // The scan has to be in place before the selection is made, because selectAll reads the
    // proposals from the review itself.
    AutoRotateReview review{std::move(scan), {}};
    review.selectAll();
    return review;
}

// The upright and skipped counts appear even at zero, while the undecided count appears only when
// there is one. With 3 proposals, 5 upright, 2 undecided and nothing skipped this gives "3
// rotations proposed · 5 already upright, 2 undecided, 0 skipped".
QString AutoRotateReview::summaryText() const
{
    const auto proposed = std::int64_t(scan.proposals.size());
    QStringList parts{autoRotateCountText(scan.alreadyUprightCount) + QStringLiteral(" already upright")};
    if (scan.undecidedCount > 0)
        parts.append(autoRotateCountText(scan.undecidedCount) + QStringLiteral(" undecided"));
    parts.append(autoRotateCountText(std::int64_t(scan.skipped.size())) + QStringLiteral(" skipped"));
    QString text = autoRotateCountText(proposed) + plural(proposed, QStringLiteral(" rotation"), QStringLiteral(" rotations")) +
                   QStringLiteral(" proposed · ") + parts.join(QStringLiteral(", "));
    if (scan.wasCancelled)
        text += QStringLiteral(" (analysis stopped early)");
    return text;
}

std::optional<QString> AutoRotateReview::explanationText() const
{
    if (!scan.proposals.empty())
        return std::nullopt;
    const std::int64_t upright = scan.alreadyUprightCount;
    const std::int64_t undecided = scan.undecidedCount;
    const auto skippedCount = std::int64_t(scan.skipped.size());
    QStringList parts;
    if (upright >= 1) {
        // The words "all" and "the image" fit only when the upright items are the whole result.
        // With 3 upright and 1 undecided the plain count is used instead: "3 images already look
        // upright; 1 had no text or faces to judge by".
        if (undecided == 0 && skippedCount == 0)
            parts.append(upright == 1 ? QStringLiteral("the image already looks upright")
                                      : QStringLiteral("all ") + autoRotateCountText(upright) +
                                            QStringLiteral(" images already look upright"));
        else
            parts.append(autoRotateCountText(upright) + plural(upright, QStringLiteral(" image"), QStringLiteral(" images")) +
                         plural(upright, QStringLiteral(" already looks"), QStringLiteral(" already look")) +
                         QStringLiteral(" upright"));
    }
    if (undecided >= 1) {
        QString part = autoRotateCountText(undecided);
        // The noun is needed only when this clause opens the sentence; after an upright clause the
        // bare number already refers to images.
        if (parts.isEmpty())
            part += plural(undecided, QStringLiteral(" image"), QStringLiteral(" images"));
        parts.append(part + QStringLiteral(" had no text or faces to judge by"));
    }
    if (skippedCount >= 1)
        parts.append(autoRotateCountText(skippedCount) + QStringLiteral(" skipped (") + skipReasonsText(scan.skipped) +
                     QLatin1Char(')'));
    // Reached when all three counts are zero, as for a scan cancelled before it began, so the
    // sentence never ends in an empty list.
    if (parts.isEmpty())
        parts.append(QStringLiteral("no images were analyzed"));
    QString text = QStringLiteral("No rotation proposed: ") + parts.join(QStringLiteral("; ")) + QLatin1Char('.');
    if (scan.wasCancelled)
        text += QStringLiteral(" Analysis was stopped early.");
    return text;
}

QString AutoRotateReview::skipReasonsText(const std::vector<AutoRotateSkip> &skipped)
{
    // Skips are grouped by their finished text, so reasons of the same kind whose texts differ are
    // counted apart.
    std::map<QString, std::int64_t> counts;
    for (const AutoRotateSkip &skip : skipped)
        ++counts[skip.reason.text()];
    std::vector<std::pair<QString, std::int64_t>> pairs(counts.begin(), counts.end());
    // The most frequent reason comes first and equal counts go by text. Counts of 2 and 3 are
    // therefore listed as 3, then 2.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto &left, const auto &right) {
        if (left.second != right.second)
            return left.second > right.second;
        return left.first < right.first;
    });
    QStringList texts;
    for (const auto &[text, count] : pairs)
        texts.append(text + QStringLiteral(": ") + QString::number(count));
    return texts.join(QStringLiteral(", "));
}

std::vector<AutoRotateProposal> AutoRotateReview::selectedProposals() const
{
    std::vector<AutoRotateProposal> selected;
    // Walking the proposals rather than the set keeps the scan's order, since an unordered set has
    // none to rely on. A selected ID without a proposal is passed over.
    for (const AutoRotateProposal &proposal : scan.proposals) {
        if (selectedIDs.contains(proposal.itemID))
            selected.push_back(proposal);
    }
    return selected;
}

void AutoRotateReview::selectAll()
{
    // Clearing first drops IDs that belong to no proposal of the present scan.
    selectedIDs.clear();
    for (const AutoRotateProposal &proposal : scan.proposals)
        selectedIDs.insert(proposal.itemID);
}

QString AutoRotateReview::applyButtonTitle() const
{
    // Counted from the proposals that apply would hand on, not from the size of the ID set, so the
    // title agrees with the result even if the set holds an unknown ID.
    const auto count = std::int64_t(selectedProposals().size());
    return QStringLiteral("Apply ") + autoRotateCountText(count) +
           plural(count, QStringLiteral(" Rotation"), QStringLiteral(" Rotations"));
}

AutoRotateReviewSheetModel::AutoRotateReviewSheetModel(AutoRotateReview review,
                                                       std::unordered_map<Uuid, AutoRotateImageLoader::Source> sources)
    : review_(std::move(review)), sources_(std::move(sources))
{
}

// Replaces the scan and the selection together; the sources given at construction and the finished
// flag stay as they are.
void AutoRotateReviewSheetModel::setReview(AutoRotateReview review)
{
    review_ = std::move(review);
    Q_EMIT reviewChanged();
}

void AutoRotateReviewSheetModel::selectAll()
{
    review_.selectAll();
    Q_EMIT reviewChanged();
}

void AutoRotateReviewSheetModel::selectNone()
{
    // The proposals remain in the review, and apply returns false until something is selected
    // again.
    review_.selectedIDs.clear();
    Q_EMIT reviewChanged();
}

// Selecting an item twice or deselecting one that is not selected leaves the set as it was, yet
// reviewChanged is emitted all the same.
void AutoRotateReviewSheetModel::setSelected(const Uuid &itemID, bool selected)
{
    if (selected)
        review_.selectedIDs.insert(itemID);
    else
        review_.selectedIDs.erase(itemID);
    Q_EMIT reviewChanged();
}

bool AutoRotateReviewSheetModel::apply()
{
    if (finished)
        return false;
    std::vector<AutoRotateProposal> chosen = review_.selectedProposals();
    // An empty selection leaves the model unfinished and the window open, so the user can still
    // select something or cancel.
    if (chosen.empty())
        return false;
    // Set before the window closes, so that a cancel or apply called from within close returns
    // false instead of ending the review a second time.
    finished = true;
    // Copies: closing may let go of the model.
    const auto closeWindow = close;
    const auto handOn = onApply;
    // From here on only locals are used: the chosen proposals and both callbacks no longer depend
    // on the model.
    closeWindow();
    handOn(std::move(chosen));
    return true;
}

// Shares the finished flag with apply, so whichever comes first shuts out the other. Unlike apply
// it needs no selection.
bool AutoRotateReviewSheetModel::cancel()
{
    if (finished)
        return false;
    finished = true;
    const auto closeWindow = close;
    const auto cancelled = onCancel;
    closeWindow();
    cancelled();
    return true;
}

} // namespace pondlark
