// The state behind the Export Media window: the entries, the settings, the check that plans the
// export again after each edit, the run with its progress and stop, and the result. It lives on
// the main thread; the check and the run are pool jobs whose completions are dropped once a
// newer check or run began, or once the model is gone.
#pragma once

#include "export/ExportDestination.h"
#include "export/MediaExportRun.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace pondlark {

struct BrowserItem;

// The planner and the run the model calls; tests hold them at a gate or make them fail.
struct MediaExportEngine {
    std::function<MediaExportPlan(const std::vector<MediaExportEntry> &, const MediaExportOptions &,
                                  const QString &, std::stop_token)>
        plan = MediaExportPlan::build;
    std::function<MediaExportResult(const MediaExportPlan &, bool, const MediaExportRunControl &)> run =
        runMediaExport;
    // Why nothing can be written to the folder, asked by the check after planning; none when it can.
    std::function<std::optional<QString>(const QString &)> probe = destinationWriteProblem;
};

class MediaExportDialogModel : public QObject {
    Q_OBJECT
public:
    MediaExportDialogModel(const std::vector<BrowserItem> &items, QString sourceName,
                           std::optional<QString> destination, MediaExportEngine engine = {},
                           QObject *parent = nullptr);
    ~MediaExportDialogModel() override;

    const std::vector<MediaExportEntry> &entries() const { return entries_; }
    const QString &sourceName() const { return sourceName_; }
    const QString &summary() const { return summary_; }
    MediaExportMode mode() const { return mode_; }
    const ExportImageConversion &conversion() const { return conversion_; }
    bool includesMetadata() const { return includesMetadata_; }
    MediaExportNamingStyle naming() const { return naming_; }
    const std::optional<QString> &destination() const { return destination_; }
    bool skipUnavailable() const { return skipUnavailable_; }
    const std::optional<MediaExportPlan> &plan() const { return plan_; }
    bool checking() const { return checking_; }
    bool running() const { return running_; }
    bool stopping() const { return stopping_; }
    const QString &status() const { return status_; }
    const std::optional<MediaExportResult> &result() const { return result_; }

    // Setting a value starts no check: the dialog calls prepare after an edit by the user.
    void setMode(MediaExportMode mode);
    void setConversion(const ExportImageConversion &conversion);
    void setIncludesMetadata(bool includesMetadata);
    void setNaming(MediaExportNamingStyle naming);
    void setDestination(const std::optional<QString> &destination);
    void setSkipUnavailable(bool skipUnavailable);
    void setClose(std::function<void()> close) { close_ = std::move(close); }
    void setStopAfterItemsForTesting(std::optional<int> limit) { stopAfterItemsForTesting_ = limit; }

    MediaExportOptions options() const;
    bool canExport() const;
    // "Ready: 12 files · 3 will be copied unchanged (not convertible) · 2 unavailable".
    static QString readySummary(const MediaExportPlan &plan);

    void prepare();
    void start();
    void stop();
    void cancelOrClose();

Q_SIGNALS:
    void modeChanged();
    void conversionChanged();
    void includesMetadataChanged();
    void namingChanged();
    void destinationChanged();
    void skipUnavailableChanged();
    void planChanged();
    void checkingChanged();
    void runningChanged();
    void stoppingChanged();
    void statusChanged();
    void resultChanged();

private:
    template <class T> void assign(T &field, const T &value, void (MediaExportDialogModel::*changed)());
    void setStatus(const QString &status);
    void cancelTask();
    void finishPlan(std::uint64_t generation, MediaExportPlan plan, const std::optional<QString> &destinationProblem);
    void finishRun(std::uint64_t generation, std::optional<MediaExportResult> result, const QString &failure);

    std::vector<MediaExportEntry> entries_;
    QString sourceName_;
    QString summary_;
    MediaExportMode mode_ = MediaExportMode::originals;
    ExportImageConversion conversion_{ExportImageConversion::Format::jpeg, 2048, 0.9, true,
                                      ExportImageConversion::Background::white};
    bool includesMetadata_ = true;
    MediaExportNamingStyle naming_ = MediaExportNamingStyle::originalFilename;
    std::optional<QString> destination_;
    bool skipUnavailable_ = false;
    std::optional<MediaExportPlan> plan_;
    bool checking_ = false;
    bool running_ = false;
    bool stopping_ = false;
    QString status_;
    std::optional<MediaExportResult> result_;
    std::optional<int> stopAfterItemsForTesting_;
    std::function<void()> close_ = [] {};
    std::shared_ptr<std::stop_source> task_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<MediaExportStopFlag> stopFlag_ = std::make_shared<MediaExportStopFlag>();
    MediaExportEngine engine_;
};

} // namespace pondlark
