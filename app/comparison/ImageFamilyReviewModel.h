// The model of a family review: the catalog's still images as ranking features, their likely
// parents ranked in the background into one row per child in review order, and the step that
// writes checked decisions into the items. It never reads or changes a catalog itself.
#pragma once

#include <QObject>
#include <QString>

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "families/ImageFamilyFeatures.h"
#include "items/BrowserItem.h"
#include "records/ImageFamilyReviewDecision.h"
#include "records/ImageFamilySuggestion.h"

#include <memory>
#include <stop_token>
#include <utility>
#include <unordered_set>
#include <vector>
#endif

namespace pondlark {

struct ImageFamilyReviewRow {
    Uuid id;
    QString name;
    ImageFamilySuggestion suggestion;
    friend bool operator==(const ImageFamilyReviewRow &, const ImageFamilyReviewRow &) = default;
};

class ImageFamilyReviewModel : public QObject {
    Q_OBJECT
public:
    explicit ImageFamilyReviewModel(QObject *parent = nullptr);
    ~ImageFamilyReviewModel() override;

    // The rows of the last completed ranking, best supported first.
    const std::vector<ImageFamilyReviewRow> &rows() const { return rows_; }
    bool isScanning() const { return isScanning_; }
    const QString &message() const { return message_; }
    // What the rows were ranked from, for telling whether the catalog changed since.
    const std::vector<ImageFamilyFeatures> &rankedFeatures() const { return rankedFeatures_; }
    // Whether features(items) equals rankedFeatures(): only the items whose fields the features
    // are made from changed since the ranking have theirs made again.
    bool rankedFeaturesMatch(const std::vector<BrowserItem> &items) const;

    // The still images among the items, in their order.
    static std::vector<ImageFamilyFeatures> features(const std::vector<BrowserItem> &items);
    static ImageFamilyFeatures featuresOf(const BrowserItem &item);

    // Ranks the scope's images against every image of the items, off the main thread; returns at
    // once. Only the latest ranking delivers, and the old rows stay until it does.
    void rank(const std::vector<BrowserItem> &items, const std::unordered_set<Uuid> &scope);
    // Stops the ranking in progress, which then delivers nothing; rows and message stay.
    void cancel();

    // The items with each decision stored in its child's metadata, after checking the decisions
    // with the ones the items already hold. Throws ImageFamilyValidationError, changing nothing.
    static std::vector<BrowserItem> applyingDecisions(const std::vector<ImageFamilyReviewDecision> &decisions,
                                                      const std::vector<BrowserItem> &items);
    // The same as the new metadata of the decided items alone, by position in item order.
    static std::vector<std::pair<std::size_t, BrowserItemMetadata>>
    decidedMetadata(const std::vector<ImageFamilyReviewDecision> &decisions, const std::vector<BrowserItem> &items);

    // Speed switch, on by default: the children of a ranking are spread over the cores, each
    // worker taking a run of them, with the same rows as one after the other. Process-wide;
    // benchmarks turn it off to measure what it gains.
    static void setRanksInParallel(bool on);

    struct Outcome;
    // Of each item, the fields its features are made from, as they were ranked, and the place of
    // its features among the ranked ones (none for an item that is no still image).
    struct FeatureSource {
        Uuid id;
        QString title;
        QString subtitle;
        OptionalFileURL fileURL;
        OptionalDouble filesystemCreatedAt;
        SharedOptional<BrowserItemMetadata> metadata;
        std::optional<std::size_t> featureIndex;
    };

Q_SIGNALS:
    // Rows, scanning or message changed.
    void changed();

private:
    void complete(const Uuid &generation, Outcome outcome);

    std::vector<ImageFamilyReviewRow> rows_;
    bool isScanning_ = false;
    QString message_;
    std::unique_ptr<std::stop_source> task_;
    Uuid generation_ = Uuid::random();
    std::vector<ImageFamilyFeatures> rankedFeatures_;
    std::vector<FeatureSource> rankedSources_;
    // The features of the ranking in progress, which become rankedFeatures_ when it delivers.
    std::vector<ImageFamilyFeatures> rankingFeatures_;
    std::vector<FeatureSource> rankingSources_;
};

} // namespace pondlark
