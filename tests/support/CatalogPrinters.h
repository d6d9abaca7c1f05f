// GoogleTest printers for the catalog records, so that a failed comparison shows both values:
// records with a JSON form print it compactly, the others their fields, absent ones left out.
#pragma once

#include "records/AIOriginAssessment.h"
#include "records/AIProvenanceImport.h"
#include "records/CatalogDocument.h"
#include "records/CatalogItem.h"
#include "records/CatalogItemJSON.h"
#include "records/CatalogItemMetadata.h"
#include "records/CatalogJSON.h"
#include "records/CatalogSlideshow.h"
#include "records/CatalogSmartSet.h"
#include "records/ImageFamilyReviewDecision.h"

#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace pondlark {

namespace printing {

// A record that cannot be encoded still prints, with the encoder's complaint.
template <class Encode> std::string jsonText(Encode &&encode)
{
    // The encoding runs inside the try because it is passed in as a callable; given a finished
    // value, a throw from toJSON would happen before this function was entered. Exceptions other
    // than CatalogError pass through.
    try {
        return serializeCatalogJSON(encode(), false);
    } catch (const CatalogError &error) {
        return std::string("<not encodable: ") + error.what() + ">";
    }
}

// Uses the JSON writer's quoting and escaping, so a space or quote within a text cannot be
// mistaken for the end of a field.
inline std::string quoted(const std::string &text)
{
    return serializeCatalogJSON(CatalogJSONValue::string(text), false);
}

inline std::string text(const std::string &value)
{
    return quoted(value);
}
inline std::string text(const Uuid &value)
{
    return value.uuidString();
}
// A string literal passed to text would land here, since a pointer converts to bool before it
// converts to std::string, and print "true". Pass a std::string instead.
inline std::string text(bool value)
{
    return value ? "true" : "false";
}
// Whole numbers have to arrive as std::int64_t: a plain int converts equally well to bool, to this
// type and to double, and the call would be ambiguous.
inline std::string text(std::int64_t value)
{
    return std::to_string(value);
}
inline std::string text(double value)
{
    std::ostringstream out;
    // 17 significant digits tell any two different doubles apart; 0.1 prints as
    // 0.10000000000000001. With the default of 6, values that compare unequal could print alike.
    out.precision(17);
    out << value;
    return out.str();
}
inline std::string text(const CatalogItemSource &value)
{
    return serializeCatalogJSON(value.toJSON(), false);
}
inline std::string text(const CatalogItemMetadata &value)
{
    return jsonText([&] { return value.toJSON(CatalogJSONEncoder::catalog()); });
}
// The constraint keeps this template off classes and numbers. An enum prints as its stored text,
// without quotes.
template <class E>
requires std::is_enum_v<E> std::string text(E value)
{
    return std::string(storedText(value));
}
// An overload for an element type has to be declared above this template. Argument-dependent
// lookup searches the element's own namespace, such as std or pondlark, but not the nested
// printing, so a later overload would not be found.
template <class T> std::string text(const std::vector<T> &values)
{
    std::string out = "[";
    for (const T &value : values)
        out += (out.size() > 1 ? "," : "") + text(value);
    return out + "]";
}
// std::map iterates in key order, so equal maps print identically and two differing ones can be
// compared entry by entry.
template <class T> std::string text(const std::map<std::string, T> &values)
{
    std::string out = "{";
    for (const auto &[key, value] : values)
        out += (out.size() > 1 ? "," : "") + quoted(key) + ":" + text(value);
    return out + "}";
}

// name=value pairs separated by spaces; absent optionals, empty lists and empty texts left out.
class Fields {
public:
    // The general case, for values that are neither optionals nor a metadata holder. It returns
    // the object itself so that calls chain, and fields appear in the order of the calls.
    template <class T> Fields &add(const char *name, const T &value)
    {
        // Types without an empty() member skip this check at compile time, so a zero or a false is
        // still printed.
        if constexpr (requires { value.empty(); }) {
            if (value.empty())
                return *this;
        }
        // The separating space depends on what was written, not on the number of calls: if the
        // first field is left out, the next one still starts without a space.
        out_ += (out_.empty() ? "" : " ") + std::string(name) + "=" + text(value);
        return *this;
    }
    // More specialised than the general add, so optionals come here. A present value goes back
    // through add, which drops it if it is empty; an optional holding an empty text therefore
    // prints like an absent one.
    template <class T> Fields &add(const char *name, const std::optional<T> &value)
    {
        return value ? add(name, *value) : *this;
    }
    // As a non-template, this wins over the general add for a holder; the unpacked copy then goes
    // through add again by its own type.
    Fields &add(const char *name, const CatalogItemMetadataHolder &value)
    {
        return add(name, value.unpackedCopy());
    }
    // Adds the braces around what was gathered; with no field printed the result is {}.
    std::string finish() const { return "{" + out_ + "}"; }

private:
    std::string out_;
};

} // namespace printing

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must stay in pondlark,
// the namespace of the records, rather than in printing.
inline void PrintTo(const CatalogJSONValue &value, std::ostream *out)
{
    *out << serializeCatalogJSON(value, false);
}

inline void PrintTo(const CatalogDecimal &value, std::ostream *out)
{
    *out << value.text();
}

// The holder is tested before its copy is dereferenced. On its own an absent value prints as
// nullopt, whereas inside Fields it is left out.
inline void PrintTo(const CatalogItemMetadataHolder &value, std::ostream *out)
{
    *out << (value ? printing::text(*value.unpackedCopy()) : std::string("nullopt"));
}

inline void PrintTo(const CatalogItemMetadata &value, std::ostream *out)
{
    *out << printing::text(value);
}

// The lambda postpones toJSON until jsonText has its handler in place; calling it here directly
// would let an encoding error escape the printer.
inline void PrintTo(const CatalogItemJSON &value, std::ostream *out)
{
    *out << printing::jsonText([&] { return value.toJSON(CatalogJSONEncoder::catalog()); });
}

inline void PrintTo(const CatalogSlideshowSettings &value, std::ostream *out)
{
    *out << printing::jsonText([&] { return value.toJSON(CatalogJSONEncoder::catalog()); });
}

inline void PrintTo(const CatalogSlideshowItem &value, std::ostream *out)
{
    *out << printing::jsonText([&] { return value.toJSON(CatalogJSONEncoder::catalog()); });
}

inline void PrintTo(const CatalogSlideshow &value, std::ostream *out)
{
    *out << printing::jsonText([&] { return value.toJSON(CatalogJSONEncoder::catalog()); });
}

// Smart sets and their rules encode without a CatalogJSONEncoder, unlike the records around them,
// but go through jsonText all the same.
inline void PrintTo(const CatalogSmartSetRule &value, std::ostream *out)
{
    *out << printing::jsonText([&] { return value.toJSON(); });
}

inline void PrintTo(const CatalogSmartSet &value, std::ostream *out)
{
    *out << printing::jsonText([&] { return value.toJSON(); });
}

inline void PrintTo(const CatalogFolderAccessGrant &value, std::ostream *out)
{
    *out << printing::jsonText([&] { return value.toJSON(CatalogJSONEncoder::catalog()); });
}

inline void PrintTo(const AIOriginAssessment &value, std::ostream *out)
{
    *out << printing::jsonText([&] { return value.toJSON(CatalogJSONEncoder::catalog()); });
}

inline void PrintTo(const AIProvenanceImport &value, std::ostream *out)
{
    *out << printing::jsonText([&] { return value.toJSON(CatalogJSONEncoder::catalog()); });
}

inline void PrintTo(const ImageFamilyReviewDecision &value, std::ostream *out)
{
    *out << printing::jsonText([&] { return value.toJSON(CatalogJSONEncoder::catalog()); });
}

// The fields are listed by hand. One added to the record but not here would make two assets that
// differ in it alone print the same.
inline void PrintTo(const CatalogPresentationAsset &value, std::ostream *out)
{
    *out << printing::Fields()
                .add("itemID", value.itemID)
                .add("role", value.role)
                .add("filename", value.filename)
                .add("mediaType", value.mediaType)
                .add("pixelWidth", value.pixelWidth)
                .add("pixelHeight", value.pixelHeight)
                .add("byteCount", value.byteCount)
                .add("sourceFingerprint", value.sourceFingerprint)
                .add("generatedAt", value.generatedAt)
                .add("sourceKind", value.sourceKind)
                .finish();
}

// Follows the same rule as the asset printer: a new field of the item needs its own add. The
// overloads of add sort out plain, optional and empty values, so no call here checks for absence.
inline void PrintTo(const CatalogItem &value, std::ostream *out)
{
    *out << printing::Fields()
                .add("id", value.id)
                .add("representedCatalogItemID", value.representedCatalogItemID)
                .add("sortIndex", value.sortIndex)
                .add("title", value.title)
                .add("subtitle", value.subtitle)
                .add("volumeName", value.volumeName)
                .add("filePath", value.filePath)
                .add("originalRelativePath", value.originalRelativePath)
                .add("thumbnailFilename", value.thumbnailFilename)
                .add("presentationAssetRole", value.presentationAssetRole)
                .add("source", value.source)
                .add("previewStatus", value.previewStatus)
                .add("originalStatus", value.originalStatus)
                .add("rating", value.rating)
                .add("colorLabel", value.colorLabel)
                .add("labelText", value.labelText)
                .add("keywords", value.keywords)
                .add("people", value.people)
                .add("categories", value.categories)
                .add("catalogSets", value.catalogSets)
                .add("catalogSetSortIndexes", value.catalogSetSortIndexes)
                .add("hierarchicalKeywords", value.hierarchicalKeywords)
                .add("sidecarPath", value.sidecarPath)
                .add("metadataSyncStatus", value.metadataSyncStatus)
                .add("sidecarLastReadAt", value.sidecarLastReadAt)
                .add("sidecarLastWrittenAt", value.sidecarLastWrittenAt)
                .add("sidecarModifiedAt", value.sidecarModifiedAt)
                .add("metadataModifiedAt", value.metadataModifiedAt)
                .add("filesystemCreatedAt", value.filesystemCreatedAt)
                .add("originalContentSHA256", value.originalContentSHA256)
                .add("filesystemModifiedAt", value.filesystemModifiedAt)
                .add("rotationDegrees", value.rotationDegrees)
                .add("isFlippedHorizontally", value.isFlippedHorizontally)
                .add("isFlippedVertically", value.isFlippedVertically)
                .add("metadata", value.metadata)
                .add("notes", value.notes)
                .add("undecodedMetadataJSON", value.undecodedMetadataJSON)
                .finish();
}

// Writes straight to the stream instead of using Fields, so an empty list stays visible: a
// document without items shows items=[].
inline void PrintTo(const CatalogDocument &value, std::ostream *out)
{
    // Generic because the element types differ from list to list. It writes its own leading space,
    // so the calls need no separator between them.
    auto list = [&](const char *name, const auto &values) {
        *out << " " << name << "=[";
        for (std::size_t i = 0; i < values.size(); ++i) {
            *out << (i ? "," : "");
            // The overload is picked by the element's type, so an item in the list prints exactly
            // as it would alone.
            PrintTo(values[i], out);
        }
        *out << "]";
    };
    *out << "{name=" << printing::quoted(value.name);
    list("items", value.items);
    *out << " catalogSetPaths=" << printing::text(value.catalogSetPaths)
         << " catalogFolderPaths=" << printing::text(value.catalogFolderPaths) << " slideshowSettings=";
    // A single record, not a list, so it follows its label directly, without brackets.
    PrintTo(value.slideshowSettings, out);
    list("savedSlideshows", value.savedSlideshows);
    list("folderAccessGrants", value.folderAccessGrants);
    list("smartSets", value.smartSets);
    *out << "}";
}

} // namespace pondlark
