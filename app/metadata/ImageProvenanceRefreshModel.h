// Reading an original's metadata and provenance again: the review window's refresh of many
// originals in batches, each batch applied as one undo step, and the single-item form the import
// runs on every new item, from several worker threads at once.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "items/BrowserItem.h"
#include "metadata/C2PAProvenanceService.h"
#include "platform/OwnedPoolTasks.h"
#include "records/Uuid.h"
#endif

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace pondlark {

struct ImageProvenanceRefreshInput {
    Uuid id;
    // Held as the item holds it, so that a result is matched to its item by comparing texts,
    // without a URL made for each.
    OptionalFileURL url;
    // The item's metadata when the reading began; the result applies only while it still is.
    std::optional<BrowserItemMetadata> metadata;
    // Where the item stood among the items the run began with: the place its result looks first,
    // checked against the identifier before use.
    std::optional<std::size_t> position = std::nullopt;
};

struct ImageProvenanceRefreshResult {
    ImageProvenanceRefreshInput input;
    // Absent whenever issue is set.
    std::optional<BrowserItemMetadata> metadata;
    std::optional<QString> issue;

    // The item is the one read, at the same file, not edited since the reading began.
    bool isApplicable(const BrowserItem &item) const;
};

class ImageProvenanceRefreshModel : public QObject {
    Q_OBJECT

public:
    // Applies one batch's results, in input order, on the main thread; returns how many items changed.
    using Apply = std::function<std::int64_t(const std::vector<ImageProvenanceRefreshResult> &)>;
    static constexpr std::size_t batchSize = 16;
    static constexpr qsizetype issueLimit = 20;

    explicit ImageProvenanceRefreshModel(QObject *parent = nullptr);
    ~ImageProvenanceRefreshModel() override;

    bool isRunning() const { return isRunning_; }
    const QString &progress() const { return progress_; }
    const QStringList &issues() const { return issues_; }
    const Uuid &generation() const { return generation_; }
    // The verifier of later runs with verification; the standard one when absent.
    void setC2PAService(std::optional<C2PAProvenanceService> service) { service_ = std::move(service); }

    // Cancels a run in progress, then reads the originals of the items that have one. Given the
    // catalog's own items, each result finds its item without a search.
    void start(const std::vector<BrowserItem> &items, bool verifyC2PA, Apply apply);
    // Batches already applied stay applied; the one in flight is dropped.
    void cancel();

    // One result per input read before a stop, in order. Runs on the calling thread.
    static std::vector<ImageProvenanceRefreshResult>
    refreshBatch(const std::vector<ImageProvenanceRefreshInput> &inputs, bool verifyC2PA,
                 const C2PAProvenanceService &service, std::stop_token stop);
    // The item's metadata (or, without any, the file's) with the provenance read again, the
    // fingerprint stored with its verdict. Throws what reading the file throws, and
    // CancellationError on a stop.
    static BrowserItemMetadata loadProvenanceMetadata(const QUrl &url,
                                                      const std::optional<BrowserItemMetadata> &current,
                                                      bool verifyC2PA, const QString &fingerprint,
                                                      const C2PAProvenanceService &service,
                                                      std::stop_token stop);

    // The item with metadata read from its original when it is an image and the reading succeeded;
    // unchanged without a file URL or once isCancelled answers true. A file that changed while it was
    // read, or that is no regular file, leaves the metadata as it was. Never throws.
    static BrowserItem readProvenance(const BrowserItem &item, const std::function<bool()> &isCancelled);

Q_SIGNALS:
    void changed();

private:
    struct Run;
    void runBatch(const std::shared_ptr<Run> &run);
    void finishBatch(const std::shared_ptr<Run> &run, std::size_t first,
                     const std::vector<ImageProvenanceRefreshResult> &results);

    bool isRunning_ = false;
    QString progress_;
    QStringList issues_;
    std::shared_ptr<std::stop_source> task_;
    Uuid generation_ = Uuid::random();
    std::optional<C2PAProvenanceService> service_;
    OwnedPoolTasks tasks_;
};

} // namespace pondlark
