// Merging a fresh metadata read with the record it replaces.
#include "metadata/StoredMetadataMerge.h"

#include "metadata/AIOriginAssessmentRules.h"
#include "metadata/SourceAttributedAssessment.h"

namespace pondlark {

namespace {

template <class Field> void takeWhenAbsent(Field &fresh, const Field &stored)
{
    if (!fresh)
        fresh = stored;
}

} // namespace

void mergeStoredValues(BrowserItemMetadata &fresh, const BrowserItemMetadata &stored)
{
    for (auto field : {&BrowserItemMetadata::title, &BrowserItemMetadata::headline, &BrowserItemMetadata::caption,
                       &BrowserItemMetadata::creator, &BrowserItemMetadata::copyright, &BrowserItemMetadata::location,
                       &BrowserItemMetadata::city, &BrowserItemMetadata::state, &BrowserItemMetadata::country,
                       &BrowserItemMetadata::credit, &BrowserItemMetadata::digitalSourceType,
                       &BrowserItemMetadata::software, &BrowserItemMetadata::userComment,
                       &BrowserItemMetadata::makerNote, &BrowserItemMetadata::exportTransformation})
        takeWhenAbsent(fresh.*field, stored.*field);

    if (stored.familyReview)
        fresh.familyReview = stored.familyReview;

    if (!stored.unknownFields.empty()) {
        CatalogJSONObject merged = stored.unknownFields.get();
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
        fresh.aiOriginAssessment = stored.aiOriginAssessment;
        sourceAttributedAssessment(fresh, import, fingerprint, std::nullopt);
    } else {
        for (auto field : {&BrowserItemMetadata::aiGenerator, &BrowserItemMetadata::aiGenerationID,
                           &BrowserItemMetadata::aiPrompt, &BrowserItemMetadata::aiMetadataSource})
            takeWhenAbsent(fresh.*field, stored.*field);
        // A verdict read without an import adds to the stored one rather than replacing it, so the
        // user's classification and manual evidence outlive the re-read.
        if (fresh.aiOriginAssessment) {
            const std::optional<AIOriginAssessment> before =
                stored.aiOriginAssessment ? std::optional<AIOriginAssessment>(*stored.aiOriginAssessment)
                                          : std::nullopt;
            fresh.aiOriginAssessment = mergedOnto(*fresh.aiOriginAssessment, before);
        } else {
            fresh.aiOriginAssessment = stored.aiOriginAssessment;
        }
    }

    if (fresh.keywords.isEmpty())
        fresh.keywords = stored.keywords;
}

} // namespace pondlark
