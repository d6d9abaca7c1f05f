// The image families and provenance review: a window-modal sheet over the catalog window that
// goes through the still images of the scope, shows each one's ranked parents, and records the
// user's decisions and provenance imports through the edit controller, each one undo step. It
// writes nothing by itself; closing saves nothing.
#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "comparison/FamilyReviewBatch.h"
#include "comparison/FamilyReviewListModel.h"
#include "comparison/ImageFamilyReviewModel.h"
#include "families/ImageComparisonState.h"
#include "items/BrowserItem.h"
#include "metadata/ImageProvenanceRefreshModel.h"
#include "records/ImageFamilyReviewDecision.h"
#include "records/Uuid.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>
#endif

class QLabel;
class QLineEdit;
class QCheckBox;
class QListView;
class QPushButton;
class QVBoxLayout;

namespace pondlark {

class CatalogDocumentController;
class CatalogDocumentSession;
class CatalogDocumentSessionHolder;
class CatalogEditController;
class FamilyReviewBatchSheet;
class FamilyReviewDetailPane;
class ActivitySpinner;
class UndoManager;

class ImageFamilyReviewView : public QDialog {
    Q_OBJECT

public:
    // Shows a comparison of the pair over the review; it calls onClose when it ends. The review
    // presents it as a sheet of its own unless a caller sets another; unset, Compare Pair is disabled.
    using ComparisonPresenter = std::function<void(QWidget *over, const ImageComparisonState &, std::function<void()> onClose)>;

    ImageFamilyReviewView(CatalogDocumentController &document, CatalogEditController &edit,
                          std::unordered_set<Uuid> scopeIDs, std::function<void()> onClose,
                          QWidget *parent = nullptr);
    ~ImageFamilyReviewView() override;

    void setComparisonPresenter(ComparisonPresenter presenter);
    bool canPresentComparison() const { return static_cast<bool>(presentComparison_); }

    // Fields given by the opener.
    CatalogDocumentSessionHolder &sessionHolder() const { return sessionHolder_; }
    CatalogDocumentController &document() const { return document_; }
    CatalogEditController &edit() const { return edit_; }
    const std::unordered_set<Uuid> &scopeIDs() const { return scopeIDs_; }
    const Uuid &sessionID() const { return sessionID_; }
    const QHash<Uuid, QString> &names() const { return names_; }

    // View state.
    ImageFamilyReviewModel &model() { return model_; }
    ImageProvenanceRefreshModel &importer() { return importer_; }
    const std::optional<Uuid> &selectedID() const { return selectedID_; }
    const std::optional<Uuid> &parentID() const { return parentID_; }
    const QString &operation() const { return operation_; }
    const QString &note() const { return note_; }
    const QString &filter() const { return filter_; }
    const QString &parentSearch() const { return parentSearch_; }
    bool showUnknown() const { return showUnknown_; }
    bool verifyC2PA() const { return verifyC2PA_; }
    const std::optional<QString> &error() const { return error_; }
    const std::optional<ImageComparisonState> &comparison() const { return comparison_; }
    const std::optional<FamilyReviewBatch> &batch() const { return batch_; }
    std::int64_t editorRevision() const { return editorRevision_; }
    bool isActive() const { return isActive_; }

    // What the controls bind to; each redraws what shows it.
    void setSelectedID(std::optional<Uuid> id);
    void setParentID(std::optional<Uuid> id);
    void setOperation(const QString &text);
    void setNote(const QString &text);
    void setFilter(const QString &text);
    void setParentSearch(const QString &text);
    void setShowUnknown(bool on);
    void setVerifyC2PA(bool on);

    // Derived values, recomputed whenever read.
    const ImageFamilyReviewRow *selectedRow() const;
    const BrowserItem *selectedItem() const;
    std::optional<ImageFamilyReviewDecision> existingDecision() const;
    // The decision the item's metadata holds; none without an item.
    static std::optional<ImageFamilyReviewDecision> decisionOf(const BrowserItem *item);
    const ImageFamilyCandidate *selectedCandidate() const;
    // Kept up to date as the rows, the filter and the unknown-ancestry switch change; they point
    // into the rows the view last took from the model.
    const std::vector<const ImageFamilyReviewRow *> &visibleRows() const { return visibleRows_; }
    // The images whose name contains the search text, the child left out, at most limit of them.
    std::vector<Uuid> parentSearchMatches(std::size_t limit) const;

    void refreshSuggestions();
    void loadEditor();
    void keepSelection(const std::vector<ImageFamilyReviewRow> &rows);
    void prepareBatch();
    void stopWork();
    void closeForCatalogChange();
    void performUndoCommand(bool redo);
    void recordDecision(ImageFamilyReviewDecision::Status status);
    void applyDecisions(const std::vector<ImageFamilyReviewDecision> &decisions, std::int64_t revision);
    void comparePair(const Uuid &parentID, const BrowserItem &child);
    // The provenance import of the child alone, or of the scope's items in session order.
    void importChild();
    void importScope();
    void cancelImport();
    // The batch sheet's two buttons.
    void acceptBatch();
    void cancelBatch();

    UndoManager *undoManager() const;
    std::shared_ptr<CatalogDocumentSession> session() const;

Q_SIGNALS:
    // Any of the state above changed; the parts redraw from it.
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void presentComparisonSheet(QWidget *over, const ImageComparisonState &state, std::function<void()> onClose);
    void dismiss();
    // No ranking runs and the catalog's family inputs are what the rows were ranked from.
    bool rankingIsCurrent() const;
    void startImport(const std::vector<BrowserItem> &items);
    void recomputeVisibleRows();
    // The decision each item of the session holds, by item; and, when asked, the selected item.
    FamilyReviewListModel::Decisions listedDecisions(const BrowserItem **selected = nullptr) const;
    void loadEditor(const std::optional<ImageFamilyReviewDecision> &decision);
    void modelChanged();
    void sessionChanged();
    void importerChanged();
    void buildLayout();
    void redraw();
    void redrawUndoButtons();

    CatalogDocumentController &document_;
    CatalogEditController &edit_;
    CatalogDocumentSessionHolder &sessionHolder_;
    std::unordered_set<Uuid> scopeIDs_;
    std::function<void()> onClose_;
    Uuid sessionID_;
    QHash<Uuid, QString> names_;
    ImageFamilyReviewModel model_;
    ImageProvenanceRefreshModel importer_;
    std::optional<Uuid> selectedID_;
    std::optional<Uuid> parentID_;
    QString operation_;
    QString note_;
    QString filter_;
    QString parentSearch_;
    bool showUnknown_ = false;
    bool verifyC2PA_ = false;
    std::optional<QString> error_;
    std::optional<ImageComparisonState> comparison_;
    std::optional<FamilyReviewBatch> batch_;
    std::int64_t editorRevision_ = 0;
    bool isActive_ = false;

    ComparisonPresenter presentComparison_;
    QPointer<QDialog> comparisonSheet_;
    std::vector<const ImageFamilyReviewRow *> visibleRows_;
    // What the reactions compare against, so that a redraw alone never reloads the editor.
    std::vector<ImageFamilyReviewRow> seenRows_;
    bool seenScanning_ = false;
    bool seenImporting_ = false;
    std::optional<ImageFamilyReviewDecision> seenDecision_;
    bool dismissed_ = false;
    // The session's images by display name, in session order, for the parent search: built once
    // for each revision of the items, so that a keystroke is a single pass of containment tests.
    struct SearchEntry {
        Uuid id;
        QString name;
    };
    mutable std::vector<SearchEntry> searchEntries_;
    mutable std::optional<std::int64_t> searchEntriesRevision_;

    FamilyReviewListModel *listModel_ = nullptr;
    QListView *list_ = nullptr;
    FamilyReviewDetailPane *detail_ = nullptr;
    FamilyReviewBatchSheet *batchSheet_ = nullptr;
    QPushButton *undoButton_ = nullptr;
    QPushButton *redoButton_ = nullptr;
    QPushButton *refreshButton_ = nullptr;
    QPushButton *batchButton_ = nullptr;
    ActivitySpinner *spinner_ = nullptr;
    QLabel *messageLabel_ = nullptr;
    QLabel *errorLabel_ = nullptr;
    QLineEdit *filterField_ = nullptr;
    QCheckBox *unknownSwitch_ = nullptr;
};

} // namespace pondlark
