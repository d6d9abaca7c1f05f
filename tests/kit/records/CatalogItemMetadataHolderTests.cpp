// The packed metadata of an item: it reads back what was assigned, compares by value, and is
// shared and unpacked once however many copies and threads read it.
#include "CatalogMetadataFixtures.h"
#include "records/CatalogItem.h"

#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace pondlark {
namespace {

using testing::fullMetadata;

// Checks the holder in which an item keeps its metadata, through the parts it shares with
// std::optional and through unpackedCopy. Records are mostly built from fullMetadata with a few
// fields altered, then compared both as holders and as unpacked records. The last test reads one
// record through two items and eight threads. It recognises sharing by the address of the unpacked
// record, since equal content would not prove it.
TEST(CatalogItemMetadataHolder, ReadsBackEveryFieldAsAssigned)
{
    CatalogItemMetadata sparse;
    sparse.loadedAt = 12.75;
    // Empty is not absent: this caption must not come back as nullopt, nor the list with one empty
    // keyword as an empty list.
    sparse.caption = "";
    sparse.keywords = {""};
    CatalogItemMetadata fractions = fullMetadata();
    fractions.captureDate = 1709647629.125; // the packed form keeps what the text form drops
    // The smallest positive double becomes zero if it passes through a float or a short decimal,
    // so it shows that the packed form keeps the full value.
    fractions.gpsLongitude = std::numeric_limits<double>::denorm_min();
    CatalogItemMetadata unicode = fullMetadata();
    // The length of 20 keeps the text beyond its zero byte; built from the plain literal, the
    // string would end after 6 bytes.
    unicode.caption = std::string("caf\xC3\xA9 \0 after a zero", 20);
    unicode.unknownFields = {{"later", parseCatalogJSON(R"({"a":[1.50,true,null,"x"],"b":{}})")}};

    for (const CatalogItemMetadata &metadata :
         {fullMetadata(), CatalogItemMetadata{}, sparse, fractions, unicode}) {
        CatalogItem item;
        item.metadata = metadata;
        ASSERT_TRUE(item.metadata.has_value());
        EXPECT_EQ(*item.metadata, metadata);
        EXPECT_EQ(item.metadata.unpackedCopy(), metadata);
        EXPECT_EQ(item.metadata->caption, metadata.caption);
        EXPECT_EQ(item.metadata, CatalogItemMetadataHolder(metadata));
    }
}

TEST(CatalogItemMetadataHolder, AbsentUntilAssignedAndAfterNullopt)
{
    CatalogItem item;
    EXPECT_FALSE(item.metadata);
    EXPECT_EQ(item.metadata, std::nullopt);
    // value() throws on an absent record, while unpackedCopy answers nullopt.
    EXPECT_THROW(item.metadata.value(), std::bad_optional_access);
    EXPECT_EQ(item.metadata.unpackedCopy(), std::nullopt);

    item.metadata = std::optional<CatalogItemMetadata>(fullMetadata());
    EXPECT_TRUE(item.metadata);
    EXPECT_NE(item.metadata, std::nullopt);
    item.metadata = std::nullopt;
    EXPECT_FALSE(item.metadata.has_value());
    // An empty optional must give an absent holder, not one that holds a default record.
    item.metadata = std::optional<CatalogItemMetadata>();
    EXPECT_FALSE(item.metadata.has_value());
}

TEST(CatalogItemMetadataHolder, ComparesValuesNotRecords)
{
    const CatalogItemMetadataHolder full(fullMetadata());
    EXPECT_EQ(full, CatalogItemMetadataHolder(fullMetadata()));

    CatalogItemMetadata zero = fullMetadata();
    // 0.0 and -0.0 are equal as doubles but differ in their sign bit, so a plain comparison of
    // packed bytes would wrongly tell these two apart.
    zero.aperture = 0.0;
    CatalogItemMetadata negativeZero = fullMetadata();
    negativeZero.aperture = -0.0;
    EXPECT_EQ(CatalogItemMetadataHolder(zero), CatalogItemMetadataHolder(negativeZero));

    // One change of each kind of field.
    const std::vector<std::function<void(CatalogItemMetadata &)>> changes{
        [](CatalogItemMetadata &m) { m.caption.reset(); },
        [](CatalogItemMetadata &m) { m.caption = ""; },
        [](CatalogItemMetadata &m) { m.aiMetadataSource = "other"; },
        [](CatalogItemMetadata &m) { m.loadedAt += 1; },
        [](CatalogItemMetadata &m) { m.iso.reset(); },
        [](CatalogItemMetadata &m) { m.gpsLongitude = 0; },
        [](CatalogItemMetadata &m) { m.keywords.clear(); },
        [](CatalogItemMetadata &m) { m.keywords.push_back(""); },
        [](CatalogItemMetadata &m) { m.aiOriginAssessment->kind = AIOriginAssessment::Kind::edited; },
        [](CatalogItemMetadata &m) { m.provenanceImport.reset(); },
        [](CatalogItemMetadata &m) { m.familyReview->reviewedAt = 0; },
        [](CatalogItemMetadata &m) { m.unknownFields.clear(); },
        [](CatalogItemMetadata &m) { m.unknownFields["rating"] = parseCatalogJSON("6"); },
    };
    // Each change starts from a fresh record, so changes do not add up. Those that write through
    // aiOriginAssessment and familyReview need fullMetadata to have both set.
    for (std::size_t index = 0; index < changes.size(); ++index) {
        CatalogItemMetadata changed = fullMetadata();
        changes[index](changed);
        EXPECT_NE(full, CatalogItemMetadataHolder(changed)) << "change " << index;
        // The holder is a temporary, so the record reached through * may be used only within this
        // statement.
        EXPECT_EQ(*CatalogItemMetadataHolder(changed), changed) << "change " << index;
    }
}

TEST(CatalogItemMetadataHolder, UnknownFieldsWithoutAnExactTextStayAsTheyAre)
{
    CatalogItemMetadata metadata = fullMetadata();
    // The bytes 0xFF and 0xFE do not occur in UTF-8, so JSON text cannot carry this value there
    // and back. The holder must still return it unchanged and compare it as equal.
    metadata.unknownFields = {{"broken", CatalogJSONValue::string("\xFF\xFE not UTF-8")}};
    const CatalogItemMetadataHolder holder(metadata);
    EXPECT_EQ(*holder, metadata);
    EXPECT_EQ(holder, CatalogItemMetadataHolder(metadata));
}

TEST(CatalogItemMetadataHolder, CopiesAndThreadsShareOneUnpackedRecord)
{
    CatalogItem item;
    item.metadata = fullMetadata();
    const CatalogItem copy = item;
    // The vector has its full size before the threads start, and each thread writes only its own
    // element, so no lock is needed.
    std::vector<const CatalogItemMetadata *> seen(8);
    std::vector<std::thread> threads;
    // Even threads read through item and odd ones through copy, so the first unpacking can be
    // asked for from both sides at once. index is captured by value because the loop goes on
    // changing it.
    for (std::size_t index = 0; index < seen.size(); ++index)
        threads.emplace_back([&, index] { seen[index] = &*(index % 2 ? copy : item).metadata; });
    for (std::thread &thread : threads)
        thread.join();
    // The pointers are read only after every thread is joined. Equal addresses mean that one
    // unpacked record served them all.
    for (const CatalogItemMetadata *record : seen)
        EXPECT_EQ(record, seen.front());
    EXPECT_EQ(copy.metadata->title, "Harbour");

    // Assigning to one item leaves the other's record alone.
    item.metadata = CatalogItemMetadata{};
    EXPECT_EQ(*copy.metadata, fullMetadata());
}

} // namespace
} // namespace pondlark
