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
    // The rename part of the catalog window the dialog was opened from, as the dialog sees it: it
    // answers for the catalog as it stood when the preview opened, and holds the window weakly, so
    // that it outlives a closed window and then refuses.
    class RenamePart {
    public:
        virtual ~RenamePart() = default;
        // The catalog's items as they are now; none once the window has closed.
        virtual std::vector<BrowserItem> currentItems() const = 0;
        // The catalog's last check before the files move: a refusal's text, or none.
        virtual std::optional<QString> validateBeforeExecute(const BatchRenamePlan &plan) = 0;
        // True as the moves start, false once the dialog's run has ended.
        virtual void executionStateChanged(bool running) = 0;
        // The catalog takes the moved files' new paths, or says why it does not.
        virtual std::optional<QString> applyMappings(const BatchRenamePlan &plan) = 0;
    };

    BatchOriginalRenameDialogModel(std::vector<BrowserItem> items, std::shared_ptr<BatchOriginalRenameService> service,
                                   QUrl catalogURL, std::shared_ptr<RenamePart> part, QObject *parent = nullptr);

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
    std::shared_ptr<RenamePart> part_;
    std::optional<BatchRenamePlan> plan_;
    bool checking_ = false;
    bool running_ = false;
    QString message_ = QStringLiteral("Preparing preview…");
    // Raised by every preview and cancel: an answer to an older request is dropped.
    std::uint64_t revision_ = 0;
};

} // namespace pondlark
