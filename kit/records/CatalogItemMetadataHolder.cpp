// The packed form of an item's metadata: the scalar and text fields present, one after another in
// one string, and the rarely present nested records beside it.
#include "records/CatalogItemMetadataHolder.h"

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace pondlark {

namespace detail {

// Packs a metadata record into one string and turns it back into a record on demand. pack writes a
// 64-bit presence mask, loadedAt, then the values whose bits are set; unpack walks the same field
// tables in the same order, so the two must change together. Nested records, and unknown fields
// that JSON text cannot carry exactly, go into a separately allocated Rare. Holders share this
// struct by pointer, and the first dereference publishes an unpacked copy that is deleted with the
// struct. Comparison and hashing work on the bytes where they can.
struct PackedItemMetadata {
    struct Rare {
        std::optional<AIOriginAssessment> aiOriginAssessment;
        std::optional<AIProvenanceImport> provenanceImport;
        std::optional<ImageFamilyReviewDecision> familyReview;
        // Unknown fields whose JSON text would not read back equal stay as they are.
        std::optional<CatalogJSONObject> unknownFields;
        // Lets pack recognize a Rare with nothing in it, and lets two holders compare their nested
        // parts by value.
        friend bool operator==(const Rare &, const Rare &) = default;
    };

    // Values follow one another without alignment, so they have to be copied out rather than read
    // in place.
    std::string bytes;
    // Null when the record has none of the rare parts. packedHash and operator== rely on that, so
    // an empty Rare must not be stored here.
    std::unique_ptr<const Rare> rare;
    // Null until the first dereference. It is mutable because holders see the struct as const, and
    // it is not replaced once set, since references to the copy have been handed out.
    mutable std::atomic<const CatalogItemMetadata *> unpacked{nullptr};

    PackedItemMetadata() = default;
    // The destructor frees the unpacked copy, so two structs must not hold the same pointer.
    PackedItemMetadata(const PackedItemMetadata &) = delete;
    PackedItemMetadata &operator=(const PackedItemMetadata &) = delete;
    ~PackedItemMetadata() { delete unpacked.load(std::memory_order_acquire); }
};

} // namespace detail

namespace {

using Packed = detail::PackedItemMetadata;
using M = CatalogItemMetadata;

// A field added to the record needs its place below; the size tells when one was.
static_assert(sizeof(CatalogItemMetadata) == 1832, "every metadata field must be packed");

// A field's position here is its bit in the mask and its place in the bytes: title is the seventh
// entry, so bit 6. The stated count must match the entries, because a leftover slot would be a
// null member pointer.
constexpr std::array<std::optional<std::string> M::*, 25> textFields{&M::sourcePath,
                                                                     &M::colorSpace,
                                                                     &M::cameraMake,
                                                                     &M::cameraModel,
                                                                     &M::lens,
                                                                     &M::shutterSpeed,
                                                                     &M::title,
                                                                     &M::headline,
                                                                     &M::caption,
                                                                     &M::creator,
                                                                     &M::copyright,
                                                                     &M::location,
                                                                     &M::city,
                                                                     &M::state,
                                                                     &M::country,
                                                                     &M::credit,
                                                                     &M::digitalSourceType,
                                                                     &M::software,
                                                                     &M::userComment,
                                                                     &M::makerNote,
                                                                     &M::exportTransformation,
                                                                     &M::aiGenerator,
                                                                     &M::aiGenerationID,
                                                                     &M::aiPrompt,
                                                                     &M::aiMetadataSource};
// These take bits 25 to 28, continuing the count after the text fields.
constexpr std::array<std::optional<std::int64_t> M::*, 4> integerFields{&M::fileSizeBytes, &M::pixelWidth,
                                                                        &M::pixelHeight, &M::iso};
// These take bits 29 to 35.
constexpr std::array<std::optional<double> M::*, 7> numberFields{
    &M::createdAt,   &M::modifiedAt,  &M::focalLengthMillimeters, &M::aperture, &M::captureDate,
    &M::gpsLatitude, &M::gpsLongitude};

// Bits of the presence mask after those of the fields above.
constexpr unsigned keywordsBit = textFields.size() + integerFields.size() + numberFields.size();
// 25 + 4 + 7 puts keywords at bit 36 and the unknown text at bit 37, which leaves 26 of the 64
// bits free.
constexpr unsigned unknownTextBit = keywordsBit + 1;

class Writer {
public:
    void raw(const void *data, std::size_t size) { bytes_.append(static_cast<const char *>(data), size); }
    // Writes seven bits per byte, lowest first, with the high bit set while more follow. 300
    // becomes 0xAC 0x02, and 0 still takes one byte because the test comes after the write.
    void length(std::size_t value)
    {
        do {
            const auto low = static_cast<char>(value & 0x7F);
            value >>= 7;
            bytes_.push_back(static_cast<char>(low | (value ? 0x80 : 0)));
        } while (value);
    }
    // The size goes first, so text may contain any byte, including zero.
    void text(std::string_view value)
    {
        length(value.size());
        bytes_.append(value);
    }
    std::string &bytes() { return bytes_; }

private:
    std::string bytes_;
};

// Undoes Writer. Nothing in the bytes tells one kind of value from another, so calls must come in
// the order of the writes. It only views the string, which has to outlive it.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    template <class T> T raw()
    {
        T value;
        // memcpy because the value may start at an unaligned position.
        std::memcpy(&value, bytes_.data() + position_, sizeof value);
        position_ += sizeof value;
        return value;
    }
    std::size_t length()
    {
        std::size_t value = 0;
        for (unsigned shift = 0;; shift += 7) {
            // Unsigned, so that a byte with its high bit set does not turn negative. 0xAC 0x02
            // gives 44 + (2 << 7) = 300.
            const auto byte = static_cast<unsigned char>(bytes_[position_++]);
            value |= static_cast<std::size_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return value;
        }
    }
    std::string text()
    {
        const std::size_t size = length();
        std::string value(bytes_.substr(position_, size));
        position_ += size;
        return value;
    }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

// The unknown fields as JSON text, when that text reads back to the same object.
std::optional<std::string> exactJSONText(const CatalogJSONObject &fields)
{
    // A failure to write or parse the text counts as not exact: the caller then keeps the object
    // itself instead of losing fields or throwing.
    try {
        std::string text = CatalogJSONEncoder::catalog().text(CatalogJSONValue::object(fields));
        const CatalogJSONValue back = parseCatalogJSON(text);
        if (const CatalogJSONObject *object = back.asObject(); object && *object == fields)
            return text;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

// A record with only the title "Hi" gets the mask 1 << 6, then loadedAt, then the byte 2 and the
// two letters.
std::shared_ptr<const Packed> pack(const CatalogItemMetadata &metadata)
{
    auto packed = std::make_shared<Packed>();
    std::uint64_t mask = 0;
    unsigned bit = 0;
    for (const auto field : textFields)
        mask |= std::uint64_t{(metadata.*field).has_value()} << bit++;
    for (const auto field : integerFields)
        mask |= std::uint64_t{(metadata.*field).has_value()} << bit++;
    for (const auto field : numberFields)
        mask |= std::uint64_t{(metadata.*field).has_value()} << bit++;
    // An empty list gets no bit and no bytes; unpack leaves keywords at its default.
    if (!metadata.keywords.empty())
        mask |= std::uint64_t{1} << keywordsBit;

    Packed::Rare rare{metadata.aiOriginAssessment, metadata.provenanceImport, metadata.familyReview, {}};
    std::optional<std::string> unknownText;
    if (!metadata.unknownFields.empty()) {
        unknownText = exactJSONText(metadata.unknownFields);
        // The unknown fields go either into the bytes or into rare, not both.
        if (unknownText)
            mask |= std::uint64_t{1} << unknownTextBit;
        else
            rare.unknownFields = metadata.unknownFields;
    }

    Writer writer;
    // The mask has to lead, since unpack needs it to know which values follow.
    writer.raw(&mask, sizeof mask);
    writer.raw(&metadata.loadedAt, sizeof metadata.loadedAt);
    for (const auto field : textFields) {
        if (const auto &value = metadata.*field)
            writer.text(*value);
    }
    for (const auto field : integerFields) {
        if (const auto &value = metadata.*field)
            writer.raw(&*value, sizeof *value);
    }
    for (const auto field : numberFields) {
        if (const auto &value = metadata.*field)
            writer.raw(&*value, sizeof *value);
    }
    if (!metadata.keywords.empty()) {
        writer.length(metadata.keywords.size());
        for (const std::string &keyword : metadata.keywords)
            writer.text(keyword);
    }
    if (unknownText)
        writer.text(*unknownText);
    // Assigned rather than moved, so that the capacity is the size.
    packed->bytes = std::string_view(writer.bytes());
    // Allocated only when some part is present, so that null keeps meaning none.
    if (rare != Packed::Rare{})
        packed->rare = std::make_unique<const Packed::Rare>(std::move(rare));
    return packed;
}

CatalogItemMetadata unpack(const Packed &packed)
{
    CatalogItemMetadata metadata;
    Reader reader(packed.bytes);
    const auto mask = reader.raw<std::uint64_t>();
    const auto has = [&](unsigned bit) { return (mask >> bit) & 1; };
    metadata.loadedAt = reader.raw<CatalogTime>();
    unsigned bit = 0;
    for (const auto field : textFields) {
        // The bit advances whether or not the field is present, which keeps it in step with the
        // table.
        if (has(bit++))
            metadata.*field = reader.text();
    }
    for (const auto field : integerFields) {
        if (has(bit++))
            metadata.*field = reader.raw<std::int64_t>();
    }
    for (const auto field : numberFields) {
        if (has(bit++))
            metadata.*field = reader.raw<double>();
    }
    if (has(keywordsBit)) {
        // The count precedes the keywords, so the list is sized once and then filled in order.
        metadata.keywords.resize(reader.length());
        for (std::string &keyword : metadata.keywords)
            keyword = reader.text();
    }
    // pack sets this bit only after the same text has parsed back to an object, so asObject is not
    // null here.
    if (has(unknownTextBit))
        metadata.unknownFields = std::move(*parseCatalogJSON(reader.text()).asObject());
    if (packed.rare) {
        metadata.aiOriginAssessment = packed.rare->aiOriginAssessment;
        metadata.provenanceImport = packed.rare->provenanceImport;
        metadata.familyReview = packed.rare->familyReview;
        if (packed.rare->unknownFields)
            metadata.unknownFields = *packed.rare->unknownFields;
    }
    return metadata;
}

} // namespace

CatalogItemMetadataHolder::CatalogItemMetadataHolder(const CatalogItemMetadata &metadata)
    : packed_(pack(metadata))
{
}

// An empty optional leaves packed_ null, which is how a holder says it has no value.
CatalogItemMetadataHolder::CatalogItemMetadataHolder(const std::optional<CatalogItemMetadata> &metadata)
{
    if (metadata)
        packed_ = pack(*metadata);
}

// Works through a const record and may be called from several threads at once. The reference
// points into the shared record, not into this holder.
const CatalogItemMetadata &CatalogItemMetadataHolder::operator*() const
{
    // Acquire pairs with the release in the exchange below, so a thread that sees the pointer also
    // sees the finished copy.
    if (const CatalogItemMetadata *unpacked = packed_->unpacked.load(std::memory_order_acquire))
        return *unpacked;
    auto fresh = std::make_unique<const CatalogItemMetadata>(unpack(*packed_));
    const CatalogItemMetadata *expected = nullptr;
    // Two threads may unpack at once; the first to publish its copy wins.
    if (packed_->unpacked.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel,
                                                  std::memory_order_acquire))
        return *fresh.release();
    // The exchange failed, so expected now holds the other thread's pointer, and fresh frees the
    // losing copy on return.
    return *expected;
}

const CatalogItemMetadata &CatalogItemMetadataHolder::value() const
{
    if (!packed_)
        throw std::bad_optional_access();
    return **this;
}

// Uses the kept copy if a dereference has already made one; otherwise it unpacks without
// publishing the result.
std::optional<CatalogItemMetadata> CatalogItemMetadataHolder::unpackedCopy() const
{
    if (!packed_)
        return std::nullopt;
    if (const CatalogItemMetadata *unpacked = packed_->unpacked.load(std::memory_order_acquire))
        return *unpacked;
    return unpack(*packed_);
}

std::optional<std::uint64_t> CatalogItemMetadataHolder::packedHash() const
{
    // With a Rare the bytes are not the whole record, and records differing only there would hash
    // alike.
    if (!packed_ || packed_->rare)
        return std::nullopt;
    return std::hash<std::string_view>{}(packed_->bytes);
}

bool operator==(const CatalogItemMetadataHolder &left, const CatalogItemMetadataHolder &right)
{
    // Covers copies of one holder, and two holders without a value.
    if (left.packed_ == right.packed_)
        return true;
    if (!left.packed_ || !right.packed_)
        return false;
    // Both must have a Rare with equal contents, or both must have none.
    const bool sameRare = left.packed_->rare
                              ? right.packed_->rare && *left.packed_->rare == *right.packed_->rare
                              : !right.packed_->rare;
    if (sameRare && left.packed_->bytes == right.packed_->bytes)
        return true;
    // Different bytes can still be equal values (0.0 and -0.0, say).
    return *left.unpackedCopy() == *right.unpackedCopy();
}

} // namespace pondlark
