/*
 * Builds the review sheet and runs it as a loop over shared view state. Queued signals from the
 * ranking model, the provenance importer and the session holder arrive in modelChanged,
 * importerChanged and sessionChanged, which compare against the last seen values and reload the
 * editor or list when those differ. Setters and commands change the state and mostly emit
 * stateChanged, which redraws the widgets. Decisions pass through applyDecisions and imports
 * through startImport, both into the edit context. Ranking starts at the first show, and dismiss
 * ends the work once, whichever way the review closes.
 */
#include "comparison/views/ImageFamilyReviewView.h"

#include "catalog/CatalogDocumentSession.h"
#include "catalog/CatalogDocumentSessionHolder.h"
#include "comparison/FamilyReviewListModel.h"
#include "comparison/ImageComparisonDetails.h"
#include "comparison/views/FamilyReviewBatchSheet.h"
#include "comparison/views/FamilyReviewDetailPane.h"
#include "comparison/views/FamilyReviewRowDelegate.h"
#include "comparison/views/ImageComparisonView.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/EditContext.h"
#include "editing/ProvenanceEdits.h"
#include "families/ImageFamilyReviewValidator.h"
#include "metadata/views/MetadataPanelParts.h"
#include "platform/UndoManager.h"
#include "records/ImageFamilySuggestion.h"
#include "window/ActivitySpinner.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace pondlark {

using namespace MetadataPanelParts;

namespace {

const QString rankingChangedForApply =
    QStringLiteral("Ranking inputs changed. Refresh Suggestions before applying a review.");

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QFrame *verticalDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// Takes the session's id and item names once, at opening. The id later tells a change within this
// catalog from a change of catalog, and the names stay as they were even if items are renamed
// meanwhile.
ImageFamilyReviewView::ImageFamilyReviewView(CatalogDocumentController &document, CatalogEditController &edit,
                                             std::unordered_set<Uuid> scopeIDs, std::function<void()> onClose,
                                             QWidget *parent)
    : QDialog(parent), document_(document), edit_(edit), sessionHolder_(document.sessionHolder()),
      scopeIDs_(std::move(scopeIDs)), onClose_(std::move(onClose))
{
    const std::shared_ptr<CatalogDocumentSession> current = session();
    if (current) {
        sessionID_ = current->id();
        for (const BrowserItem &item : current->items())
            names_.insert(item.id, ImageComparisonDetails::filenameOf(item));
    }
    setWindowTitle(QStringLiteral("Image Families & Provenance"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(980, 680);
    // The minimum wins over the screen: a 1000 × 700 screen gives 1000 × 700, while a 900 × 600
    // one gives 980 × 680, larger than the screen.
    QSize size(1120, 800);
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size()).expandedTo(minimumSize());
    resize(size);

    // Each reaction runs after the change it follows and acts only when its value changed.
    connect(&model_, &ImageFamilyReviewModel::changed, this, &ImageFamilyReviewView::modelChanged, Qt::QueuedConnection);
    connect(&importer_, &ImageProvenanceRefreshModel::changed, this, &ImageFamilyReviewView::importerChanged,
            Qt::QueuedConnection);
    connect(&sessionHolder_, &CatalogDocumentSessionHolder::objectWillChange, this,
            &ImageFamilyReviewView::sessionChanged, Qt::QueuedConnection);
    presentComparison_ = [this](QWidget *over, const ImageComparisonState &state, std::function<void()> onClose) {
        presentComparisonSheet(over, state, std::move(onClose));
    };
    buildLayout();
    // Of the sheet only these two buttons follow the undo history; what an undo changes in the
    // catalog reaches the sheet as a change of the session.
    if (UndoManager *undo = undoManager())
        connect(undo, &UndoManager::changed, this, &ImageFamilyReviewView::redrawUndoButtons);
    // Connected after buildLayout because redraw dereferences the buttons, labels, list and detail
    // pane without checking them.
    connect(this, &ImageFamilyReviewView::stateChanged, this, &ImageFamilyReviewView::redraw);
    redraw();
}

// Does not go through dismiss, so destroying a review that was never closed leaves onClose_
// uncalled.
ImageFamilyReviewView::~ImageFamilyReviewView()
{
    // Before the members go: the sheet's end reports back to this review.
    if (comparisonSheet_) {
        // Cuts the destroyed connection first; otherwise deleting the sheet would call the close
        // callback and emit stateChanged on a review that is half torn down.
        comparisonSheet_->disconnect(this);
        delete comparisonSheet_;
    }
    stopWork();
}

// Emits stateChanged because canPresentComparison, which decides whether a pair can be compared,
// may have changed with the presenter.
void ImageFamilyReviewView::setComparisonPresenter(ComparisonPresenter presenter)
{
    presentComparison_ = std::move(presenter);
    Q_EMIT stateChanged();
}

// The default presenter. It returns as soon as the sheet is open; onClose runs later, when the
// sheet object is destroyed.
void ImageFamilyReviewView::presentComparisonSheet(QWidget *over, const ImageComparisonState &state,
                                                   std::function<void()> onClose)
{
    auto *sheet = new QDialog(over);
    comparisonSheet_ = sheet;
    sheet->setObjectName(QStringLiteral("familyReviewComparisonSheet"));
    sheet->setWindowTitle(QStringLiteral("Compare Images"));
    sheet->setWindowModality(Qt::WindowModal);
    // Closing must also destroy the sheet, since the destroyed signal is what reports the end of
    // the comparison. The QPointer comparisonSheet_ then becomes null by itself.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);

    ImageComparisonView::Inputs inputs;
    inputs.state = state;
    inputs.sessionHolder = &sessionHolder_;
    inputs.document = &document_;
    inputs.edit = &edit_;
    inputs.undoManager = undoManager();
    // The names as the review took them at opening, so the sheet and the list name items alike.
    for (auto name = names_.cbegin(); name != names_.cend(); ++name)
        inputs.candidateNames.emplace(name.key(), name.value());
    // Weak, because the comparison view may ask to close after the sheet has already gone.
    QPointer<QDialog> weakSheet(sheet);
    inputs.onClose = [weakSheet] {
        if (weakSheet)
            weakSheet->close();
    };
    auto *comparison = new ImageComparisonView(std::move(inputs), sheet);
    layout->addWidget(comparison);
    // However the sheet ends (its own Close, Escape, the view ending itself, the review closing),
    // the review forgets the comparison once.
    connect(sheet, &QObject::destroyed, this, [onClose = std::move(onClose)] {
        if (onClose)
            onClose();
    });
    // Leaves the review visible around the sheet: over a 1120 × 800 review the comparison opens at
    // 1080 × 760.
    if (over)
        sheet->resize(over->size() - QSize(40, 40));
    sheet->open();
    // Its keys work before any click, as the comparison window's do.
    comparison->setFocus(Qt::ActiveWindowFocusReason);
}

std::shared_ptr<CatalogDocumentSession> ImageFamilyReviewView::session() const
{
    return sessionHolder_.session();
}

UndoManager *ImageFamilyReviewView::undoManager() const
{
    return edit_.context().undo().manager();
}

// Selecting the same item again returns early, so text typed in the editor but not yet recorded
// survives. A new selection reloads the editor and replaces that text.
void ImageFamilyReviewView::setSelectedID(std::optional<Uuid> id)
{
    if (id == selectedID_)
        return;
    selectedID_ = std::move(id);
    loadEditor();
}

void ImageFamilyReviewView::setParentID(std::optional<Uuid> id)
{
    parentID_ = std::move(id);
    Q_EMIT stateChanged();
}

// Emits nothing, so typing causes no redraw; recordDecision reads the text when a decision is
// made. The same holds for setNote.
void ImageFamilyReviewView::setOperation(const QString &text)
{
    operation_ = text;
}

void ImageFamilyReviewView::setNote(const QString &text)
{
    note_ = text;
}

// Narrows the list but leaves the selection alone: an item that the filter hides stays selected
// and stays in the editor, while redraw clears the list's highlight.
void ImageFamilyReviewView::setFilter(const QString &text)
{
    if (text == filter_)
        return;
    filter_ = text;
    recomputeVisibleRows();
}

void ImageFamilyReviewView::setParentSearch(const QString &text)
{
    if (text == parentSearch_)
        return;
    parentSearch_ = text;
    Q_EMIT stateChanged();
}

void ImageFamilyReviewView::setShowUnknown(bool on)
{
    if (on == showUnknown_)
        return;
    showUnknown_ = on;
    recomputeVisibleRows();
}

// Read when an import starts, so switching it during an import does not alter the one that is
// running.
void ImageFamilyReviewView::setVerifyC2PA(bool on)
{
    verifyC2PA_ = on;
}

// Looks in the model's rows, not in seenRows_, which visibleRows_ points into; the two can differ
// until the queued modelChanged has run. The pointer is for immediate use and must not be kept
// across a new ranking.
const ImageFamilyReviewRow *ImageFamilyReviewView::selectedRow() const
{
    if (!selectedID_)
        return nullptr;
    for (const ImageFamilyReviewRow &row : model_.rows()) {
        if (row.id == *selectedID_)
            return &row;
    }
    return nullptr;
}

// Null without a selection or session, or when the item has left the catalog. The pointer leads
// into the session's item list, so use it before anything edits the catalog.
const BrowserItem *ImageFamilyReviewView::selectedItem() const
{
    const std::shared_ptr<CatalogDocumentSession> current = session();
    if (!selectedID_ || !current)
        return nullptr;
    for (const BrowserItem &item : current->items()) {
        if (item.id == *selectedID_)
            return &item;
    }
    return nullptr;
}

std::optional<ImageFamilyReviewDecision> ImageFamilyReviewView::existingDecision() const
{
    return decisionOf(selectedItem());
}

std::optional<ImageFamilyReviewDecision> ImageFamilyReviewView::decisionOf(const BrowserItem *item)
{
    if (!item || !item->metadata || !item->metadata->familyReview)
        return std::nullopt;
    return *item->metadata->familyReview;
}

// Null when the chosen parent is not among the ranked candidates, as happens for a parent found by
// the search instead of the ranking.
const ImageFamilyCandidate *ImageFamilyReviewView::selectedCandidate() const
{
    const ImageFamilyReviewRow *row = selectedRow();
    if (!row || !parentID_)
        return nullptr;
    for (const ImageFamilyCandidate &candidate : row->suggestion.candidates) {
        if (candidate.parentID == *parentID_)
            return &candidate;
    }
    return nullptr;
}

// Must run after every assignment to seenRows_, because visibleRows_ holds pointers into that
// vector. A row without candidates is hidden unless showUnknown_ is on, and the filter ignores
// case: "cat" keeps "Cat_01.png". An empty filter keeps every name.
void ImageFamilyReviewView::recomputeVisibleRows()
{
    visibleRows_.clear();
    for (const ImageFamilyReviewRow &row : seenRows_) {
        if (!showUnknown_ && row.suggestion.candidates.empty())
            continue;
        if (!filter_.isEmpty() && !row.name.contains(filter_, Qt::CaseInsensitive))
            continue;
        visibleRows_.push_back(&row);
    }
    if (listModel_)
        listModel_->setRows(visibleRows_, listedDecisions());
    Q_EMIT stateChanged();
}

FamilyReviewListModel::Decisions ImageFamilyReviewView::listedDecisions(const BrowserItem **selected) const
{
    // A decision recorded shows in the list at once, in place of the suggestion it settled.
    FamilyReviewListModel::Decisions decisions;
    if (const std::shared_ptr<CatalogDocumentSession> current = session()) {
        for (const BrowserItem &item : current->items()) {
            // The same walk finds the selected item as selectedItem does, for a caller that needs both.
            if (selected && !*selected && selectedID_ && item.id == *selectedID_)
                *selected = &item;
            if (item.metadata && item.metadata->familyReview)
                decisions.emplace(item.id, item.metadata->familyReview->status);
        }
    }
    return decisions;
}

// Matches come in session order, not by closeness, and stop at the limit: with a limit of 2 and
// three matching names, the first two are returned. An empty search returns nothing rather than
// everything.
std::vector<Uuid> ImageFamilyReviewView::parentSearchMatches(std::size_t limit) const
{
    std::vector<Uuid> matches;
    const std::shared_ptr<CatalogDocumentSession> current = session();
    if (parentSearch_.isEmpty() || !current)
        return matches;
    // The stored revision starts empty and so differs from any number, which makes the first
    // search build the entries.
    if (searchEntriesRevision_ != current->itemsRevision()) {
        searchEntries_.clear();
        for (const BrowserItem &item : current->items()) {
            if (!item.isImage())
                continue;
            // Items added since the review opened are missing from names_ and fall back to their
            // title.
            const auto name = names_.constFind(item.id);
            searchEntries_.push_back({item.id, name != names_.cend() ? *name : item.title});
        }
        searchEntriesRevision_ = current->itemsRevision();
    }
    for (const SearchEntry &entry : searchEntries_) {
        if (matches.size() >= limit)
            break;
        if (selectedID_ && entry.id == *selectedID_)
            continue;
        if (entry.name.contains(parentSearch_, Qt::CaseInsensitive))
            matches.push_back(entry.id);
    }
    return matches;
}

// Does nothing before the first show and after stopWork. Without a session it ranks an empty list,
// which replaces the earlier ranking inputs instead of leaving them in place.
void ImageFamilyReviewView::refreshSuggestions()
{
    if (!isActive_)
        return;
    error_.reset();
    const std::shared_ptr<CatalogDocumentSession> current = session();
    model_.rank(current ? current->items() : std::vector<BrowserItem>{}, scopeIDs_);
    Q_EMIT stateChanged();
}

void ImageFamilyReviewView::loadEditor()
{
    loadEditor(existingDecision());
}

// Fills the editor from a decision the caller has already looked up, which spares a second walk
// over the items, and discards whatever was typed before.
void ImageFamilyReviewView::loadEditor(const std::optional<ImageFamilyReviewDecision> &decision)
{
    seenDecision_ = decision;
    const ImageFamilyReviewRow *row = selectedRow();
    // A recorded parent P goes before the best ranked candidate Q. Without a decision, or with one
    // that names no parent, Q is preselected; with no candidates either, no parent is chosen.
    if (decision && decision->parentID)
        parentID_ = decision->parentID;
    else if (row && !row->suggestion.candidates.empty())
        parentID_ = row->suggestion.candidates.front().parentID;
    else
        parentID_.reset();
    operation_ = decision && decision->operation ? QString::fromStdString(*decision->operation) : QString();
    note_ = decision && decision->note ? QString::fromStdString(*decision->note) : QString();
    parentSearch_.clear();
    const std::shared_ptr<CatalogDocumentSession> current = session();
    // The revision the user's view of the item dates from. recordDecision hands this one on, not
    // the revision current at the time of the click.
    editorRevision_ = current ? current->changeRevision() : 0;
    // After all the fields are set, since the pane takes its input texts from them, and before
    // stateChanged redraws the rest.
    if (detail_)
        detail_->loadEditorFields();
    Q_EMIT stateChanged();
}

// Keeps the selected item if it is still ranked, even when the filters hide it, and otherwise
// moves to the first visible row or to none. It reads visibleRows_, so recomputeVisibleRows has to
// run first.
void ImageFamilyReviewView::keepSelection(const std::vector<ImageFamilyReviewRow> &rows)
{
    for (const ImageFamilyReviewRow &row : rows) {
        if (selectedID_ && row.id == *selectedID_) {
            loadEditor();
            return;
        }
    }
    selectedID_ = visibleRows_.empty() ? std::nullopt : std::optional<Uuid>(visibleRows_.front()->id);
    loadEditor();
}

// Without a session the ranking counts as current only if nothing was ranked. The comparison
// covers the features used for ranking, so catalog edits that leave those alone do not force a
// refresh.
bool ImageFamilyReviewView::rankingIsCurrent() const
{
    if (model_.isScanning())
        return false;
    const std::shared_ptr<CatalogDocumentSession> current = session();
    return current ? model_.rankedFeaturesMatch(current->items()) : model_.rankedFeatures().empty();
}

// Gathers decisions for the rows now visible, so the filter also limits the batch, then validates
// them together against the stored ones. Nothing is written here; the batch waits in batch_ until
// acceptBatch or cancelBatch.
void ImageFamilyReviewView::prepareBatch()
{
    if (!rankingIsCurrent()) {
        error_ = QStringLiteral("Ranking inputs changed. Refresh Suggestions before preparing a batch.");
        Q_EMIT stateChanged();
        return;
    }
    const std::shared_ptr<CatalogDocumentSession> current = session();
    const std::vector<BrowserItem> &items = current ? current->items() : std::vector<BrowserItem>{};
    std::unordered_set<Uuid> reviewed;
    std::vector<ImageFamilyReviewDecision> stored;
    std::vector<Uuid> itemIDs;
    itemIDs.reserve(items.size());
    for (const BrowserItem &item : items) {
        itemIDs.push_back(item.id);
        if (item.metadata && item.metadata->familyReview) {
            // Keyed by the child the decision names, which is then compared with the row's id, so
            // an item with any recorded decision, whatever its status, stays out of the batch.
            reviewed.insert(item.metadata->familyReview->childID);
            stored.push_back(*item.metadata->familyReview);
        }
    }
    std::vector<ImageFamilySuggestion> suggestions;
    for (const ImageFamilyReviewRow *row : visibleRows_) {
        if (!reviewed.contains(row->id))
            suggestions.push_back(row->suggestion);
    }
    std::vector<ImageFamilyReviewDecision> decisions = acceptedFamilyDecisions(suggestions, catalogNow());
    if (decisions.empty()) {
        error_ = QStringLiteral("No unreviewed, unambiguous suggestions in the current list.");
        Q_EMIT stateChanged();
        return;
    }
    try {
        // Decisions that are acceptable one by one may conflict with each other or with stored
        // ones. A failure drops the whole batch, and no part of it is offered.
        ImageFamilyReviewValidator::validate(itemIDs, stored, decisions);
    } catch (const ImageFamilyValidationError &failure) {
        error_ = QStringLiteral("Batch needs individual review: ") + QString::fromStdString(failure.errorDescription());
        Q_EMIT stateChanged();
        return;
    }
    // Keeps the revision of this moment, so that accepting later passes on the state the batch was
    // prepared from, not the one at the click.
    batch_ = FamilyReviewBatch{Uuid::random(), std::move(decisions), current ? current->changeRevision() : 0};
    Q_EMIT stateChanged();
    // A review that is not on screen keeps the prepared batch in batch_ without opening a sheet
    // for it.
    if (isVisible()) {
        batchSheet_ = new FamilyReviewBatchSheet(*this, *batch_, this);
        batchSheet_->open();
    }
}

// Works on a copy, since applying emits signals whose receivers could reset batch_. The sheet
// closes even if applying fails; the reason then stays in error_ and shows in the footer.
void ImageFamilyReviewView::acceptBatch()
{
    if (!batch_)
        return;
    const FamilyReviewBatch accepted = *batch_;
    applyDecisions(accepted.decisions, accepted.revision);
    cancelBatch();
}

void ImageFamilyReviewView::cancelBatch()
{
    batch_.reset();
    if (batchSheet_) {
        batchSheet_->close();
        // Deleted later, not at once, because this runs from a click on one of the sheet's own
        // buttons.
        batchSheet_->deleteLater();
        batchSheet_ = nullptr;
    }
    Q_EMIT stateChanged();
}

// Clearing isActive_ matters as much as the two cancels: the end of the cancelled import still
// reaches importerChanged, whose refreshSuggestions would otherwise start a new ranking.
void ImageFamilyReviewView::stopWork()
{
    isActive_ = false;
    model_.cancel();
    importer_.cancel();
}

void ImageFamilyReviewView::closeForCatalogChange()
{
    dismiss();
}

void ImageFamilyReviewView::performUndoCommand(bool redo)
{
    UndoManager *undo = undoManager();
    if (!undo)
        return;
    if (redo)
        undo->redo();
    else
        undo->undo();
}

// Records the editor's state for the selected item. Empty operation and note texts are left unset
// rather than stored as empty strings.
void ImageFamilyReviewView::recordDecision(ImageFamilyReviewDecision::Status status)
{
    if (!selectedID_)
        return;
    ImageFamilyReviewDecision decision;
    decision.childID = *selectedID_;
    decision.status = status;
    // An unrelated item names no parent, although one may still be chosen in the editor. For the
    // same reason the test below leaves out the suggestion's evidence and score.
    if (status != ImageFamilyReviewDecision::Status::unrelated)
        decision.parentID = parentID_;
    if (!operation_.isEmpty())
        decision.operation = operation_.toStdString();
    if (!note_.isEmpty())
        decision.note = note_.toStdString();
    // Evidence and score are kept only when the recorded parent is a ranked candidate; a parent
    // picked through the search is recorded without them.
    const ImageFamilyCandidate *candidate = selectedCandidate();
    if (candidate && decision.parentID && candidate->parentID == *decision.parentID) {
        decision.suggestionEvidence = candidate->evidence;
        decision.suggestionScore = candidate->score;
    }
    decision.reviewedAt = catalogNow();
    applyDecisions({decision}, editorRevision_);
}

// The common path for single and batch decisions. The ranking is checked again here because the
// catalog can change between preparing a batch, or loading the editor, and the click.
void ImageFamilyReviewView::applyDecisions(const std::vector<ImageFamilyReviewDecision> &decisions,
                                           std::int64_t revision)
{
    if (!rankingIsCurrent()) {
        error_ = rankingChangedForApply;
        Q_EMIT stateChanged();
        return;
    }
    try {
        recordFamilyReviewDecisions(edit_.context(), decisions, sessionID_, revision);
        // Reached only when recording did not throw, so an earlier message disappears on success
        // and is replaced on failure.
        error_.reset();
    } catch (const CatalogReviewEditError &failure) {
        error_ = failure.errorDescription();
    } catch (const ImageFamilyValidationError &failure) {
        error_ = QString::fromStdString(failure.errorDescription());
    }
    Q_EMIT stateChanged();
}

// Making the state can yield nothing, in which case no comparison is presented. The parent comes
// first in both lists and is also passed as the third argument.
void ImageFamilyReviewView::comparePair(const Uuid &parentID, const BrowserItem &child)
{
    comparison_ = ImageComparisonState::make({parentID, child.id}, {parentID, child.id}, parentID);
    Q_EMIT stateChanged();
    if (comparison_ && presentComparison_) {
        // The presenter may hold the callback longer than the review lives, so it must not capture
        // a plain this.
        QPointer<ImageFamilyReviewView> weak(this);
        presentComparison_(this, *comparison_, [weak] {
            if (weak) {
                weak->comparison_.reset();
                Q_EMIT weak->stateChanged();
            }
        });
    }
}

void ImageFamilyReviewView::importChild()
{
    if (const BrowserItem *item = selectedItem())
        startImport({*item});
}

// Walks the session rather than the scope set, which gives session order and skips scope ids whose
// items have since left the catalog.
void ImageFamilyReviewView::importScope()
{
    std::vector<BrowserItem> items;
    if (const std::shared_ptr<CatalogDocumentSession> current = session()) {
        for (const BrowserItem &item : current->items()) {
            if (scopeIDs_.contains(item.id))
                items.push_back(item);
        }
    }
    startImport(items);
}

void ImageFamilyReviewView::cancelImport()
{
    importer_.cancel();
}

void ImageFamilyReviewView::startImport(const std::vector<BrowserItem> &items)
{
    QPointer<ImageFamilyReviewView> weak(this);
    importer_.start(items, verifyC2PA_, [weak](const std::vector<ImageProvenanceRefreshResult> &results) -> std::int64_t {
        // A batch that arrives after the review went, or after another catalog came, changes nothing.
        if (!weak)
            return 0;
        const std::shared_ptr<CatalogDocumentSession> current = weak->session();
        if (!current || current->id() != weak->sessionID_)
            return 0;
        return importProvenance(weak->edit_.context(), results, weak->sessionID_);
    });
    // Noted here instead of waiting for the queued signal. If the import started and ended before
    // importerChanged ran, that slot would see false and false, miss the end and not refresh the
    // suggestions.
    seenImporting_ = importer_.isRunning();
    Q_EMIT stateChanged();
}

// Runs queued, so several model changes may have happened by now; it compares the model's present
// state with what was last seen.
void ImageFamilyReviewView::modelChanged()
{
    if (!(model_.rows() == seenRows_)) {
        // From this assignment until recomputeVisibleRows the pointers in visibleRows_ are stale.
        // Keep the three steps in this order: copy, recompute, then choose the selection.
        seenRows_ = model_.rows();
        recomputeVisibleRows();
        keepSelection(seenRows_);
    }
    const bool scanning = model_.isScanning();
    // The end of a scan reloads the editor even if the rows came out the same, which also brings
    // editorRevision_ up to date.
    if (seenScanning_ && !scanning)
        loadEditor();
    seenScanning_ = scanning;
    Q_EMIT stateChanged();
}

// Acts on the change from running to stopped, however the import ended, because imported
// provenance can alter the ranking.
void ImageFamilyReviewView::importerChanged()
{
    const bool running = importer_.isRunning();
    if (seenImporting_ && !running)
        refreshSuggestions();
    seenImporting_ = running;
    Q_EMIT stateChanged();
}

// Closes the review when its catalog went away or was replaced. Otherwise it updates the decisions
// in the list and reloads the editor only if the selected item's own decision changed, so
// unrelated edits and undo steps leave typed text alone.
void ImageFamilyReviewView::sessionChanged()
{
    const std::shared_ptr<CatalogDocumentSession> current = session();
    if (!current || current->id() != sessionID_) {
        closeForCatalogChange();
        return;
    }
    // The listed rows follow the ranking and the filters; of the catalog, only the decisions show.
    const BrowserItem *selected = nullptr;
    listModel_->setDecisions(listedDecisions(&selected));
    if (std::optional<ImageFamilyReviewDecision> decision = decisionOf(selected); decision != seenDecision_)
        loadEditor(decision);
    else
        Q_EMIT stateChanged();
}

// Ranking starts here and not in the constructor. Spontaneous events, such as the window being
// restored by the window system, do not start it again, nor does showing a review that was already
// dismissed.
void ImageFamilyReviewView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous() || isActive_ || dismissed_)
        return;
    isActive_ = true;
    refreshSuggestions();
}

void ImageFamilyReviewView::done(int result)
{
    // Done, Escape and the window manager's close all end here.
    QDialog::done(result);
    dismiss();
}

// Reached from done, with the dialog already hidden, and from closeForCatalogChange, with it still
// visible.
void ImageFamilyReviewView::dismiss()
{
    if (dismissed_)
        return;
    // Set before anything is closed, so that a call coming back in while the sheets close or the
    // owner is told returns at once.
    dismissed_ = true;
    stopWork();
    if (batchSheet_)
        batchSheet_->close();
    if (comparisonSheet_)
        comparisonSheet_->close();
    // Calls the base version by name; the override would lead back into dismiss.
    if (isVisible())
        QDialog::done(QDialog::Rejected);
    if (onClose_)
        onClose_();
}

void ImageFamilyReviewView::buildLayout()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    auto *title = caption(QStringLiteral("Image Families & Provenance"), 22, QFont::Bold, ColorRole::primary, this);
    titleRow->addWidget(title);
    titleRow->addStretch();
    undoButton_ = new QPushButton(QStringLiteral("Undo"), this);
    redoButton_ = new QPushButton(QStringLiteral("Redo"), this);
    auto *doneButton = new QPushButton(QStringLiteral("Done"), this);
    // Buttons in a QDialog are auto-default, so Return in the filter field could press one of
    // them. Each button made here switches that off.
    doneButton->setAutoDefault(false);
    undoButton_->setAutoDefault(false);
    redoButton_->setAutoDefault(false);
    connect(undoButton_, &QPushButton::clicked, this, [this] { performUndoCommand(false); });
    connect(redoButton_, &QPushButton::clicked, this, [this] { performUndoCommand(true); });
    // accept ends in the done override, so this button takes the same closing path as Escape.
    connect(doneButton, &QPushButton::clicked, this, &QDialog::accept);
    titleRow->addWidget(undoButton_);
    titleRow->addWidget(redoButton_);
    titleRow->addWidget(doneButton);
    header->addLayout(titleRow);
    auto *notice = caption(QStringLiteral("Ranked candidates are inferences. Accepting records your decision; it does "
                                          "not establish proven ancestry."),
                           12, QFont::Normal, ColorRole::secondary, this);
    notice->setWordWrap(true);
    header->addWidget(notice);
    auto *toolbarRow = new QHBoxLayout;
    refreshButton_ = new QPushButton(QStringLiteral("Refresh Suggestions"), this);
    batchButton_ = new QPushButton(QStringLiteral("Review Suggested Batch\u2026"), this);
    refreshButton_->setAutoDefault(false);
    batchButton_->setAutoDefault(false);
    connect(refreshButton_, &QPushButton::clicked, this, &ImageFamilyReviewView::refreshSuggestions);
    connect(batchButton_, &QPushButton::clicked, this, &ImageFamilyReviewView::prepareBatch);
    toolbarRow->addWidget(refreshButton_);
    toolbarRow->addWidget(batchButton_);
    toolbarRow->addStretch();
    spinner_ = new ActivitySpinner(16, this);
    toolbarRow->addWidget(spinner_);
    header->addLayout(toolbarRow);
    column->addLayout(header);
    column->addWidget(divider(this));

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    auto *listPane = new QWidget(this);
    listPane->setFixedWidth(300);
    auto *listColumn = new QVBoxLayout(listPane);
    listColumn->setContentsMargins(0, 12, 0, 0);
    listColumn->setSpacing(8);
    filterField_ = new QLineEdit(listPane);
    filterField_->setPlaceholderText(QStringLiteral("Filter filenames"));
    filterField_->setClearButtonEnabled(true);
    connect(filterField_, &QLineEdit::textChanged, this, &ImageFamilyReviewView::setFilter);
    unknownSwitch_ = new QCheckBox(QStringLiteral("Include unknown ancestry"), listPane);
    connect(unknownSwitch_, &QCheckBox::toggled, this, &ImageFamilyReviewView::setShowUnknown);
    auto *inset = new QVBoxLayout;
    inset->setContentsMargins(10, 0, 10, 0);
    inset->setSpacing(8);
    inset->addWidget(filterField_);
    inset->addWidget(unknownSwitch_);
    listColumn->addLayout(inset);
    listModel_ = new FamilyReviewListModel(this);
    list_ = new QListView(listPane);
    // Before the model: the delegate forgets a changed row's size before the list lays it out.
    list_->setItemDelegate(new FamilyReviewRowDelegate(*listModel_, list_));
    list_->setModel(listModel_);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(false);
    listColumn->addWidget(list_);
    // Connected after setModel, since that call gives the list the selection model used here. An
    // invalid index is ignored: when the list loses its current row, the review keeps its selected
    // item.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    setSelectedID(listModel_->idAt(current.row()));
            });
    body->addWidget(listPane);
    body->addWidget(verticalDivider(this));
    detail_ = new FamilyReviewDetailPane(*this, this);
    body->addWidget(detail_, 1);
    column->addLayout(body, 1);
    column->addWidget(divider(this));

    auto *footer = new QVBoxLayout;
    footer->setContentsMargins(12, 12, 12, 12);
    footer->setSpacing(6);
    messageLabel_ = caption(QString(), 11, QFont::Normal, ColorRole::secondary, this);
    errorLabel_ = new QLabel(this);
    // Error texts are shown literally; with automatic detection, a message that looks like markup
    // would be rendered as rich text.
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLabel_->setWordWrap(true);
    errorLabel_->setFont(systemFont(12));
    auto *saveNote = caption(QStringLiteral("Decisions and provenance imports use the catalog's normal Save Catalog "
                                            "action. Closing this review does not save automatically."),
                             11, QFont::Normal, ColorRole::secondary, this);
    saveNote->setWordWrap(true);
    footer->addWidget(messageLabel_);
    footer->addWidget(errorLabel_);
    footer->addWidget(saveNote);
    column->addLayout(footer);
}

// Both buttons are disabled when there is no undo manager.
void ImageFamilyReviewView::redrawUndoButtons()
{
    UndoManager *undo = undoManager();
    undoButton_->setEnabled(undo && undo->canUndo());
    redoButton_->setEnabled(undo && undo->canRedo());
}

// Brings every widget in line with the state and changes none of that state, so it can run after
// any stateChanged. Ranking and importing both disable the two toolbar buttons, but the spinner
// shows only for ranking.
void ImageFamilyReviewView::redraw()
{
    const bool busy = model_.isScanning() || importer_.isRunning();
    redrawUndoButtons();
    refreshButton_->setEnabled(!busy);
    batchButton_->setEnabled(!busy);
    spinner_->setVisible(model_.isScanning());
    messageLabel_->setText(model_.message());
    errorLabel_->setVisible(error_.has_value());
    errorLabel_->setText(error_.value_or(QString()));
    QPalette palette = errorLabel_->palette();
    palette.setColor(QPalette::WindowText, familyReviewAlertColor(FamilyReviewAlert::red, palette));
    errorLabel_->setPalette(palette);
    // The list shows the selection only while the selected row is listed.
    const std::optional<int> listed = selectedID_ ? listModel_->rowOf(*selectedID_) : std::nullopt;
    const QModelIndex wanted = listed ? listModel_->index(*listed) : QModelIndex();
    if (list_->selectionModel()->currentIndex() != wanted) {
        // Without the blocker, setting the index would fire currentChanged and come back through
        // setSelectedID. The list does not hear the change either, which is why its viewport is
        // updated by hand below.
        const QSignalBlocker blocker(list_->selectionModel());
        if (wanted.isValid())
            list_->selectionModel()->setCurrentIndex(wanted, QItemSelectionModel::ClearAndSelect);
        else
            list_->selectionModel()->clear();
        list_->viewport()->update();
    }
    detail_->redraw();
}

} // namespace pondlark
