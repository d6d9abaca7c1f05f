// The batch rename dialog's state: the fields of the request, the preview plan, the status line,
// and the apply sequence that re-checks the catalog and the files, runs the rename and, when the
// catalog cannot take the new paths, puts the files back. Main thread only.
#pragma once

#include "maintenance/BatchOriginalRenameService.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pondlark {

class BatchOriginalRenameDialogModel : public QObject {
    Q_OBJECT

public:
    // What the catalog window lends the dialog; each holds the window weakly.
    struct Callbacks {
        std::function<std::vector<BrowserItem>()> currentItems;
        std::function<std::optional<QString>(const BatchRenamePlan &)> validateBeforeExecute;
        std::function<void(bool running)> executionStateChanged;
        std::function<std::optional<QString>(const BatchRenamePlan &)> applyMappings;
    };

    BatchOriginalRenameDialogModel(std::vector<BrowserItem> items, std::shared_ptr<BatchOriginalRenameService> service,
                                   QUrl catalogURL, Callbacks callbacks, QObject *parent = nullptr);

    // The fields; setting one previews again.
    QString nameTemplate = QStringLiteral("{number}-{original}");
    QString search;
    QString replacement;
    std::int64_t start = 1;
    std::int64_t padding = 3;
    QString dateFormat = QStringLiteral("yyyy-MM-dd");
    bool includeSidecars = true;
    void setNameTemplate(const QString &text) { setField(nameTemplate, text); }
    void setSearch(const QString &text) { setField(search, text); }
    void setReplacement(const QString &text) { setField(replacement, text); }
    void setStart(std::int64_t value) { setField(start, value); }
    void setPadding(std::int64_t value) { setField(padding, value); }
    void setDateFormat(const QString &text) { setField(dateFormat, text); }
    void setIncludeSidecars(bool value) { setField(includeSidecars, value); }

    const std::optional<BatchRenamePlan> &plan() const { return plan_; }
    bool isChecking() const { return checking_; }
    bool isRunning() const { return running_; }
    const QString &message() const { return message_; }
    const std::vector<BrowserItem> &selectedItems() const { return selectedItems_; }
    // A plan that moves nothing has nothing to apply: its journal would be empty.
    bool canApply() const { return plan_ && !plan_->moves.empty() && !checking_ && !running_; }
    // The number of originals (not sidecars) the plan moves.
    static int originalCount(const BatchRenamePlan &plan);

    BatchRenameRequest makeRequest() const { return makeRequest(selectedItems_); }
    void preview();
    void apply();
    void cancel();
    // Set by the presenter once the window exists.
    std::function<void()> close = [] {};

Q_SIGNALS:
    void changed();

private:
    template <class T> void setField(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        preview();
    }
    BatchRenameRequest makeRequest(std::vector<BrowserItem> items) const;
    void setMessage(QString text);
    void finishApply(const std::optional<QString> &message);
    void executePlan(const BatchRenamePlan &preview, BatchRenamePlan fresh, std::uint64_t revision);

    std::vector<BrowserItem> selectedItems_;
    std::shared_ptr<BatchOriginalRenameService> service_;
    QUrl catalogURL_;
    Callbacks callbacks_;
    std::optional<BatchRenamePlan> plan_;
    bool checking_ = false;
    bool running_ = false;
    QString message_ = QStringLiteral("Preparing preview…");
    // Raised by every preview and cancel: an answer to an older request is dropped.
    std::uint64_t revision_ = 0;
};

} // namespace pondlark
