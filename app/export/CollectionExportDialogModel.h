// The state behind the collection export window: the sources to choose from, the settings, a
// check of the chosen export after every change, the run with its progress and cancel, and the
// outcome. It lives on the main thread; the check and the run are pool jobs whose results come
// back as queued calls, applied only while they still belong to the newest check or the running
// export.
#pragma once

#include "export/CollectionExportPlan.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace pondlark {

// The check and the run the model calls; tests hold them at a gate, fail or cancel them.
struct CollectionExportEngine {
    std::function<CollectionExportPreflight(const CollectionExportRequest &, std::stop_token)> validate =
        [](const CollectionExportRequest &request, std::stop_token stop) {
            return validateCollectionExport(request, std::move(stop));
        };
    std::function<QString(const CollectionExportPreflight &, bool,
                          const std::function<void(const QString &)> &, std::stop_token)>
        run = [](const CollectionExportPreflight &preflight, bool skipUnavailable,
                 const std::function<void(const QString &)> &progress, std::stop_token stop) {
            return exportCollection(preflight, skipUnavailable, progress, std::move(stop));
        };
};

class CollectionExportDialogModel : public QObject {
    Q_OBJECT
public:
    // sources is never empty; destination is the folder the export goes into at first.
    CollectionExportDialogModel(std::vector<CollectionExportSource> sources, QString destination,
                                CollectionExportEngine engine = {}, QObject *parent = nullptr);
    ~CollectionExportDialogModel() override;

    const std::vector<CollectionExportSource> &sources() const { return sources_; }
    int sourceIndex() const { return sourceIndex_; }
    const QString &name() const { return name_; }
    const QString &destination() const { return destination_; }
    bool zip() const { return zip_; }
    bool rename() const { return rename_; }
    const QString &templateText() const { return template_; }
    std::int64_t start() const { return start_; }
    int padding() const { return padding_; }
    bool convertsImages() const { return convertsImages_; }
    const ExportImageConversion &conversion() const { return conversion_; }
    bool skip() const { return skip_; }
    const std::optional<CollectionExportPreflight> &plan() const { return plan_; }
    const QString &message() const { return message_; }
    bool checking() const { return checking_; }
    bool running() const { return running_; }
    // The folder or archive a finished export wrote.
    const std::optional<QString> &result() const { return result_; }

    // Setting a value starts no check: the dialog calls recheck after an edit by the user.
    void setSourceIndex(int index);
    void setName(const QString &name);
    void setDestination(const QString &destination);
    void setZip(bool zip);
    void setRename(bool rename);
    void setTemplateText(const QString &text);
    void setStart(std::int64_t start);
    // Kept within 1 to 12 digits.
    void setPadding(int padding);
    void setConvertsImages(bool convertsImages);
    void setConversion(const ExportImageConversion &conversion);
    void setSkip(bool skip);
    void setClose(std::function<void()> close) { close_ = std::move(close); }

    CollectionExportRequest currentRequest() const;
    bool canExport() const;

    void recheck();
    void startExport();
    // Cancels a running export (the window stays); otherwise ends a check and closes the window.
    void cancelOrClose();

    // "Ready to export 12 original files."
    static QString readyText(const CollectionExportPreflight &plan);
    // "Exported 12 original files and their catalog."
    static QString exportedText(const CollectionExportPreflight &plan);
    // The first source's name with "/" and ":" made "-".
    static QString initialName(const QString &sourceName);

Q_SIGNALS:
    void sourceIndexChanged();
    void nameChanged();
    void destinationChanged();
    void zipChanged();
    void renameChanged();
    void templateTextChanged();
    void startChanged();
    void paddingChanged();
    void convertsImagesChanged();
    void conversionChanged();
    void skipChanged();
    void planChanged();
    void messageChanged();
    void checkingChanged();
    void runningChanged();
    void resultChanged();

private:
    friend void postCollectionExportProgress(const QString &text,
                                             const QPointer<CollectionExportDialogModel> &model);

    // How a check or a run ended: its value or the failure's text; neither after a cancel.
    template <class Value> struct Outcome {
        std::optional<Value> value;
        std::optional<QString> failure;
    };

    template <class T> void assign(T &field, const T &value, void (CollectionExportDialogModel::*changed)());
    void setMessage(const QString &message);
    void cancelTask();
    void finishCheck(const Uuid &revision, const std::stop_token &stop,
                     Outcome<CollectionExportPreflight> outcome);
    void finishRun(Outcome<QString> outcome);

    std::vector<CollectionExportSource> sources_;
    int sourceIndex_ = 0;
    QString name_;
    QString destination_;
    bool zip_ = false;
    bool rename_ = false;
    QString template_ = QStringLiteral("{number}-{original}");
    std::int64_t start_ = 1;
    int padding_ = 3;
    bool convertsImages_ = false;
    ExportImageConversion conversion_{ExportImageConversion::Format::jpeg, 2048, 0.9, true, std::nullopt};
    bool skip_ = false;
    std::optional<CollectionExportPreflight> plan_;
    QString message_ = QStringLiteral("Checking originals…");
    bool checking_ = false;
    bool running_ = false;
    std::optional<QString> result_;
    std::shared_ptr<std::stop_source> task_;
    Uuid revision_ = Uuid::random();
    std::function<void()> close_ = [] {};
    CollectionExportEngine engine_;
};

// From any thread during a run: sets the model's message on the main thread, unless the model
// is gone or its run has ended by then, so a late text never replaces the final one.
void postCollectionExportProgress(const QString &text, const QPointer<CollectionExportDialogModel> &model);

} // namespace pondlark
