// Features of still images, the background ranking with its generations, and applying decisions.
#include "comparison/ImageFamilyReviewModel.h"

#include "comparison/ImageComparisonDetails.h"
#include "database/ParallelFor.h"
#include "items/BrowserText.h"
#include "families/ImageFamilyCandidateIndex.h"
#include "families/ImageFamilyReviewValidator.h"
#include "platform/UtilityPriority.h"
#include "records/ItemIDPositions.h"
#include "records/UnicodeText.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <limits>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace pondlark {

namespace {

// Shared by every model in the process. Relaxed access is enough because the flag only picks a
// worker count and guards no other data.
std::atomic<bool> ranksInParallel{true};

// The bounds every review ranks with.
const ImageFamilyRankingConfiguration reviewConfiguration(96, 6, 12);

std::optional<std::string> utf8TextOf(const OptionalText &text)
{
    if (!text)
        return std::nullopt;
    return utf8Text(*text);
}

std::int64_t topScore(const ImageFamilyReviewRow &row)
{
    // A row without candidates gets the lowest possible value, which puts it after the rows with
    // any higher score.
    return row.suggestion.candidates.empty() ? std::numeric_limits<std::int64_t>::min()
                                             : row.suggestion.candidates.front().score;
}

// Higher top scores first, then names in the file browser's order; names that collate alike (and
// rows alike in both) keep their catalog order.
void sortForReview(std::vector<ImageFamilyReviewRow> &rows)
{
    // The sort key of each name is computed once here rather than in every comparison, and only
    // these small records move during the sort. The row index finds the full row afterwards.
    struct Keyed {
        std::int64_t score;
        std::string name;
        std::size_t row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index)
        keyed.push_back({topScore(rows[index]), text::naturalSortKey(utf8Text(rows[index].name)), index});
    // Has to be stable, since rows equal in score and name must keep their incoming order. Scores
    // 5 "b", 9 "c", 5 "a" come out as 9 "c", 5 "a", 5 "b".
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return a.name < b.name;
    });
    std::vector<ImageFamilyReviewRow> sorted;
    sorted.reserve(rows.size());
    // Each row index occurs once in keyed, so no row is moved from twice.
    for (const Keyed &each : keyed)
        sorted.push_back(std::move(rows[each.row]));
    rows = std::move(sorted);
}

} // namespace

// What a run hands back to the main thread. Rows mean success and failure holds a message; with
// neither set, the run was stopped. The two are not set together.
struct ImageFamilyReviewModel::Outcome {
    std::optional<std::vector<ImageFamilyReviewRow>> rows;
    // The user-facing text of a failure.
    std::optional<QString> failure;
};

namespace {

// The background work: on copies only, checking the stop before each child.
ImageFamilyReviewModel::Outcome rankChildren(const std::vector<ImageFamilyFeatures> &features,
                                             const std::unordered_set<Uuid> &scope,
                                             const std::unordered_map<Uuid, QString> &names, std::stop_token stop)
{
    ImageFamilyReviewModel::Outcome outcome;
    std::optional<ImageFamilyCandidateIndex> index;
    try {
        // Building the index can reject the features. Only the validation error becomes a message
        // for the user; other exceptions are not caught here.
        index.emplace(features, reviewConfiguration);
    } catch (const ImageFamilyValidationError &error) {
        outcome.failure = QStringLiteral("Could not rank this catalog: ") + QString::fromUtf8(error.what());
        return outcome;
    }
    // The index covers all the features, but only children in the scope get a row. The pointers
    // refer into features, which stays unchanged for the whole run.
    std::vector<const ImageFamilyFeatures *> children;
    for (const ImageFamilyFeatures &each : features) {
        if (scope.contains(each.id))
            children.push_back(&each);
    }
    // One slot per child, so the workers write to separate places without a lock, and the catalog
    // order survives whichever worker finishes first.
    std::vector<std::optional<ImageFamilyReviewRow>> ranked(children.size());
    std::atomic<bool> stopped = false;
    const auto rankOne = [&](std::size_t child) {
        // Once one worker has seen the stop, the remaining children are skipped cheaply.
        if (stopped.load(std::memory_order_relaxed))
            return;
        if (stop.stop_requested()) {
            stopped = true;
            return;
        }
        const Uuid &id = children[child]->id;
        const auto name = names.find(id);
        ranked[child] = ImageFamilyReviewRow{id, name == names.end() ? QStringLiteral("Image") : name->second,
                                             index->suggestion(id, {})};
    };
    const unsigned workers = ranksInParallel.load(std::memory_order_relaxed) ? physicalCoreCount() : 1U;
    parallelFor(children.size(), workers, rankOne);
    // After a stop some slots may be empty, so this return must come before the loop that
    // dereferences them all.
    if (stopped)
        return outcome;
    std::vector<ImageFamilyReviewRow> rows;
    rows.reserve(ranked.size());
    for (std::optional<ImageFamilyReviewRow> &row : ranked)
        rows.push_back(std::move(*row));
    sortForReview(rows);
    outcome.rows = std::move(rows);
    return outcome;
}

} // namespace

ImageFamilyReviewModel::ImageFamilyReviewModel(QObject *parent) : QObject(parent) {}

ImageFamilyReviewModel::~ImageFamilyReviewModel()
{
    // Nothing waits for the background work: it owns copies of its input and reaches the model
    // only through a guarded pointer, so asking it to stop is enough.
    if (task_)
        task_->request_stop();
}

void ImageFamilyReviewModel::setRanksInParallel(bool on)
{
    // Read once per run when the workers are chosen, so a change does not affect a ranking already
    // past that point.
    ranksInParallel.store(on, std::memory_order_relaxed);
}

ImageFamilyFeatures ImageFamilyReviewModel::featuresOf(const BrowserItem &item)
{
    ImageFamilyFeatures features;
    features.id = item.id;
    features.filename = utf8Text(ImageComparisonDetails::filenameOf(item));
    if (const BrowserItemMetadata *metadata = item.metadata ? &*item.metadata : nullptr) {
        // Values read back from a file's own name say nothing the name does not.
        if (metadata->aiMetadataSource != QStringLiteral("Filename/path")) {
            features.prompt = utf8TextOf(metadata->aiPrompt);
            features.recordedIdentifier = utf8TextOf(metadata->aiGenerationID);
        }
        features.pixelWidth = metadata->pixelWidth;
        features.pixelHeight = metadata->pixelHeight;
        // The capture date wins over the metadata's creation date. The file system's date is used
        // last, also for an item with no metadata at all.
        if (metadata->captureDate)
            features.createdAt = *metadata->captureDate;
        else if (metadata->createdAt)
            features.createdAt = *metadata->createdAt;
    }
    if (!features.createdAt && item.filesystemCreatedAt)
        features.createdAt = *item.filesystemCreatedAt;
    return features;
}

bool ImageFamilyReviewModel::rankedFeaturesMatch(const std::vector<BrowserItem> &items) const
{
    // With a different count the positions no longer line up, so all features are computed afresh
    // and compared. Adding one item that is not an image still counts as a match.
    if (items.size() != rankedSources_.size())
        return features(items) == rankedFeatures_;
    for (std::size_t position = 0; position < items.size(); ++position) {
        const BrowserItem &item = items[position];
        const FeatureSource &source = rankedSources_[position];
        // Metadata is shared between copies of an item, so an unchanged one is the same value.
        if (item.id == source.id && item.metadata == source.metadata && item.fileURL == source.fileURL &&
            item.title == source.title && item.subtitle == source.subtitle &&
            item.filesystemCreatedAt == source.filesystemCreatedAt)
            continue;
        // Something about the item changed, which matters only if it alters the ranking input: it
        // must still be an image, or still not be one, and an image must give the same features as
        // before. A new subtitle on an item that is not an image, for example, changes nothing.
        const bool isImage = item.isImage();
        if (isImage != source.featureIndex.has_value())
            return false;
        if (isImage && !(featuresOf(item) == rankedFeatures_[*source.featureIndex]))
            return false;
    }
    return true;
}

std::vector<ImageFamilyFeatures> ImageFamilyReviewModel::features(const std::vector<BrowserItem> &items)
{
    std::vector<ImageFamilyFeatures> result;
    result.reserve(items.size());
    for (const BrowserItem &item : items) {
        if (item.isImage())
            result.push_back(featuresOf(item));
    }
    return result;
}

void ImageFamilyReviewModel::rank(const std::vector<BrowserItem> &items, const std::unordered_set<Uuid> &scope)
{
    // Must come first: it stops the earlier run and sets a new generation, which the next line
    // copies for this run.
    cancel();
    const Uuid generation = generation_;
    // The input of the running rank is kept apart from the ranked members until complete accepts
    // the result, so rankedFeaturesMatch keeps answering for the rows on show.
    rankingFeatures_.clear();
    rankingFeatures_.reserve(items.size());
    rankingSources_.clear();
    rankingSources_.reserve(items.size());
    for (const BrowserItem &item : items) {
        FeatureSource source{item.id, item.title, item.subtitle, item.fileURL, item.filesystemCreatedAt,
                             item.metadata, std::nullopt};
        if (item.isImage()) {
            // Taken before the push, so it is the position the features are about to get. Items
            // that are not images keep no index.
            source.featureIndex = rankingFeatures_.size();
            rankingFeatures_.push_back(featuresOf(item));
        }
        rankingSources_.push_back(std::move(source));
    }
    // The names are prepared here from the features, so the background work needs no browser
    // items. If an ID occurs twice, the first name stays.
    std::unordered_map<Uuid, QString> names;
    names.reserve(rankingFeatures_.size());
    for (const ImageFamilyFeatures &each : rankingFeatures_)
        names.try_emplace(each.id, qtText(each.filename));
    isScanning_ = true;
    message_ = QStringLiteral("Ranking local catalog records\u2026");
    task_ = std::make_unique<std::stop_source>();
    Q_EMIT changed();

    QPointer<ImageFamilyReviewModel> model(this);
    // The features are copied, not moved, because complete later moves the member into
    // rankedFeatures_. The token shares the stop state and stays valid after task_ is reset.
    startAtUtilityPriority([model, generation, features = rankingFeatures_, scope, names = std::move(names),
                            stop = task_->get_token()]() mutable {
        Outcome outcome = rankChildren(features, scope, names, stop);
        // The model is looked at only on the main thread, where it may have gone meanwhile.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, generation, stop, outcome = std::move(outcome)]() mutable {
                // cancel runs on this same thread, so a result already queued when the cancel came
                // is still dropped here.
                if (model && !stop.stop_requested())
                    model->complete(generation, std::move(outcome));
            },
            Qt::QueuedConnection);
    });
}

void ImageFamilyReviewModel::complete(const Uuid &generation, Outcome outcome)
{
    // Only the newest run may publish; each cancel, and so each new rank, changes the generation.
    if (generation != generation_)
        return;
    // Rows and the input they came from are replaced together, so that rankedFeaturesMatch always
    // compares against what produced the visible rows.
    if (outcome.rows) {
        rows_ = std::move(*outcome.rows);
        rankedFeatures_ = std::move(rankingFeatures_);
        rankedSources_ = std::move(rankingSources_);
        // Ten rows of which four have candidates read as "10 images reviewed; 4 have ranked
        // candidates."
        const auto withCandidates = std::count_if(rows_.begin(), rows_.end(), [](const ImageFamilyReviewRow &row) {
            return !row.suggestion.candidates.empty();
        });
        message_ = QStringLiteral("%1 images reviewed; %2 have ranked candidates. Suggestions are not proven ancestry.")
                       .arg(rows_.size())
                       .arg(withCandidates);
    } else if (outcome.failure) {
        // A failure replaces only the message: the rows of the last successful ranking and their
        // input stay.
        message_ = *outcome.failure;
    } else {
        return; // stopped: the stop's own caller moved on already
    }
    // Drops the input of a failed run; after a success the vectors were moved from, and clearing
    // puts them in a known empty state.
    rankingFeatures_.clear();
    rankingSources_.clear();
    isScanning_ = false;
    task_.reset();
    Q_EMIT changed();
}

void ImageFamilyReviewModel::cancel()
{
    if (task_)
        task_->request_stop();
    // The request above has to come before this reset, as the model can no longer signal the run
    // afterwards. The run still sees the stop through its token.
    task_.reset();
    // Changes even when nothing is running, so no earlier result can match any more.
    generation_ = Uuid::random();
    // The flag is cleared before the signal, so slots already see the scan as ended; without a
    // running scan there is no signal.
    const bool wasScanning = std::exchange(isScanning_, false);
    if (wasScanning)
        Q_EMIT changed();
}

std::vector<std::pair<std::size_t, BrowserItemMetadata>>
ImageFamilyReviewModel::decidedMetadata(const std::vector<ImageFamilyReviewDecision> &decisions,
                                        const std::vector<BrowserItem> &items)
{
    // Every item is looked up among the decisions, in the walk that collects what the check needs:
    // a flat table of them, not a node map, and one walk keep that short on a whole catalog.
    ItemIDPositions byChild(decisions.size());
    // Maps each child to the index of its decision, so the walk below pairs items and decisions
    // without searching the list for every item.
    for (std::size_t index = 0; index < decisions.size(); ++index)
        byChild.insert(decisions[index].childID, std::int64_t(index));
    std::vector<Uuid> itemIDs;
    std::vector<ImageFamilyReviewDecision> existing;
    std::vector<std::pair<std::size_t, std::size_t>> decidedPositions;
    itemIDs.reserve(items.size());
    for (std::size_t position = 0; position < items.size(); ++position) {
        const BrowserItem &item = items[position];
        itemIDs.push_back(item.id);
        if (item.metadata && item.metadata->familyReview)
            existing.push_back(*item.metadata->familyReview);
        // Positions are collected in item order, whatever the order of the decisions. A decision
        // whose child is not among the items adds nothing here.
        if (const std::optional<std::int64_t> found = byChild.find(item.id))
            decidedPositions.emplace_back(position, std::size_t(*found));
    }
    // Runs before any metadata is built, so an exception from it leaves with nothing changed.
    ImageFamilyReviewValidator::validate(itemIDs, existing, decisions);

    std::vector<std::pair<std::size_t, BrowserItemMetadata>> decided;
    decided.reserve(decidedPositions.size());
    // Read once, so all records created by this call carry the same load time.
    const CatalogTime now = catalogNow();
    for (const auto &[position, decision] : decidedPositions) {
        const BrowserItem &item = items[position];
        BrowserItemMetadata metadata;
        if (item.metadata) {
            // The record is copied whole, so everything but the review is kept and the caller's
            // item is not altered.
            metadata = *item.metadata;
        } else {
            // An item without metadata gets a minimal record to carry the review; without a file
            // URL its source path stays absent.
            metadata.sourcePath = item.fileURL ? std::optional<QString>(item.fileURL->toLocalFile()) : std::nullopt;
            metadata.loadedAt = now;
        }
        // Replaces any review the item already had.
        metadata.familyReview = decisions[decision];
        decided.emplace_back(position, std::move(metadata));
    }
    return decided;
}

std::vector<BrowserItem> ImageFamilyReviewModel::applyingDecisions(const std::vector<ImageFamilyReviewDecision> &decisions,
                                                                   const std::vector<BrowserItem> &items)
{
    // Done before the items are copied, so a refused set of decisions does not cost a copy of the
    // catalog.
    std::vector<std::pair<std::size_t, BrowserItemMetadata>> decided = decidedMetadata(decisions, items);
    std::vector<BrowserItem> updated = items;
    // The positions were taken from items, and updated has the same order and length, so they fit
    // it unchanged. Items without a decision stay as copied.
    for (auto &[position, metadata] : decided)
        updated[position].metadata = std::move(metadata);
    return updated;
}

} // namespace pondlark
