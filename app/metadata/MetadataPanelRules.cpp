// The metadata panel's rules of display and of the values it hands on.
#include "metadata/MetadataPanelRules.h"

#include "items/BrowserItemMetadata.h"
#include "items/BrowserText.h"

#include <QSet>
#include <QStringView>
#include <QTextBoundaryFinder>

namespace pondlark::MetadataPanelRules {

namespace {

// Takes one whole grapheme, not a single code unit, which is why CR LF can be compared as one
// text.
bool isTokenSeparator(QStringView character)
{
    // A pasted line of text from another system ends in CR LF, which is one character and still
    // a line end.
    return character == u"," || character == u";" || character == u"\n" || character == u"\r\n";
}

// Whether a text names one of the colours, so it is no custom label.
bool namesColor(const QString &text)
{
    return colorLabelFromLabelText(text).has_value();
}

} // namespace

QString selectionSummary(const QString &title, std::int64_t selectedItemCount)
{
    if (selectedItemCount < 2)
        return title;
    return QString::number(selectedItemCount) + QStringLiteral(" selected; editing ") + title;
}

bool hasCameraMetadata(const BrowserItemMetadata &metadata)
{
    // One present value is enough, even a capture date alone.
    return metadata.cameraMake.has_value() || metadata.cameraModel.has_value() || metadata.lens.has_value() ||
           metadata.captureDate.has_value() || metadata.shutterSpeed.has_value() || metadata.aperture.has_value() ||
           metadata.iso.has_value() || metadata.focalLengthMillimeters.has_value();
}

bool hasDescriptionMetadata(const BrowserItemMetadata &metadata)
{
    // Keywords are a list and not an optional, so they count when the list isn't empty; the other
    // fields count when present.
    return metadata.title.has_value() || metadata.headline.has_value() || metadata.caption.has_value() ||
           metadata.creator.has_value() || metadata.copyright.has_value() || metadata.location.has_value() ||
           metadata.city.has_value() || metadata.state.has_value() || metadata.country.has_value() ||
           !metadata.keywords.isEmpty();
}

std::vector<MetadataPanelSection> sectionsShown(const BrowserItem &item)
{
    std::vector<MetadataPanelSection> sections{
        MetadataPanelSection::notes, MetadataPanelSection::ratingAndLabels, MetadataPanelSection::keywords,
        MetadataPanelSection::dates, MetadataPanelSection::file,            MetadataPanelSection::sourceAndProvenance};
    // Without loaded metadata nothing is known of the last three sections, so only the fixed six
    // are returned.
    if (!item.metadata)
        return sections;
    const BrowserItemMetadata &metadata = *item.metadata;
    if (hasCameraMetadata(metadata))
        sections.push_back(MetadataPanelSection::camera);
    if (hasDescriptionMetadata(metadata))
        sections.push_back(MetadataPanelSection::description);
    // One coordinate alone names no place, so both are required. Presence is tested and not the
    // value: latitude 0 and longitude 0 still show the section.
    if (metadata.gpsLatitude.has_value() && metadata.gpsLongitude.has_value())
        sections.push_back(MetadataPanelSection::gps);
    return sections;
}

QString sectionTitle(MetadataPanelSection section)
{
    switch (section) {
    case MetadataPanelSection::notes:
        return QStringLiteral("Notes");
    case MetadataPanelSection::ratingAndLabels:
        return QStringLiteral("Rating & Labels");
    case MetadataPanelSection::keywords:
        return QStringLiteral("Keywords");
    case MetadataPanelSection::dates:
        return QStringLiteral("Dates");
    case MetadataPanelSection::file:
        return QStringLiteral("File / Original");
    case MetadataPanelSection::sourceAndProvenance:
        return QStringLiteral("Source / Provenance");
    case MetadataPanelSection::camera:
        return QStringLiteral("Camera");
    case MetadataPanelSection::description:
        return QStringLiteral("Description");
    case MetadataPanelSection::gps:
        return QStringLiteral("GPS");
    }
    return {};
}

QString sectionKey(MetadataPanelSection section)
{
    // Built on the stored text, so renaming a visible title leaves the key as it is.
    return QStringLiteral("metadata.section.") + rawValue(section);
}

// Walks the text grapheme by grapheme. start marks the current character and pieceStart the piece
// being collected. In "a,b;;c" the comma at 1 ends "a", the first semicolon at 3 ends "b", the
// second at 4 finds an empty piece and adds nothing, and the end of the text gives "c".
QStringList splitAtTokenSeparators(const QString &text)
{
    QStringList pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype pieceStart = 0;
    qsizetype start = 0;
    const auto endPiece = [&](qsizetype end) {
        if (end > pieceStart)
            pieces.append(text.mid(pieceStart, end - pieceStart));
    };
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (isTokenSeparator(QStringView(text).sliced(start, end - start))) {
            endPiece(start);
            // The next piece begins after the separator, which may be two code units long, as CR
            // LF is.
            pieceStart = end;
        }
        start = end;
    }
    // The last piece has no separator behind it, so it is closed here. For an empty text the loop
    // never runs and this adds nothing.
    endPiece(text.size());
    return pieces;
}

QStringList normalizedTokens(const QString &text)
{
    QStringList tokens;
    QSet<QString> seen;
    for (const QString &piece : splitAtTokenSeparators(text)) {
        // Splitting drops only empty pieces; a piece of blanks gets this far and becomes empty by
        // trimming.
        const QString token = piece.trimmed();
        if (token.isEmpty())
            continue;
        // The lowercased key serves the comparison alone, and the token keeps its own case: "Sea,
        // sea ,Sky" gives "Sea" and "Sky".
        const QString key = lowercasedText(token);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        tokens.append(token);
    }
    return tokens;
}

QString tokenDisplayText(const QStringList &tokens)
{
    return tokens.join(QStringLiteral(", "));
}

QString starSymbol(int star, std::int64_t rating)
{
    // With a rating of 3, stars 1 to 3 are filled and 4 and 5 are outlines; a rating of 0 fills
    // none.
    return star <= rating ? QStringLiteral("star.fill") : QStringLiteral("star");
}

QString starHelp(int star)
{
    return QString::number(star) + (star == 1 ? QStringLiteral(" Star") : QStringLiteral(" Stars"));
}

QString colorTag(ColorLabel label)
{
    return QStringLiteral("color:") + qtText(storedText(label));
}

QString customTag(const QString &name)
{
    return QStringLiteral("custom:") + name;
}

// The stored colour wins over the text. Without one, a text that names a colour selects that
// colour's entry, and only other texts get a custom tag.
QString labelSelectionTag(std::optional<ColorLabel> colorLabel, const std::optional<QString> &labelText)
{
    if (colorLabel)
        return colorTag(*colorLabel);
    if (!labelText)
        return noneTag;
    const QString trimmed = labelText->trimmed();
    if (trimmed.isEmpty())
        return noneTag;
    if (const auto named = colorLabelFromLabelText(trimmed))
        return colorTag(*named);
    return customTag(trimmed);
}

// An empty LabelChange clears colour and text, while nullopt means no change at all. Callers must
// keep the two apart.
std::optional<LabelChange> applyLabelSelection(const QString &tag, const std::optional<QString> &labelText)
{
    if (tag == noneTag)
        return LabelChange{};
    // The bare word "custom" opens an entry of one's own: the colour goes, and the present text
    // stays as a starting point, or "Custom" when there is none. It lacks the colon, so the prefix
    // test below would not catch it.
    if (tag == customEntryTag)
        return LabelChange{std::nullopt, labelText ? *labelText : QStringLiteral("Custom")};
    const QString colorPrefix = QStringLiteral("color:");
    if (tag.startsWith(colorPrefix)) {
        // The rest of the tag must be a stored colour text, as colorTag writes it; the change then
        // carries the colour's display name as its text.
        if (const auto label = fromStoredText<ColorLabel>(utf8Text(tag.sliced(colorPrefix.size()))))
            return LabelChange{*label, displayName(*label)};
        return std::nullopt;
    }
    const QString customPrefix = QStringLiteral("custom:");
    if (tag.startsWith(customPrefix)) {
        const QString name = tag.sliced(customPrefix.size()).trimmed();
        if (name.isEmpty())
            return std::nullopt;
        // A custom name that spells a colour sets that colour too, with the text as the tag gave
        // it.
        return LabelChange{colorLabelFromLabelText(name), name};
    }
    return std::nullopt;
}

QStringList customLabelNames(const QStringList &labelNames)
{
    QStringList names;
    QSet<QString> seen;
    for (const QString &entry : labelNames) {
        const QString name = entry.trimmed();
        // Colours are left out here because labelSelectionTag gives such texts a colour tag, so a
        // custom entry for them could never be the selected one.
        if (name.isEmpty() || namesColor(name))
            continue;
        const QString key = lowercasedText(name);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        names.append(name);
    }
    // Sorted only after repeats are gone, so which spelling stays depends on the order of the
    // input and not on the sorting.
    sortNaturally(names);
    return names;
}

LabelChange applyLabelText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return LabelChange{};
    // The typed text is kept as it is apart from trimming, even when it names a colour.
    return LabelChange{colorLabelFromLabelText(trimmed), trimmed};
}

} // namespace pondlark::MetadataPanelRules
