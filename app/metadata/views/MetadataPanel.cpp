// The panel's frame, its two states and its sections.
#include "metadata/views/MetadataPanel.h"

#include "appearance/AppPalette.h"
#include "appearance/views/RegionColors.h"
#include "metadata/MetadataPanelRules.h"
#include "metadata/views/MetadataFieldRow.h"
#include "metadata/views/MetadataKeywordsSection.h"
#include "metadata/views/MetadataNotesEditor.h"
#include "metadata/views/MetadataPanelParts.h"
#include "metadata/views/MetadataPreviewArea.h"
#include "metadata/views/MetadataRatingAndLabels.h"
#include "metadata/views/MetadataRowsSection.h"
#include "metadata/views/MetadataSectionHeader.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pondlark {

using namespace MetadataPanelParts;
namespace Rules = MetadataPanelRules;

namespace {

// Builds the panel's frame once and then switches between a catalog summary and an item view by
// visibility. Each show stores the inputs and callbacks, follows the given fold state and
// refreshes; a change of the fold state leads to the same refresh. Section headers live as long as
// the panel, while a body exists only for a section that is shown and unfolded. A pending note
// must be committed before its editor is deleted or given another item, which sets the order of
// steps in several methods.
std::size_t indexOf(MetadataPanelSection section)
{
    return std::size_t(section);
}

} // namespace

MetadataPanel::MetadataPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("metadataPanel"));
    setAutoFillBackground(true);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);

    auto *titleBar = new QVBoxLayout;
    titleBar->setContentsMargins(16, 16, 16, 16);
    QLabel *title = caption(tr("Metadata"), 15, QFont::DemiBold, ColorRole::primary, this);
    title->setObjectName(QStringLiteral("metadata.title"));
    titleBar->addWidget(title);
    frame->addLayout(titleBar);
    divider_ = new QWidget(this);
    divider_->setObjectName(QStringLiteral("metadata.divider"));
    divider_->setFixedHeight(1);
    divider_->setAutoFillBackground(true);
    frame->addWidget(divider_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("metadata.scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, so with the horizontal scroll bar off, rows
    // have to wrap or cut their text to fit.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("metadata.content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);

    summary_ = new QWidget(content);
    auto *summaryColumn = new QVBoxLayout(summary_);
    summaryColumn->setContentsMargins(0, 0, 0, 0);
    summaryColumn->setSpacing(0);
    summarySelection_ = new MetadataFieldRow(summary_);
    summarySelection_->setObjectName(QStringLiteral("metadata.summary.selection"));
    summaryColumn->addWidget(summarySelection_);
    summaryCount_ = new MetadataFieldRow(summary_);
    summaryCount_->setObjectName(QStringLiteral("metadata.summary.catalogItems"));
    summaryColumn->addWidget(summaryCount_);
    column->addWidget(summary_);

    itemContent_ = new QWidget(content);
    auto *itemColumn = new QVBoxLayout(itemContent_);
    itemColumn->setContentsMargins(0, 0, 0, 0);
    itemColumn->setSpacing(0);
    preview_ = new MetadataPreviewArea(
        [this] {
            // Looked up at the click and not bound in the constructor, because show replaces
            // callbacks_.
            if (callbacks_.onTogglePreviewExpanded)
                callbacks_.onTogglePreviewExpanded();
        },
        itemContent_);
    preview_->setObjectName(QStringLiteral("metadata.preview"));
    itemColumn->addWidget(preview_);
    selection_ = new MetadataFieldRow(itemContent_);
    selection_->setObjectName(QStringLiteral("metadata.selection"));
    itemColumn->addWidget(selection_);
    // The headers are laid out in the order of this array, and each body later goes right below
    // its own header, so the array alone sets the order of the sections.
    for (const MetadataPanelSection section : allMetadataPanelSections) {
        auto *header = new MetadataSectionHeader(section, itemContent_);
        // A click changes only the fold state; the panel follows through the changed signal
        // connected in followFoldState. Without a fold state a click does nothing.
        connect(header, &QAbstractButton::clicked, this, [this, section] {
            if (foldState_)
                foldState_->toggle(section);
        });
        itemColumn->addWidget(header);
        // The section's enum value is the index, and sections_ has as many entries as
        // allMetadataPanelSections, so the values must run from 0 without gaps.
        sections_[indexOf(section)].header = header;
    }
    column->addWidget(itemContent_);
    // Takes up spare height, so that a short list of sections stays at the top.
    column->addStretch(1);
    scroll_->setWidget(content);
    frame->addWidget(scroll_, 1);
    applyColors();
    refresh();
}

MetadataPanel::~MetadataPanel() = default;

void MetadataPanel::show(const MetadataPanelInputs &inputs, const MetadataPanelCallbacks &callbacks)
{
    // A pending note goes to the item and the selection it was typed for before anything of the
    // next item is shown.
    if (MetadataNotesEditor *notes = notesEditor()) {
        const std::optional<Uuid> &typedFor = notes->draft().draftItemID();
        // A note typed for one item is committed when another item or none comes in. The same item
        // coming in again, as after an edit elsewhere in the panel, leaves the draft pending. This
        // runs before callbacks_ is replaced, so the commit goes out with the previous callbacks
        // still in place.
        if (typedFor && (!inputs.item || inputs.item->id != *typedFor))
            notes->draft().commitDraft();
    }
    inputs_ = inputs;
    callbacks_ = callbacks;
    // Comes before refresh, which reads the folded sections from foldState_.
    followFoldState(inputs.foldState);
    refresh();
}

// The fold state is not owned here and must stay alive as long as the panel holds it. With none,
// the panel has no connection and treats the sections as unfolded.
void MetadataPanel::followFoldState(MetadataPanelFoldState *foldState)
{
    if (foldState == foldState_)
        return;
    // Without this, a state no longer followed would go on refreshing the panel. On the first call
    // the connection is still empty and nothing is disconnected.
    disconnect(foldConnection_);
    foldState_ = foldState;
    if (foldState_)
        foldConnection_ = connect(foldState_, &MetadataPanelFoldState::changed, this, &MetadataPanel::refresh);
}

void MetadataPanel::refresh()
{
    const bool hasItem = inputs_.item.has_value();
    if (!hasItem) {
        summarySelection_->setContent(QStringLiteral("Selection"), QStringLiteral("No selection"), false, false);
        summaryCount_->setContent(QStringLiteral("Catalog Items"), QString::number(inputs_.itemCount), false, false);
    }
    summary_->setVisible(!hasItem);
    // Hidden first, so a pending note is committed before the sections go.
    itemContent_->setVisible(hasItem);
    if (!hasItem)
        return;
    const BrowserItem &item = *inputs_.item;
    // With two or more items selected, the Selection row may use four lines instead of one.
    const bool several = inputs_.selectedItemCount >= 2;
    preview_->refresh(item, inputs_.previewWidth, inputs_.isPreviewExpanded);
    selection_->setContent(QStringLiteral("Selection"), Rules::selectionSummary(item.title, inputs_.selectedItemCount),
                           several, false);
    refreshSections(item);
}

// Brings each header up to date, then removes, makes or keeps the body below it. A body that stays
// is refreshed in place, and a new one gets its first content from the same refresh call.
void MetadataPanel::refreshSections(const BrowserItem &item)
{
    const std::vector<MetadataPanelSection> shown = Rules::sectionsShown(item);
    const MetadataPanelFoldState::Sections folded =
        foldState_ ? foldState_->collapsedSections() : MetadataPanelFoldState::Sections{};
    for (const MetadataPanelSection section : allMetadataPanelSections) {
        Section &entry = sections_[indexOf(section)];
        const bool isShown = std::find(shown.begin(), shown.end(), section) != shown.end();
        const bool expanded = !folded.contains(section);
        entry.header->setExpanded(expanded);
        entry.header->setVisible(isShown);
        if (!isShown || !expanded) {
            removeBody(entry);
            continue;
        }
        if (!entry.body) {
            entry.body = makeBody(section);
            // The cast relies on the constructor having given itemContent_ a QVBoxLayout. The
            // first header stands at index 2, after the preview and the Selection row, so its body
            // goes to index 3 and the later headers move down by one.
            auto *column = static_cast<QVBoxLayout *>(itemContent_->layout());
            column->insertWidget(column->indexOf(entry.header) + 1, entry.body);
            // A body made now was not there when applyColors last went through the tree.
            applyColorRoles(*entry.body);
        }
        entry.body->refresh(inputs_, item);
    }
}

MetadataSectionBody *MetadataPanel::makeBody(MetadataPanelSection section)
{
    MetadataSectionBody *body = nullptr;
    switch (section) {
    case MetadataPanelSection::notes:
        // notesEditor casts this section's body without a check, so this case has to make a
        // MetadataNotesEditor.
        body = new MetadataNotesEditor(callbacks_, itemContent_);
        break;
    case MetadataPanelSection::ratingAndLabels:
        body = new MetadataRatingAndLabels(callbacks_, itemContent_);
        break;
    case MetadataPanelSection::keywords:
        body = new MetadataKeywordsSection(callbacks_, itemContent_);
        break;
    // The remaining sections share one class and differ in the rows that rowsOf gives for them.
    default:
        body = new MetadataRowsSection(MetadataRowsSection::rowsOf(section), callbacks_, itemContent_);
        break;
    }
    body->setObjectName(QStringLiteral("metadata.body.") + rawValue(section));
    return body;
}

void MetadataPanel::removeBody(Section &section)
{
    if (!section.body)
        return;
    // Hidden before it goes, so that the notes editor keeps what was typed in it.
    section.body->hide();
    // Destruction alone would not commit the note: by the time the QWidget destructor runs, the
    // editor's own hideEvent can no longer be called.
    delete section.body;
    // Lets the next refresh make a new body, and sectionBody report none until then.
    section.body = nullptr;
}

MetadataSectionBody *MetadataPanel::sectionBody(MetadataPanelSection section) const
{
    return sections_[indexOf(section)].body;
}

MetadataNotesEditor *MetadataPanel::notesEditor() const
{
    // Gives null while the notes section is folded or not shown, so callers must test the result.
    return static_cast<MetadataNotesEditor *>(sectionBody(MetadataPanelSection::notes));
}

void MetadataPanel::applyColors()
{
    applyRegionColors(*this, SidebarBackgroundColor());
    applyRegionColors(*divider_, SeparatorGray());
    // Comes last, because applyRole starts from the palette a widget has by then and replaces only
    // its text colours.
    applyColorRoles(*this);
}

void MetadataPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The role colours are fixed values once set, so a palette change has to resolve them again.
    if (isPaletteChange(*event))
        applyColors();
}

} // namespace pondlark
