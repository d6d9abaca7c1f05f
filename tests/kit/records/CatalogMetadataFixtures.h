// A metadata record with every field set, shared by the tests of its text and of its packed form.
#pragma once

#include "records/CatalogItemMetadata.h"

namespace pondlark::testing {

inline constexpr CatalogTime march5 = 1709647629; // 2024-03-05T14:07:09Z

// Returns a fresh record on each call, so a test may change its copy without affecting others. All
// times and the identifier are fixed, which keeps the written form the same from run to run.
inline CatalogItemMetadata fullMetadata()
{
    CatalogItemMetadata m;
    m.sourcePath = "/Volumes/Photos/2024/IMG_0001.HEIC";
    m.loadedAt = march5;
    // Larger than a 32-bit integer can hold, so a narrowed size would show.
    m.fileSizeBytes = 9'000'000'000;
    // The times differ from one another, here one hour before loadedAt, so that swapped date
    // fields are noticed.
    m.createdAt = march5 - 3600;
    m.modifiedAt = march5 - 60;
    m.pixelWidth = 4032;
    m.pixelHeight = 3024;
    m.colorSpace = "RGB";
    m.cameraMake = "Maker";
    m.cameraModel = "Model 9";
    m.lens = "24mm f/1.8";
    m.focalLengthMillimeters = 24.5;
    m.aperture = 1.8;
    m.shutterSpeed = "1/250 sec";
    m.iso = 100;
    m.captureDate = march5 - 7200;
    m.gpsLatitude = -33.8688;
    m.gpsLongitude = 151.2093;
    m.title = "Harbour";
    m.headline = "Headline";
    // The quotes and the line break have to be escaped in JSON text and restored on reading.
    m.caption = "Caption \"quoted\"\nsecond line";
    m.creator = "Creator";
    m.copyright = "(c) 2024";
    m.location = "Circular Quay";
    m.city = "Sydney";
    m.state = "NSW";
    m.country = "Australia";
    // The repeated keyword is deliberate data: order and duplicates must both survive.
    m.keywords = {"harbour", "bridge", "harbour"};
    m.credit = "Credit";
    m.digitalSourceType = "http://cv.iptc.org/newscodes/digitalsourcetype/trainedAlgorithmicMedia";
    m.software = "Editor 2";
    m.userComment = "comment";
    m.makerNote = "note";
    m.exportTransformation = "Resized";
    AIOriginAssessment assessment;
    assessment.version = 2;
    assessment.kind = AIOriginAssessment::Kind::generated;
    assessment.validationStatus = AIOriginAssessment::ValidationStatus::unverified;
    assessment.evidence.signedEvidence = {"c2pa"};
    assessment.evidence.filename = {"dalle"};
    m.aiOriginAssessment = assessment;
    m.aiGenerator = "Generator";
    m.aiGenerationID = "gen-1";
    m.aiPrompt = "a harbour at dusk";
    m.aiMetadataSource = "PNG text";
    AIProvenanceImport import;
    import.version = 1;
    import.observations = {
        { AIProvenanceImport::Field::prompt,
          "a harbour",
          "PNG:parameters",
          AIProvenanceImport::Basis::embedded,
          AIProvenanceImport::Scope::currentImage }};
    import.diagnostics = {"no manifest"};
    m.provenanceImport = import;
    ImageFamilyReviewDecision review;
    // The parse result is dereferenced unchecked, so the text has to stay a valid UUID.
    review.childID = *Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    review.status = ImageFamilyReviewDecision::Status::accepted;
    review.reviewedAt = march5;
    m.familyReview = review;
    // The key must be one the record does not know; otherwise it would not be carried over as an
    // unknown field.
    m.unknownFields = {{"rating", parseCatalogJSON("5")}};
    return m;
}

} // namespace pondlark::testing
