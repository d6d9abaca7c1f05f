// The state behind the Recover Missing Originals window: which catalog items have lost their
// originals, the files of the same name found under a folder the user chose, and the file chosen
// for each. Lives on the main thread; checks and searches run on the worker pool and come back by
// a queued call, and only the newest one's result is taken, never once the window has closed.
// Nothing here moves or writes a file: files are only looked at and opened for reading, and links
// change only through the apply handler.
#pragma once

// Qt's headers come first: moc cannot read the standard library's concepts that the catalog's
// headers pull in before them.
#include <QObject>
#include <QString>
#include <QUrl>

#include "items/BrowserItem.h"
#include "originals/OriginalRelinkResolver.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_map>
#include <vector>

namespace pondlark {

struct OriginalRecoveryRow {
    Uuid id;
    QString title;
    // Where the original was recorded.
    QString oldPath;
    QString filename;
    // Without duplicates, by path in code-point order.
    std::vector<QUrl> candidates;
    std::optional<QUrl> selectedCandidate;

    friend bool operator==(const OriginalRecoveryRow &, const OriginalRecoveryRow &) = default;
};

class OriginalRecoveryDialogModel : public QObject {
    Q_OBJECT

public:
    using Selection = std::unordered_map<Uuid, QUrl>;
    // None when the links were applied, else the message to show.
    using ApplyHandler = std::function<std::optional<QString>(const Selection &selection)>;
    // A chooser answers later, once, with the URL picked or none when the user cancelled.
    using Answer = std::function<void(std::optional<QUrl>)>;
    using FolderChooser = std::function<void(Answer answer)>;
    // Asked with the panel's message.
    using FileChooser = std::function<void(const QString &message, Answer answer)>;

    OriginalRecoveryDialogModel(std::vector<BrowserItem> snapshot, ApplyHandler onApply,
                                QObject *parent = nullptr);
    ~OriginalRecoveryDialogModel() override;

    const std::vector<BrowserItem> &snapshot() const { return snapshot_; }
    const std::vector<OriginalRecoveryRow> &rows() const { return rows_; }
    bool scanning() const { return scanning_; }
    bool hasSearched() const { return hasSearched_; }
    const QString &message() const { return message_; }
    bool applying() const { return applying_; }
    bool isClosed() const { return isClosed_; }
    int selectedCount() const;
    bool canApply() const;

    void setClose(std::function<void()> close) { close_ = std::move(close); }
    void setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    void close() const { close_(); }

    // Without a root, checks the items where they were recorded; with one, also searches it by
    // file name. Replaces a search still running.
    void search(const std::optional<QUrl> &root);
    void recheck() { search(std::nullopt); }
    void chooseSearchFolder();
    void searchFolder(const QUrl &folder);
    void locateOriginal(const Uuid &rowID);
    // The window's candidate menu: no check is added here.
    void setSelectedCandidate(const Uuid &rowID, const std::optional<QUrl> &file);
    // Tests every chosen file again, then hands the choice to the apply handler.
    void applySelected();
    // Marks the model closed and stops its work; every later result is dropped.
    void cancel();

    // The rows for the resolver's proposals, in their order; previous is the rows shown before,
    // by id. Cancelled, the proposals not yet looked at give no row.
    static std::vector<OriginalRecoveryRow>
    buildRows(const std::vector<OriginalRelinkProposalItem> &proposals, const std::optional<QUrl> &root,
              const std::unordered_map<Uuid, OriginalRecoveryRow> &previous,
              const std::stop_token &stop = {});
    // The candidates without duplicates, by path in code-point order.
    static std::vector<QUrl> orderedCandidates(std::vector<QUrl> candidates);

Q_SIGNALS:
    // Any published value changed: rows, scanning, hasSearched, message or applying.
    void changed();

private:
    void setMessage(const QString &message);
    void replaceTask();

    std::vector<BrowserItem> snapshot_;
    std::vector<OriginalRecoveryRow> rows_;
    bool scanning_ = false;
    bool hasSearched_ = false;
    QString message_ = QStringLiteral("Choose a folder to search for unavailable originals.");
    std::function<void()> close_ = [] {};
    bool applying_ = false;
    ApplyHandler onApply_;
    FolderChooser chooseFolder_;
    FileChooser chooseFile_;
    std::shared_ptr<std::stop_source> task_;
    Uuid revision_ = Uuid::random();
    bool isClosed_ = false;
};

} // namespace pondlark
