// What the metadata panel shows and hands on, apart from any widget: the Selection row, which
// sections an item has, their titles and keys, the token lists of the keyword fields, the stars
// of the rating control and the tags of the label menu.
#pragma once

#include "items/BrowserItem.h"
#include "items/ColorLabel.h"
#include "metadata/MetadataPanelFoldState.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark {

struct BrowserItemMetadata;

namespace MetadataPanelRules {

// The item's title alone for fewer than two selected items, else the count before it.
QString selectionSummary(const QString &title, std::int64_t selectedItemCount);

bool hasCameraMetadata(const BrowserItemMetadata &metadata);
bool hasDescriptionMetadata(const BrowserItemMetadata &metadata);
// The sections of the shown item in panel order: the six that every item has, then Camera,
// Description and GPS as its loaded metadata gives them.
std::vector<MetadataPanelSection> sectionsShown(const BrowserItem &item);

QString sectionTitle(MetadataPanelSection section);
// The section header's identifier.
QString sectionKey(MetadataPanelSection section);

// The pieces between commas, semicolons and line ends, whole user-perceived characters compared,
// so a comma carrying a combining mark is text. Empty pieces are dropped.
QStringList splitAtTokenSeparators(const QString &text);
// Trimmed, blank pieces dropped, repeats ignoring case dropped (the first form stays).
QStringList normalizedTokens(const QString &text);
// A list as its field shows it.
QString tokenDisplayText(const QStringList &tokens);

// Star n of the rating control: its symbol for the given rating and its help text.
QString starSymbol(int star, std::int64_t rating);
QString starHelp(int star);

// One call of the label callback.
struct LabelChange {
    std::optional<ColorLabel> label;
    std::optional<QString> text;
    friend bool operator==(const LabelChange &, const LabelChange &) = default;
};

QString colorTag(ColorLabel label);
QString customTag(const QString &name);
inline const QString noneTag = QStringLiteral("none");
inline const QString customEntryTag = QStringLiteral("custom");

// The tag of the item's current label in the menu.
QString labelSelectionTag(std::optional<ColorLabel> colorLabel, const std::optional<QString> &labelText);
// The change a chosen menu tag asks for; none for a tag that names nothing.
std::optional<LabelChange> applyLabelSelection(const QString &tag, const std::optional<QString> &labelText);
// The catalog's label texts as custom menu entries: trimmed, no blanks and no colour names, one
// per text ignoring case (the first form stays), in natural order.
QStringList customLabelNames(const QStringList &labelNames);
// The change an edit of the label text field asks for.
LabelChange applyLabelText(const QString &text);

} // namespace MetadataPanelRules

} // namespace pondlark
