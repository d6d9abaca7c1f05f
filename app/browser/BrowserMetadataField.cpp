// Metadata fields of the browser: titles, item texts and the stored list of visible fields.
#include "browser/BrowserMetadataField.h"

#include "items/BrowserText.h"
#include "platform/ByteCountFormatter.h"
#include "platform/UserDefaults.h"
#include "records/CatalogError.h"
#include "records/CatalogJSON.h"

#include <set>

namespace pondlark {

namespace {

// An absent date stays absent instead of printing the epoch. The formatter is looked up by
// pattern, so the items of a list share one.
std::optional<QString> formattedDate(const std::optional<CatalogTime> &date,
                                     const BrowserMetadataDateFormat &format)
{
    if (!date)
        return std::nullopt;
    return BrowserMetadataDateFormat::formatter(format.pattern()).string(*date);
}

// Walks the table and not the set, so the order comes from the table: path, date and rating come
// out as date, rating, path. A field left out of the table would vanish from every list that
// passes through here.
std::vector<BrowserMetadataField> canonical(const std::set<BrowserMetadataField> &fields)
{
    std::vector<BrowserMetadataField> result;
    for (const auto &[field, text] : StoredTexts<BrowserMetadataField>::table) {
        if (fields.contains(field))
            result.push_back(field);
    }
    return result;
}

} // namespace

QString metadataLineLabel(BrowserMetadataField field)
{
    // There is no default case, so the compiler can point out a new field that has no label yet.
    switch (field) {
    case BrowserMetadataField::date: return QStringLiteral("Date");
    case BrowserMetadataField::captureDate: return QStringLiteral("Captured");
    case BrowserMetadataField::createdDate: return QStringLiteral("Created");
    case BrowserMetadataField::modifiedDate: return QStringLiteral("Modified");
    case BrowserMetadataField::fileSize: return QStringLiteral("Size");
    case BrowserMetadataField::dimensions: return QStringLiteral("Dimensions");
    case BrowserMetadataField::rating: return QStringLiteral("Rating");
    case BrowserMetadataField::label: return QStringLiteral("Label");
    case BrowserMetadataField::keywords: return QStringLiteral("Keywords");
    case BrowserMetadataField::catalogSets: return QStringLiteral("Sets");
    case BrowserMetadataField::originalStatus: return QStringLiteral("Original");
    case BrowserMetadataField::volume: return QStringLiteral("Volume");
    case BrowserMetadataField::camera: return QStringLiteral("Camera");
    case BrowserMetadataField::creator: return QStringLiteral("Creator");
    case BrowserMetadataField::software: return QStringLiteral("Software");
    case BrowserMetadataField::aiGenerator: return QStringLiteral("AI");
    case BrowserMetadataField::path: return QStringLiteral("Path");
    }
    // Reached only by a value outside the enumeration, as every field returns above.
    return {};
}

// The longer counterpart of metadataLineLabel, "Capture Date" against "Captured"; a new field
// needs a case in both.
QString displayTitle(BrowserMetadataField field)
{
    switch (field) {
    case BrowserMetadataField::date:
        return QStringLiteral("Date");
    case BrowserMetadataField::captureDate:
        return QStringLiteral("Capture Date");
    case BrowserMetadataField::createdDate:
        return QStringLiteral("Created");
    case BrowserMetadataField::modifiedDate:
        return QStringLiteral("Modified");
    case BrowserMetadataField::fileSize:
        return QStringLiteral("File Size");
    case BrowserMetadataField::dimensions:
        return QStringLiteral("Dimensions");
    case BrowserMetadataField::rating:
        return QStringLiteral("Rating");
    case BrowserMetadataField::label:
        return QStringLiteral("Label");
    case BrowserMetadataField::keywords:
        return QStringLiteral("Keywords");
    case BrowserMetadataField::catalogSets:
        return QStringLiteral("Catalog Sets");
    case BrowserMetadataField::originalStatus:
        return QStringLiteral("Original Status");
    case BrowserMetadataField::volume:
        return QStringLiteral("Volume");
    case BrowserMetadataField::camera:
        return QStringLiteral("Camera");
    case BrowserMetadataField::creator:
        return QStringLiteral("Creator");
    case BrowserMetadataField::software:
        return QStringLiteral("Software");
    case BrowserMetadataField::aiGenerator:
        return QStringLiteral("AI Generator");
    case BrowserMetadataField::path:
        return QStringLiteral("Path");
    }
    return {};
}

// Two fields have plural stored texts while their sort keys are singular, so they are mapped by
// hand. The rest are looked up by stored text and the result is dereferenced without a check: a
// new field needs a sort key with the same stored text or a case of its own.
BrowserSortKey sortKey(BrowserMetadataField field)
{
    switch (field) {
    case BrowserMetadataField::keywords:
        return BrowserSortKey::keyword;
    case BrowserMetadataField::catalogSets:
        return BrowserSortKey::catalogSet;
    default:
        // Every other field shares its raw text with its sort key.
        return *fromStoredText<BrowserSortKey>(storedText(field));
    }
}

// The texts " a ", "" and "b" give "a, b". Order and repeats are kept.
std::optional<QString> joinedDisplayList(const QStringList &texts)
{
    QStringList kept;
    for (const QString &text : texts) {
        QString trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            kept.push_back(std::move(trimmed));
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QStringLiteral(", "));
}

std::optional<QString> metadataFieldText(const BrowserItem &item, BrowserMetadataField field,
                                         const BrowserMetadataDateFormat &format)
{
    // Null for an item without metadata; the cases that use it test it first.
    const BrowserItemMetadata *metadata = item.metadata ? &*item.metadata : nullptr;
    switch (field) {
    case BrowserMetadataField::date:
        return formattedDate(item.sortDate(), format);
    case BrowserMetadataField::captureDate:
        return formattedDate(metadata ? metadata->captureDate : std::nullopt, format);
    case BrowserMetadataField::createdDate:
        // The date in the metadata wins. The file system's date steps in when there is no metadata
        // and also when the metadata lacks this date, and the field is absent when neither is
        // known.
        return formattedDate(metadata && metadata->createdAt ? metadata->createdAt : item.filesystemCreatedAt,
                             format);
    case BrowserMetadataField::modifiedDate:
        return formattedDate(
            metadata && metadata->modifiedAt ? metadata->modifiedAt : item.filesystemModifiedAt, format);
    case BrowserMetadataField::fileSize:
        // Unlike the two dates above, the size has no second source: without metadata the field is
        // absent.
        if (!metadata || !metadata->fileSizeBytes)
            return std::nullopt;
        return metadataByteCountText(*metadata->fileSizeBytes);
    case BrowserMetadataField::dimensions: {
        QString text = item.dimensionsText();
        // A lone hyphen from dimensionsText counts as having nothing to show, so that it is not
        // printed as if it were a value.
        if (text == u"-")
            return std::nullopt;
        return text;
    }
    case BrowserMetadataField::rating:
        // Zero and negative ratings print nothing; from 1 up the plain number is shown.
        if (item.rating < 1)
            return std::nullopt;
        return QString::number(item.rating);
    case BrowserMetadataField::label:
        // A label text takes precedence over the colour label, even when it is only a hyphen: the
        // field is then absent and does not fall back to the colour's name.
        if (item.labelText) {
            if (*item.labelText == u"-")
                return std::nullopt;
            return item.labelText;
        }
        if (!item.colorLabel)
            return std::nullopt;
        return displayName(*item.colorLabel);
    case BrowserMetadataField::keywords:
        return joinedDisplayList(item.keywords);
    case BrowserMetadataField::catalogSets:
        return joinedDisplayList(item.catalogSets);
    case BrowserMetadataField::originalStatus:
        return displayText(item.originalStatus);
    case BrowserMetadataField::volume:
        return trimmedOrAbsent(item.volumeName);
    case BrowserMetadataField::camera: {
        if (!metadata)
            return std::nullopt;
        QStringList parts;
        // Goes through pointers, so the optional texts are not copied into the list first. Make
        // comes before model, and either may be missing: make "A" with model "B" gives "A, B", the
        // model alone gives "B".
        for (const OptionalText *part : {&metadata->cameraMake, &metadata->cameraModel}) {
            if (*part)
                parts.push_back(**part);
        }
        return joinedDisplayList(parts);
    }
    case BrowserMetadataField::creator:
        return metadata ? trimmedOrAbsent(metadata->creator) : std::nullopt;
    case BrowserMetadataField::software:
        return metadata ? trimmedOrAbsent(metadata->software) : std::nullopt;
    case BrowserMetadataField::aiGenerator:
        return metadata ? trimmedOrAbsent(metadata->aiGenerator) : std::nullopt;
    case BrowserMetadataField::path:
        return trimmedOrAbsent(item.pathText());
    }
    return std::nullopt;
}

// Unknown names are skipped one by one, so a list holding a name this build does not know keeps
// its other fields: rating, an unknown name, date and rating again give date, rating.
std::vector<BrowserMetadataField> decodedMetadataFieldList(const std::optional<QString> &stored)
{
    if (!stored)
        return {};
    std::set<BrowserMetadataField> fields;
    // A CatalogError from parsing or decoding costs the whole list, not one entry as an unknown
    // name does.
    try {
        for (const std::string &text : json::decodeStringArray(parseCatalogJSON(utf8Text(*stored)), {})) {
            if (const auto field = fromStoredText<BrowserMetadataField>(text))
                fields.insert(*field);
        }
    } catch (const CatalogError &) {
        return {};
    }
    return canonical(fields);
}

QString encodedMetadataFieldList(const std::vector<BrowserMetadataField> &fields)
{
    CatalogJSONValue::Array texts;
    // Going through a set first makes the text depend only on which fields are chosen: path, date,
    // path and date, path are stored alike.
    for (const BrowserMetadataField field : canonical({fields.begin(), fields.end()}))
        texts.push_back(CatalogJSONValue::string(std::string(storedText(field))));
    return qtText(serializeCatalogJSON(CatalogJSONValue::array(std::move(texts)), false));
}

// Leaves current as it is and returns the new list; storing it is up to the caller. Showing a
// field already shown, or hiding one already hidden, changes no membership, but the result is
// still put in canonical order.
std::vector<BrowserMetadataField> toggleVisibleMetadataField(BrowserMetadataField field, bool visible,
                                                             const std::vector<BrowserMetadataField> &current)
{
    std::set<BrowserMetadataField> fields(current.begin(), current.end());
    if (visible)
        fields.insert(field);
    else
        fields.erase(field);
    return canonical(fields);
}

// A setting that was never stored reads as an empty list, so there is no built-in choice of fields
// at this level.
std::vector<BrowserMetadataField> storedVisibleMetadataFields(const UserDefaults &defaults)
{
    return decodedMetadataFieldList(defaults.stringValue(qtText(visibleMetadataFieldsSettingsKey)));
}

// An empty choice is written as an empty array and not removed; both read back as no fields.
void storeVisibleMetadataFields(UserDefaults &defaults, const std::vector<BrowserMetadataField> &fields)
{
    defaults.setString(qtText(visibleMetadataFieldsSettingsKey), encodedMetadataFieldList(fields));
}

QString metadataByteCountText(std::int64_t byteCount)
{
    return ByteCountFormatter::fileStyleText(byteCount);
}

} // namespace pondlark
