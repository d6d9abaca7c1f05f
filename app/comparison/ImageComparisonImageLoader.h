// The image of one comparison pane: the original when it decodes, else the catalog preview, each
// load holding one of the gate's permits from before the original until after the preview. Only
// the newest load of a pane publishes, so a slow original of an earlier candidate never replaces
// the picture of a newer one. Main thread only; answers that come back on other threads are
// carried to it.
#pragma once

#include "comparison/ImageComparisonImageRequest.h"
#include "comparison/ImageComparisonLoadGate.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <stop_token>

namespace pondlark {

class ImageComparisonImageLoader : public QObject {
    Q_OBJECT

public:
    enum class Source { loading, original, preview, unavailable };

    using Completion = std::function<void(std::optional<QImage>)>;
    // Where an original stands on disk: the path itself, its tif/tiff or jpg/jpeg twin, or none.
    // Runs on a pool thread.
    using ResolvePath = std::function<std::optional<QString>(const QString &path)>;
    // One decode; completion runs exactly once, on any thread.
    using ImageSource = std::function<void(const ThumbnailImageRequest &, Completion)>;

    struct Services {
        ResolvePath resolvePath;
        ImageSource imageSource;
        ImageComparisonLoadGate *gate = nullptr;
        // The file test of the originals and the shared thumbnail loader at preview priority,
        // behind the process-wide gate.
        static Services standard();
    };

    explicit ImageComparisonImageLoader(Services services = Services::standard(), QObject *parent = nullptr);
    ~ImageComparisonImageLoader() override;

    const std::optional<QImage> &image() const { return image_; }
    Source source() const { return source_; }
    int generation() const { return generation_; }

    // Starts a load, superseding any earlier one; finished reports its end.
    void load(const ImageComparisonImageRequest &request);
    // The pane is gone or changed: the running load publishes nothing and gives its permit back.
    void cancel();
    // A retry: lets both requests be tried again at once even after a recent failure.
    static void forgetFailures(const ImageComparisonImageRequest &request);

Q_SIGNALS:
    void changed();
    // The load of this generation published its outcome.
    void finished(int generation);

private:
    struct Attempt {
        ImageComparisonImageRequest request;
        ImageComparisonLoadGate::Permit permit;
        bool triedOriginal = false;
    };

    bool isCurrent(int token) const { return token == generation_ && !stop_.stop_requested(); }
    void start(int token);
    void loadImage(int token, const ThumbnailImageRequest &request);
    void decode(int token, const ThumbnailImageRequest &request);
    void answered(int token, std::optional<QImage> image);
    void publish(std::optional<QImage> image, Source source);

    Services services_;
    std::optional<QImage> image_;
    Source source_ = Source::loading;
    int generation_ = 0;
    std::stop_source stop_;
    // Every load still running, the superseded ones included, with the permit it holds.
    std::map<int, Attempt> attempts_;
};

} // namespace pondlark
