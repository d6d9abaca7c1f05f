// Merging a fresh metadata read with the record it replaces.
#include "metadata/MetadataGapFilling.h"

#include "metadata/SourceAttributedAssessment.h"

namespace pondlark {

namespace {

template <class Field> void takeWhenAbsent(Field &fresh, const Field &previous)
{
    if (!fresh)
        fresh = previous;
}

} // namespace

void fillGaps(BrowserItemMetadata &fresh, const BrowserItemMetadata &previous)
{
    for (auto field : {&BrowserItemMetadata::title, &BrowserItemMetadata::headline, &BrowserItemMetadata::caption,
                       &BrowserItemMetadata::creator, &BrowserItemMetadata::copyright, &BrowserItemMetadata::location,
                       &BrowserItemMetadata::city, &BrowserItemMetadata::state, &BrowserItemMetadata::country,
                       &BrowserItemMetadata::credit, &BrowserItemMetadata::digitalSourceType,
                       &BrowserItemMetadata::software, &BrowserItemMetadata::userComment,
                       &BrowserItemMetadata::makerNote, &BrowserItemMetadata::exportTransformation})
        takeWhenAbsent(fresh.*field, previous.*field);

    if (previous.familyReview)
        fresh.familyReview = previous.familyReview;

    if (!previous.unknownFields.empty()) {
        CatalogJSONObject merged = previous.unknownFields.get();
        for (const auto &[key, value] : fresh.unknownFields.get())
            merged.insert_or_assign(key, value);
        fresh.unknownFields = std::move(merged);
    }

    if (fresh.provenanceImport) {
        const AIProvenanceImport import = *fresh.provenanceImport;
        std::optional<std::string> fingerprint;
        if (fresh.aiOriginAssessment)
            fingerprint = fresh.aiOriginAssessment->sourceFingerprint;
        // The verdict is derived afresh; only what the user decided by hand comes from before.
        fresh.aiOriginAssessment = previous.aiOriginAssessment;
        sourceAttributedAssessment(fresh, import, fingerprint, std::nullopt);
        return;
    }
    takeWhenAbsent(fresh.aiOriginAssessment, previous.aiOriginAssessment);
    for (auto field : {&BrowserItemMetadata::aiGenerator, &BrowserItemMetadata::aiGenerationID,
                       &BrowserItemMetadata::aiPrompt, &BrowserItemMetadata::aiMetadataSource})
        takeWhenAbsent(fresh.*field, previous.*field);
}

} // namespace pondlark
