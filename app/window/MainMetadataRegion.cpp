// The inspector's choice of item, its inputs and its edits of the selection.
#include "window/MainMetadataRegion.h"

#include "appearance/AppPalette.h"
#include "appearance/views/RegionColors.h"
#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "document/CatalogDocumentController.h"
#include "metadata/MetadataPanelFoldState.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsChanges.h"
#include "thumbnails/UnreadableImages.h"
#include "window/RegionItemLookup.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace pondlark {

// Text wins over the label's name, with or without a label: "  Proof " is stored as "Proof". Blank
// text with a label gives the label's name, and blank text without one gives none, which clears
// the stored text.
std::optional<QString> labelTextForEdit(std::optional<ColorLabel> label, const std::optional<QString> &text)
{
    if (text) {
        const QString trimmed = text->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    if (label)
        return displayName(*label);
    return std::nullopt;
}

// The callbacks and the default loading operation are set up before the first evaluation, which
// hands the callbacks to the panel. Both models are held by reference and must outlive the region.
MainMetadataRegion::MainMetadataRegion(CatalogBrowserModel &browser, CatalogDocumentController &document,
                                       MetadataRegionOperations operations,
                                       std::unique_ptr<MetadataPanelHost> panel, UserDefaults *defaults,
                                       QWidget *parent)
    : WindowRegion(QStringLiteral("metadata"), parent), browser_(browser), document_(document),
      operations_(std::move(operations)), panel_(std::move(panel)), defaults_(defaults)
{
    setObjectName(QStringLiteral("metadataRegion"));
    // A child widget does not fill its own background by default. With this on, the column is
    // painted also where the panel is absent or narrower than the region.
    setAutoFillBackground(true);
    // Metadata loading is the only operation given a default here. The others may stay empty, and
    // each callback tests its own before calling it.
    if (!operations_.loadSelectedItemMetadata)
        operations_.loadSelectedItemMetadata = [&browser] { browser.selection().loadSelectedItemMetadata(); };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Centred and not stretched sideways: evaluate() fixes the widget's width, so a wider column
    // leaves the same margin on both sides.
    if (panel_)
        column->addWidget(panel_->widget(), 1, Qt::AlignHCenter);

    callbacks_.onRatingChange = [this](int rating) {
        runTimed(QStringLiteral("Set Rating"), [this, rating] {
            if (operations_.setRating)
                operations_.setRating(rating);
        });
    };
    callbacks_.onLabelChange = [this](std::optional<ColorLabel> label, std::optional<QString> text) {
        const QString action = QStringLiteral("Set Label");
        // The text is worked out once, before the edit is applied, so every selected item gets the
        // same one.
        runTimed(action, [this, action, label, text = labelTextForEdit(label, text)] {
            if (!operations_.applyToSelectedItems)
                return;
            // Label and text are captured by value, so the change does not depend on this
            // callback's locals. Both fields are overwritten together: a label of none with the
            // text "Proof" leaves the text without a colour.
            operations_.applyToSelectedItems(action, [label, text](BrowserItem &item) {
                item.colorLabel = label;
                item.labelText = text;
            });
        });
    };
    callbacks_.onKeywordsChange = [this](const QStringList &keywords) {
        const QString action = QStringLiteral("Set Keywords");
        // One string names both the edit and its timing, which is recorded as
        // "metadata.updateSelected.Set Keywords".
        runTimed(action, [this, action, keywords] {
            if (operations_.setKeywords)
                operations_.setKeywords(keywords, action);
        });
    };
    callbacks_.onCatalogSetsChange = [this](const QStringList &paths) {
        // This operation takes no action name; the string here serves the timing alone.
        runTimed(QStringLiteral("Set Catalog Sets"), [this, paths] {
            if (operations_.setCatalogSets)
                operations_.setCatalogSets(paths);
        });
    };
    callbacks_.onHierarchicalKeywordsChange = [this](const QStringList &paths) {
        const QString action = QStringLiteral("Set Hierarchy");
        runTimed(action, [this, action, paths] {
            if (operations_.setHierarchicalKeywords)
                operations_.setHierarchicalKeywords(paths, action);
        });
    };
    callbacks_.onAIOriginChange = [this](std::optional<AIOriginAssessment::Kind> kind) {
        const QString action = QStringLiteral("Set AI Origin");
        runTimed(action, [this, action, kind] {
            if (operations_.setAIOrigin)
                operations_.setAIOrigin(kind, action);
        });
    };
    callbacks_.onTogglePreviewExpanded = [this] {
        UserDefaults &defaults = defaults_ ? *defaults_ : UserDefaults::shared();
        const QString key = QString::fromLatin1(previewExpandedKey);
        // The fallback of true must match the one in currentInputs(): while nothing is stored the
        // preview counts as expanded, so the first toggle stores false. The panel is not told
        // here; the stored change comes back through keyChanged and a new evaluation.
        defaults.setBool(key, !defaults.boolValue(key, true));
    };
    // Not timed: it names its item, which need not be selected.
    callbacks_.onNotesChange = [this](const Uuid &itemID, const std::optional<QString> &notes) {
        // Passes the selection of the last evaluation, not the current one. If A and B were shown
        // while the note was typed and a click on C commits it, the edit still gets A and B.
        if (operations_.setNotes)
            operations_.setNotes(notes, itemID, shownSelection_);
    };

    observe(&browser_, &CatalogBrowserModel::objectWillChange);
    // The holder is observed and its session is asked for at each evaluation, so the region keeps
    // no pointer to a session that could be replaced.
    observe(&document_.sessionHolder(), &CatalogDocumentSessionHolder::objectWillChange);
    // The preview setting is one for every window: a change made in another follows here.
    if (defaults_)
        ownSettingsChanges_ = std::make_unique<UserDefaultsChanges>(*defaults_);
    // The watcher has to follow the same store that currentInputs() reads: the given defaults when
    // there are some, else the shared ones.
    UserDefaultsChanges &settings = ownSettingsChanges_ ? *ownSettingsChanges_ : UserDefaultsChanges::shared();
    connect(&settings, &UserDefaultsChanges::keyChanged, this, [this](const QString &key) {
        if (key == QLatin1String(previewExpandedKey))
            scheduleEvaluation();
    });
    applyColors();
    evaluateNow();
}

// Defined here because the header only forward-declares UserDefaultsChanges, and the unique_ptr
// needs the complete type to delete it.
MainMetadataRegion::~MainMetadataRegion() = default;

void MainMetadataRegion::setUnreadableImages(const UnreadableImages *images)
{
    // The pointer is borrowed, so the record must stay alive until another one or null is set.
    unreadableImages_ = images;
    if (images)
        observe(images, &UnreadableImages::changed);
    scheduleEvaluation();
}

void MainMetadataRegion::runTimed(const QString &actionName, const std::function<void()> &edit)
{
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    // Without diagnostics not even the clock is read.
    if (!diagnostics.isEnabled()) {
        edit();
        return;
    }
    // Counted before the edit, so an edit that alters the selection is still recorded with the
    // number it started from.
    const QString detail = QString::number(browser_.selection().selectionCount()) + QStringLiteral(" selected");
    const double start = PerformanceDiagnostics::currentUptime();
    edit();
    diagnostics.record(QStringLiteral("metadata.updateSelected.") + actionName, detail, start, 0.02);
}

// Not a plain getter: each call may also schedule a smart evaluation.
MetadataPanelInputs MainMetadataRegion::currentInputs()
{
    browser_.scheduleSmartEvaluationIfNeeded();
    const BrowserDisplayedItemsSnapshot &snapshot = browser_.displayed().displayedSnapshot();
    // The media view: its previewed item (displayed or not), else the selected one, else the first
    // displayed; elsewhere the selected item alone.
    const BrowserItem *shown = nullptr;
    const bool isMedia = browser_.viewMode() == BrowserViewMode::media;
    if (isMedia && browser_.selection().previewItemID())
        shown = findSessionItem(browser_, &snapshot, *browser_.selection().previewItemID());
    // Also reached in the media view when the previewed identifier is set but its item is not
    // found, so a stale preview falls back to the selection.
    if (!shown && browser_.selection().selectedItemID())
        shown = findSessionItem(browser_, &snapshot, *browser_.selection().selectedItemID());
    // The first displayed item stands in only in the media view; in the other modes no selection
    // means an empty panel.
    if (!shown && isMedia && !snapshot.items.empty())
        shown = &snapshot.items.front();
    // The item is copied because shown points into lists the model owns; the transient metadata is
    // laid over the copy.
    std::optional<BrowserItem> item = shown ? std::optional<BrowserItem>(*shown) : std::nullopt;
    MetadataPanelInputs inputs;
    inputs.item = browser_.selection().applyTransientMetadata(std::move(item));
    // Nothing shown loads nothing, even while a load for another item is still winding down.
    inputs.isLoadingMetadata = inputs.item && browser_.selection().metadataLoadingItemID() == inputs.item->id;
    inputs.isOriginalMissing = inputs.item && browser_.scans().missingOriginalFileItemIDs().contains(inputs.item->id);
    // Testing the item first guards the access to its identifier. False also covers the case that
    // no record of unreadable images was set.
    inputs.cannotBeShown = inputs.item && unreadableImages_ && unreadableImages_->contains(inputs.item->id);
    // Counts all items of the session, not just those the current filters display.
    inputs.itemCount = std::int64_t(document_.session()->items().size());
    inputs.selectedItemCount = browser_.selection().selectionCount();
    inputs.labelNames = browser_.sessionItems().cachedLabelNames();
    inputs.previewWidth = previewWidth_;
    inputs.foldState = &MetadataPanelFoldState::shared();
    const UserDefaults &defaults = defaults_ ? *defaults_ : UserDefaults::shared();
    inputs.isPreviewExpanded = defaults.boolValue(QString::fromLatin1(previewExpandedKey), true);
    return inputs;
}

void MainMetadataRegion::evaluate()
{
    // Built even without a panel, because the steps after it still have to remember the selection
    // and start the metadata load.
    const MetadataPanelInputs inputs = currentInputs();
    if (panel_) {
        // The cast drops the fraction: a width of 280.9 becomes 280 pixels.
        panel_->widget()->setFixedWidth(int(inputs.previewWidth));
        panel_->show(inputs, callbacks_);
    }
    // Only after the panel had the new inputs: a note it committed on the way belongs to the
    // selection it was typed under.
    shownSelection_ = browser_.selection().effectiveSelectedItemIDs();
    // After the panel has the new item: the load it starts publishes back into the next turn.
    if (selectedItemID_.changed(browser_.selection().selectedItemID()) && operations_.loadSelectedItemMetadata)
        operations_.loadSelectedItemMetadata();
}

void MainMetadataRegion::setPreviewWidth(double width)
{
    // Setting the same width again schedules no evaluation, so the panel is not refreshed for
    // nothing.
    if (previewWidth_ == width)
        return;
    previewWidth_ = width;
    scheduleEvaluation();
}

void MainMetadataRegion::applyColors()
{
    applyRegionColors(*this, SidebarBackgroundColor());
}

void MainMetadataRegion::changeEvent(QEvent *event)
{
    WindowRegion::changeEvent(event);
    // The colours are set explicitly, so without this the column would keep the old ones after a
    // palette change.
    if (isPaletteChange(*event))
        applyColors();
}

} // namespace pondlark
