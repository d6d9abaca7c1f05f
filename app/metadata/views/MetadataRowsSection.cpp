// Field rows kept in a pool and laid out again only when the row order changes.
#include "metadata/views/MetadataRowsSection.h"

#include "appearance/AppPalette.h"
#include "metadata/views/MetadataButtonFlow.h"
#include "metadata/views/MetadataFieldRow.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace pondlark {

using namespace MetadataPanelParts;
using MetadataSectionRows::Row;
using MetadataSectionRows::Tone;

namespace {

// The warning of an unreachable original and the orange of disagreeing provenance claims.
const AppPaletteColor warningColor{QColor(0xC9, 0x34, 0x00), QColor(0xFF, 0x9F, 0x0A)};
// Shares its second colour with the warning, so the two tones differ only where the palette
// resolves to the first.
const AppPaletteColor conflictColor{QColor(0xFF, 0x95, 0x00), QColor(0xFF, 0x9F, 0x0A)};

// No value for the standard tone leaves the colour to the row. The others are resolved against the
// application's palette at this moment, so a shown row takes the colour of a new appearance at its
// next refresh.
std::optional<QColor> toneColor(Tone tone)
{
    const QPalette palette = QApplication::palette();
    switch (tone) {
    case Tone::standard:
        break;
    case Tone::warning:
        return warningColor.resolve(palette);
    case Tone::conflict:
        return conflictColor.resolve(palette);
    }
    return std::nullopt;
}

// The values are matched by position, so their order must follow the members of ItemState.
MetadataSectionRows::ItemState itemState(const MetadataPanelInputs &inputs)
{
    return {inputs.itemCount, inputs.isOriginalMissing, inputs.isLoadingMetadata, inputs.cannotBeShown};
}

} // namespace

MetadataRowsSection::MetadataRowsSection(RowsOf rowsOf, const MetadataPanelCallbacks &callbacks,
                                         QWidget *parent)
    : MetadataSectionBody(callbacks, parent), rowsOf_(std::move(rowsOf))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

// Picks the function that refresh calls to get a section's rows. The functions capture nothing and
// may outlive any item or panel. Sections with a body of their own get an empty function, which
// refresh treats as no rows.
MetadataRowsSection::RowsOf MetadataRowsSection::rowsOf(MetadataPanelSection section)
{
    namespace Rows = MetadataSectionRows;
    switch (section) {
    case MetadataPanelSection::dates:
        return [](const MetadataPanelInputs &, const BrowserItem &item) { return Rows::dateRows(item); };
    case MetadataPanelSection::file:
        return [](const MetadataPanelInputs &inputs, const BrowserItem &item) {
            return Rows::fileRows(item, itemState(inputs));
        };
    case MetadataPanelSection::sourceAndProvenance:
        return [](const MetadataPanelInputs &inputs, const BrowserItem &item) {
            return Rows::sourceAndProvenanceRows(item, itemState(inputs));
        };
    case MetadataPanelSection::camera:
        return [](const MetadataPanelInputs &, const BrowserItem &item) {
            return item.metadata ? Rows::cameraRows(*item.metadata) : Rows::Rows{};
        };
    case MetadataPanelSection::description:
        return [](const MetadataPanelInputs &, const BrowserItem &item) {
            return item.metadata ? Rows::descriptionRows(*item.metadata) : Rows::Rows{};
        };
    case MetadataPanelSection::gps:
        return [](const MetadataPanelInputs &, const BrowserItem &item) {
            // Both coordinates are needed; a latitude alone gives no rows. The test is for
            // presence, so a coordinate of 0 still counts.
            if (!item.metadata || !item.metadata->gpsLatitude || !item.metadata->gpsLongitude)
                return Rows::Rows{};
            return Rows::gpsRows(*item.metadata->gpsLatitude, *item.metadata->gpsLongitude);
        };
    // Named rather than left to a default, so that a compiler can warn when a new section is not
    // handled.
    case MetadataPanelSection::notes:
    case MetadataPanelSection::ratingAndLabels:
    case MetadataPanelSection::keywords:
        break;
    }
    return {};
}

// Made by refresh the first time a row asks for it, then kept and only shown or hidden.
QWidget *MetadataRowsSection::makeCorrectionControl()
{
    auto *control = new QWidget(this);
    control->setObjectName(QStringLiteral("metadata.aiOriginCorrection"));
    QVBoxLayout *column = insetColumn(control, 6);
    column->addWidget(caption(tr("Manual Correction"), 11, QFont::Normal, ColorRole::secondary, control));
    // Wrapped to a second line in a narrow pane rather than cut at its edge.
    auto *buttons = new MetadataButtonFlow(8);
    using Kind = AIOriginAssessment::Kind;
    const std::pair<QString, std::optional<Kind>> choices[] = {
        {tr("Generated"), Kind::generated},
        {tr("Edited"), Kind::edited},
        {tr("Not AI"), Kind::nonAI},
        {tr("Clear"), std::nullopt},
    };
    for (const auto &[title, kind] : choices) {
        // A bordered button sized by its title.
        auto *button = new QToolButton(control);
        button->setText(title);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(false);
        // A plain copy for the lambda: the choices array ends with this function, and a structured
        // binding cannot be captured portably. No value, as for Clear, is passed on as it is.
        const std::optional<Kind> chosen = kind;
        connect(button, &QToolButton::clicked, this, [this, chosen] {
            if (callbacks_.onAIOriginChange)
                callbacks_.onAIOriginChange(chosen);
        });
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    // The caption carries a colour role, and the control is made in the middle of a refresh, so it
    // gets its colours here.
    applyColorRoles(*control);
    return control;
}

// Fills pooled rows from the front, lays them out if the sequence changed, then hides what is left
// over. With three pooled rows and five wanted, two are made; if the next item wants two, the last
// three are hidden, not deleted.
void MetadataRowsSection::refresh(const MetadataPanelInputs &inputs, const BrowserItem &item)
{
    const MetadataSectionRows::Rows rows = rowsOf_ ? rowsOf_(inputs, item) : MetadataSectionRows::Rows{};
    std::vector<QWidget *> order;
    order.reserve(rows.size());
    std::size_t fieldCount = 0;
    for (const Row &row : rows) {
        // The correction takes a place in the order but none in the pool. Field, correction, field
        // uses pooled rows 0 and 1 and gives a shownCount_ of 2.
        if (row.kind == Row::Kind::correctionControls) {
            if (!correction_)
                correction_ = makeCorrectionControl();
            order.push_back(correction_);
            continue;
        }
        // fieldCount never exceeds the pool's size; when they are equal every pooled row is in use
        // and one more is made, which keeps the index below valid.
        if (fieldCount == rows_.size()) {
            auto *made = new MetadataFieldRow(this);
            made->setObjectName(QStringLiteral("metadata.row"));
            rows_.push_back(made);
            applyColorRoles(*made);
        }
        MetadataFieldRow *field = rows_[fieldCount++];
        field->setContent(row.title, row.value, row.fourLines, row.copyable, toneColor(row.tone));
        order.push_back(field);
    }
    shownCount_ = fieldCount;
    // The layout is rebuilt only when its order changes; the widgets themselves stay.
    if (order != order_) {
        auto *column = static_cast<QVBoxLayout *>(layout());
        // takeAt hands over the layout item, which has to be deleted here. That does not delete
        // the widget it holds, which remains a child of this section.
        while (column->count() > 0)
            delete column->takeAt(0);
        for (QWidget *widget : order)
            column->addWidget(widget);
        order_ = order;
    }
    // Rows dropped from the layout are still children of this widget and would stay drawn at their
    // old place, so they must be hidden. The same holds for the correction control below.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i]->setVisible(i < fieldCount);
    if (correction_)
        correction_->setVisible(std::find(order.begin(), order.end(), correction_) != order.end());
}

// The pool's first shownCount_ rows are the shown ones, in order; the correction control is not
// among them.
std::vector<MetadataFieldRow *> MetadataRowsSection::shownRows() const
{
    return {rows_.begin(), rows_.begin() + std::ptrdiff_t(shownCount_)};
}

} // namespace pondlark
