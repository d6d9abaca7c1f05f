/*
 * Turns one item and its loaded metadata into the titled text rows of the panel's sections,
 * without touching a widget. Each section's function builds its rows through a few small helpers,
 * which put a dash where a value is absent, so a missing value doesn't remove its row. The
 * provenance rows work out the AI origin assessment once and hand it both to the test that decides
 * whether the details show and to the rows themselves. The file rows end with a status line when
 * the embedded metadata needs explaining. Nothing is kept between calls; locale and time zone come
 * from the caller.
 */
#include "metadata/MetadataSectionRows.h"

#include "items/BrowserItemMetadata.h"
#include "metadata/AIOriginAssessmentRules.h"
#include "metadata/AIProvenanceImportRules.h"
#include "metadata/HeuristicAIOriginAssessment.h"
#include "platform/ByteCountFormatter.h"
#include "records/StoredText.h"

#include <QDateTime>
#include <QStringBuilder>

#include <unicode/numberformatter.h>

#include <cmath>

namespace pondlark::MetadataSectionRows {

namespace {

const QString dash = QStringLiteral("-");

// Fills Row by position, so the order here must match the order of Row's members. Rows that can be
// copied have copyable set afterwards.
Row line(QString title, QString value, bool fourLines = false, Tone tone = Tone::standard)
{
    return Row{Row::Kind::field, std::move(title), std::move(value), fourLines, false, tone};
}

// A row whose copy button is offered only for a present value.
Row copyableLine(QString title, const std::optional<QString> &value)
{
    Row row = line(std::move(title), value ? *value : dash, true);
    // Set from the value's presence and not from the shown text, so the dash standing in for an
    // absent value can't be copied.
    row.copyable = value.has_value();
    return row;
}

// Carries only its kind; title and value stay as Row sets them by default.
Row correctionControls()
{
    Row row;
    row.kind = Row::Kind::correctionControls;
    return row;
}

// Turns the metadata's own optional type into std::optional, which copyableLine and
// digitalSourceMeaning take.
std::optional<QString> present(const OptionalText &text)
{
    if (!text.has_value())
        return std::nullopt;
    return QString(*text);
}

QString orDash(const OptionalText &text)
{
    return text.has_value() ? QString(*text) : dash;
}

// The assessment holds std::string, which is read as UTF-8 here; the overload above serves the
// metadata's texts.
QString orDash(const std::optional<std::string> &text)
{
    return text ? QString::fromStdString(*text) : dash;
}

// Evidence entered by hand counts as well, so one manual entry is enough to make this false.
bool isEmpty(const AIOriginAssessment::Evidence &evidence)
{
    return evidence.signedEvidence.empty() && evidence.unsignedEvidence.empty() &&
           evidence.filename.empty() && evidence.model.empty() && evidence.manual.empty();
}

QString fieldName(AIProvenanceImport::Field field)
{
    return QString::fromUtf8(storedText(field));
}

const QString separator = QStringLiteral(" \u00B7 ");

// The flip alone; BrowserItem::flipText says it with the rotation, in lower case.
QString flipText(const BrowserItem &item)
{
    // Both flips are tested first; otherwise an item flipped both ways would read as "Horizontal"
    // only.
    if (item.isFlippedHorizontally && item.isFlippedVertically)
        return QStringLiteral("Horizontal and vertical");
    if (item.isFlippedHorizontally)
        return QStringLiteral("Horizontal");
    if (item.isFlippedVertically)
        return QStringLiteral("Vertical");
    return QStringLiteral("None");
}

} // namespace

QString sourceText(const BrowserItemSource &source)
{
    if (source.isIViewCatalog())
        return QStringLiteral("iView: ") + source.name;
    return QStringLiteral("Imported file");
}

// For callers without an assessment. Whoever already holds one should pass it to the overload
// below, as working it out reads all the evidence.
bool showsAIOriginDetails(const BrowserItemMetadata &metadata)
{
    return showsAIOriginDetails(metadata, effectiveAIOriginAssessment(metadata));
}

bool showsAIOriginDetails(const BrowserItemMetadata &metadata, const AIOriginAssessment &assessment)
{
    // AI media always shows its details, even when none of the fields below is present.
    if (countsAsAIMedia(assessment))
        return true;
    // One present field is enough, whatever it says: a photo with only a credit line or a software
    // name gets the details too.
    for (const OptionalText *field :
         {&metadata.aiGenerator, &metadata.aiGenerationID, &metadata.aiPrompt, &metadata.aiMetadataSource,
          &metadata.digitalSourceType, &metadata.credit, &metadata.software, &metadata.userComment,
          &metadata.makerNote}) {
        if (field->has_value())
            return true;
    }
    return false;
}

QString originText(const AIOriginAssessment &assessment)
{
    // The plain word is used only when the kind is unknown and there is no evidence either. An
    // unknown kind with evidence goes through kindText.
    if (effectiveKind(assessment) == AIOriginAssessment::Kind::unknown && isEmpty(assessment.evidence))
        return QStringLiteral("Unknown");
    return QString::fromStdString(kindText(assessment));
}

// Looks for a known code anywhere in the value, ignoring case, so a bare code and a longer
// identifier ending in it give the same sentence. Other values are shown unchanged.
QString digitalSourceMeaning(const std::optional<QString> &value)
{
    if (!value)
        return dash;
    struct Meaning {
        const char16_t *code;
        const char16_t *text;
    };
    // The composite code contains the plain one, so it is tested first.
    static constexpr Meaning meanings[] = {
        {u"compositewithtrainedalgorithmicmedia",
         u"Edited using Generative AI (compositeWithTrainedAlgorithmicMedia)"},
        {u"trainedalgorithmicmedia", u"Created using Generative AI (trainedAlgorithmicMedia)"},
        {u"compositesynthetic", u"Composite including Generative AI elements (compositeSynthetic)"},
    };
    // The codes in the table are written in lower case to match this text; a capital letter in one
    // of them would keep it from ever matching.
    const QString lowered = value->toLower();
    for (const Meaning &meaning : meanings) {
        if (lowered.contains(QStringView(meaning.code)))
            return QString::fromUtf16(meaning.text);
    }
    return *value;
}

QString basisText(AIProvenanceImport::Basis basis)
{
    using Basis = AIProvenanceImport::Basis;
    switch (basis) {
    case Basis::embedded:
        return QStringLiteral("Observed embedded field");
    case Basis::validatedClaim:
        return QStringLiteral("Cryptographically validated claim");
    case Basis::unverifiedClaim:
        return QStringLiteral("Unverified provenance claim");
    // Leaves the switch for the last return, so a value outside the enum also reads as the weakest
    // basis and never as a validated claim.
    case Basis::filenameHint:
        break;
    }
    return QStringLiteral("Filename hint only");
}

Row provenanceConflictRow(AIProvenanceImport::Field field,
                          const std::vector<AIProvenanceImport::Observation> &observations)
{
    // Joined as the stored UTF-8 and converted once: a conflict holds as many lines as claims.
    std::size_t length = 0;
    for (const AIProvenanceImport::Observation &observation : observations)
        length += observation.source.size() + observation.value.size() + 3;
    std::string value;
    value.reserve(length);
    for (const AIProvenanceImport::Observation &observation : observations) {
        // Compares addresses and not contents, so a later claim with the same source and value
        // still gets its line break.
        if (&observation != &observations.front())
            value += '\n';
        value += observation.source;
        value += ": ";
        value += observation.value;
    }
    // The conflict tone sets this row apart from the single observations, which use the standard
    // one.
    return line(QStringLiteral("Conflicting ") + fieldName(field), QString::fromStdString(value), true,
                Tone::conflict);
}

Row provenanceObservationRow(const AIProvenanceImport::Observation &observation)
{
    // Built in one piece and converted once: a panel shows hundreds of these.
    std::string value;
    const std::string_view scope = scopeTitle(observation.scope);
    // The 5 is counted in UTF-8 bytes: two spaces, two bytes for the middle dot and one line
    // break.
    value.reserve(scope.size() + observation.source.size() + observation.value.size() + 5);
    value += scope;
    value += " \u00B7 ";
    value += observation.source;
    value += '\n';
    value += observation.value;
    // The title names the field and how far its value can be relied on; scope and source go on the
    // first line of the value, and what was observed goes below.
    Row row = line(fieldName(observation.field) % separator % basisText(observation.basis),
                   QString::fromStdString(value), true);
    // Needs no test for presence, as the value always holds at least the separator and the line
    // break.
    row.copyable = true;
    return row;
}

Row importNoteRow(const std::string &text)
{
    return line(QStringLiteral("Import note"), QString::fromStdString(text), true);
}

Rows sourceAndProvenanceRows(const BrowserItem &item, const ItemState &state)
{
    // These two rows need no metadata, so they are there even while it is still loading.
    Rows rows{line(QStringLiteral("Source"), sourceText(item.source)),
              line(QStringLiteral("Catalog Items"), QString::number(state.itemCount))};
    if (!item.metadata)
        return rows;
    const BrowserItemMetadata &metadata = *item.metadata;
    // The heuristic assessment reads every evidence line; the gate and the rows share one.
    const AIOriginAssessment assessment = effectiveAIOriginAssessment(metadata);
    if (showsAIOriginDetails(metadata, assessment)) {
        // The controls come first among the details, directly above the origin they apply to.
        rows.push_back(correctionControls());
        rows.push_back(line(QStringLiteral("Origin"), originText(assessment)));
        rows.push_back(
            line(QStringLiteral("Evidence"), QString::fromStdString(evidenceText(assessment)), true));
        rows.push_back(line(QStringLiteral("Version"),
                            assessment.version ? QString::number(*assessment.version) : dash));
        rows.push_back(line(QStringLiteral("Detector"), orDash(assessment.detectorVersion)));
        rows.push_back(line(QStringLiteral("Validation"),
                            assessment.validationStatus
                                ? QString::fromUtf8(validationStatusTitle(*assessment.validationStatus))
                                : dash));
        // Wrapped in an optional so that copyableLine can tell an absent fingerprint from a
        // present one and offer copying only for the latter.
        rows.push_back(copyableLine(QStringLiteral("Fingerprint"),
                                    assessment.sourceFingerprint
                                        ? std::optional(QString::fromStdString(*assessment.sourceFingerprint))
                                        : std::nullopt));
        rows.push_back(line(QStringLiteral("Generator"), orDash(metadata.aiGenerator)));
        // The code is replaced by its meaning here, so present is used rather than orDash;
        // digitalSourceMeaning supplies the dash itself.
        rows.push_back(line(QStringLiteral("Digital Source"),
                            digitalSourceMeaning(present(metadata.digitalSourceType)), true));
        rows.push_back(copyableLine(QStringLiteral("Prompt"), present(metadata.aiPrompt)));
        rows.push_back(copyableLine(QStringLiteral("Generation ID"), present(metadata.aiGenerationID)));
        rows.push_back(line(QStringLiteral("Credit"), orDash(metadata.credit), true));
        rows.push_back(line(QStringLiteral("Metadata Source"), orDash(metadata.aiMetadataSource)));
        rows.push_back(line(QStringLiteral("Software"), orDash(metadata.software), true));
        rows.push_back(line(QStringLiteral("Comment"), orDash(metadata.userComment), true));
        rows.push_back(line(QStringLiteral("Maker Note"), orDash(metadata.makerNote), true));
    }
    // Stands apart from the test above: an item can show imported provenance without the origin
    // details, or the details without an import.
    if (metadata.provenanceImport) {
        const AIProvenanceImport &import = *metadata.provenanceImport;
        rows.push_back(
            line(QStringLiteral("Meaning"),
                 QStringLiteral("Embedded fields and signed claims record what a source declares. A "
                                "valid signature does not establish factual truth."),
                 true));
        // An absent state reads as "Not checked" and not as a dash, so that it isn't taken for a
        // result.
        rows.push_back(line(QStringLiteral("Cryptographic validation"),
                            import.verificationState ? QString::fromStdString(*import.verificationState)
                                                     : QStringLiteral("Not checked")));
        rows.push_back(line(QStringLiteral("Signer trust"), import.signerTrust
                                                                ? QString::fromStdString(*import.signerTrust)
                                                                : QStringLiteral("Unknown")));
        // An import that found nothing still says so, rather than leaving the section to end after
        // the signer row.
        if (import.observations.empty())
            rows.push_back(line(QStringLiteral("Origin"),
                                QStringLiteral("Unknown \u2014 no usable provenance evidence")));
        // Conflicts come before the single observations, so contradictions are read first. The
        // list below them is still complete and leaves out no observation for being part of a
        // conflict.
        for (const AIProvenanceConflict &conflict : conflicts(import))
            rows.push_back(provenanceConflictRow(conflict.field, conflict.observations));
        for (const AIProvenanceImport::Observation &observation : import.observations)
            rows.push_back(provenanceObservationRow(observation));
        for (const std::string &note : import.diagnostics)
            rows.push_back(importNoteRow(note));
    }
    return rows;
}

// Gives at most one row, from the first case that applies, so the order of the tests is the rule.
// An original both missing and offline reads as missing; while metadata is loading, neither is
// mentioned.
std::optional<Row> embeddedMetadataStatusRow(const BrowserItem &item, const ItemState &state)
{
    const bool hasMetadata = item.metadata.has_value();
    const bool offline = item.originalStatus == BrowserItemOriginalStatus::offline;
    const auto status = [](const char *text, bool fourLines = true, Tone tone = Tone::standard) {
        return line(QStringLiteral("EXIF/IPTC"), QString::fromUtf8(text), fourLines, tone);
    };
    // Goes first because the other texts judge a result that isn't there yet. It is short, so it
    // doesn't ask for four lines.
    if (state.isLoadingMetadata)
        return status("Loading from original...", false);
    if (state.isOriginalMissing)
        return hasMetadata
                   ? status("Original missing from disk; showing cached metadata.", true, Tone::warning)
                   : status("Original missing from disk; metadata unavailable.", true, Tone::warning);
    // Offline without metadata is settled here, so the later offline test can speak of cached
    // metadata without checking for it.
    if (offline && !hasMetadata)
        return status("Original offline; metadata unavailable.");
    if (!item.fileURL.has_value() && !hasMetadata)
        return status("No original path available.");
    // A load error is shown only when there is no metadata; otherwise the cached values stand and
    // the error isn't mentioned here.
    if (item.metadataLoadError.has_value() && !hasMetadata)
        return line(QStringLiteral("EXIF/IPTC"), QString(*item.metadataLoadError), true);
    if (offline)
        return status("Original offline; showing cached metadata.");
    // Reached only when there is a path, the original is neither missing nor offline, and no error
    // was recorded.
    if (!hasMetadata)
        return status("No readable metadata found.");
    // Metadata is there and the original is within reach, so there is nothing to explain and
    // fileRows adds no row.
    return std::nullopt;
}

Rows fileRows(const BrowserItem &item, const ItemState &state)
{
    Rows rows;
    const QString path = item.pathText();
    Row pathRow = line(QStringLiteral("Path"), path.isEmpty() ? dash : path, true);
    // Tested on the path itself, since the row's value is already a dash when the path is empty.
    pathRow.copyable = !path.isEmpty();
    rows.push_back(pathRow);
    // The reason a picture cannot be shown is a sentence: it wraps rather than being cut.
    rows.push_back(line(QStringLiteral("Original"),
                        item.originalStateText({state.isOriginalMissing, false, state.cannotBeShown}),
                        state.cannotBeShown,
                        state.isOriginalMissing || state.cannotBeShown ? Tone::warning : Tone::standard));
    rows.push_back(line(QStringLiteral("Preview"), displayText(item.previewStatus)));
    const BrowserItemMetadata *metadata = item.metadata ? &*item.metadata : nullptr;
    // Size, dimensions and colour are left out altogether without metadata, while the export
    // transformation below keeps its row and shows a dash.
    if (metadata) {
        rows.push_back(line(
            QStringLiteral("Size"),
            metadata->fileSizeBytes ? ByteCountFormatter::fileStyleText(*metadata->fileSizeBytes) : dash));
        rows.push_back(line(QStringLiteral("Dimensions"), item.dimensionsText()));
        rows.push_back(line(QStringLiteral("Color"), orDash(metadata->colorSpace)));
    }
    rows.push_back(line(QStringLiteral("Rotation"), item.rotationText()));
    rows.push_back(line(QStringLiteral("Flip"), flipText(item)));
    rows.push_back(line(QStringLiteral("Volume"), orDash(item.volumeName)));
    rows.push_back(line(QStringLiteral("Sidecar Sync"), displayName(item.metadataSyncStatus)));
    rows.push_back(copyableLine(QStringLiteral("Sidecar"), present(item.sidecarPath)));
    rows.push_back(line(QStringLiteral("Export Transformation"),
                        metadata ? orDash(metadata->exportTransformation) : dash));
    // Comes last, so its coming and going as metadata loads doesn't move the rows above it.
    if (std::optional<Row> status = embeddedMetadataStatusRow(item, state))
        rows.push_back(*status);
    return rows;
}

QString formattedDate(std::optional<double> secondsSince1970, const QLocale &locale, const QTimeZone &zone)
{
    // Infinity and NaN must be caught before the cast below, because converting them to an integer
    // is undefined.
    if (!secondsSince1970 || !std::isfinite(*secondsSince1970))
        return dash;
    // Whole seconds towards the past, so a time is never carried into the next minute.
    const auto seconds = static_cast<qint64>(std::floor(*secondsSince1970));
    // The pattern is fixed, so a locale can't change the order of year, month and day.
    return locale.toString(QDateTime::fromSecsSinceEpoch(seconds, zone), QStringLiteral("yyyy-MM-dd HH:mm"));
}

Rows dateRows(const BrowserItem &item, const QLocale &locale, const QTimeZone &zone)
{
    const BrowserItemMetadata *metadata = item.metadata ? &*item.metadata : nullptr;
    const auto date = [&](const char *title, std::optional<double> value) {
        return line(QString::fromUtf8(title), formattedDate(value, locale, zone));
    };
    // Opposite directions: the file's own creation date beats the catalog's, while the catalog's
    // modification date beats the one read from the file.
    std::optional<double> created = metadata ? metadata->createdAt : std::nullopt;
    // With 2001 in the metadata and 2010 from the filesystem, Created shows 2001.
    if (!created)
        created = item.filesystemCreatedAt;
    // Here the filesystem's date is taken first, and the metadata fills in only when it is absent.
    std::optional<double> modified = item.filesystemModifiedAt;
    if (!modified && metadata)
        modified = metadata->modifiedAt;
    Rows rows{date("Captured", metadata ? metadata->captureDate : std::nullopt), date("Created", created),
              date("File Modified", modified), date("Metadata Modified", item.metadataModifiedAt)};
    // Without metadata nothing was read, so the row is left out, while the four above stay with
    // dashes for absent dates.
    if (metadata)
        rows.push_back(date("Read", metadata->loadedAt));
    return rows;
}

// Shows at most four decimals and no trailing zeros, with the locale's decimal sign and no
// thousands separator: in English 50.0 gives "50", 1.23456 gives "1.2346" and 12345.6 stays
// "12345.6".
QString decimalText(double value, const QLocale &locale)
{
    // ICU calls do nothing once status holds a failure, so a single test after the whole chain is
    // enough.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.name().toUtf8().constData());
    const icu::UnicodeString formatted = icu::number::NumberFormatter::withLocale(icuLocale)
                                             .precision(icu::number::Precision::minMaxFraction(0, 4))
                                             .roundingMode(UNUM_ROUND_HALFEVEN)
                                             .grouping(UNUM_GROUPING_OFF)
                                             .formatDouble(value, status)
                                             .toString(status);
    if (U_FAILURE(status) || formatted.isEmpty())
        return QString::number(value, 'g', 17);
    // The length is passed because ICU's buffer need not end in a zero.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(formatted.getBuffer()), formatted.length());
}

Rows cameraRows(const BrowserItemMetadata &metadata, const QLocale &locale)
{
    // The rows are fixed whatever is present. In English an aperture of 2.8 reads "f/2.8" and a
    // focal length of 50.0 reads "50 mm"; the unit is added only to a present value, so a dash
    // stands alone.
    return {
        line(QStringLiteral("Make"), orDash(metadata.cameraMake)),
        line(QStringLiteral("Model"), orDash(metadata.cameraModel)),
        line(QStringLiteral("Lens"), orDash(metadata.lens)),
        line(QStringLiteral("Exposure"), orDash(metadata.shutterSpeed)),
        line(QStringLiteral("Aperture"),
             metadata.aperture ? QStringLiteral("f/") + decimalText(*metadata.aperture, locale) : dash),
        line(QStringLiteral("ISO"), metadata.iso ? QString::number(*metadata.iso) : dash),
        line(QStringLiteral("Focal"),
             metadata.focalLengthMillimeters
                 ? decimalText(*metadata.focalLengthMillimeters, locale) + QStringLiteral(" mm")
                 : dash),
    };
}

Rows descriptionRows(const BrowserItemMetadata &metadata)
{
    // The texts that tend to be long may take four lines; creator and the place names keep to the
    // short form.
    return {
        line(QStringLiteral("Title"), orDash(metadata.title), true),
        line(QStringLiteral("Headline"), orDash(metadata.headline), true),
        line(QStringLiteral("Caption"), orDash(metadata.caption), true),
        line(QStringLiteral("Creator"), orDash(metadata.creator)),
        line(QStringLiteral("Copyright"), orDash(metadata.copyright), true),
        line(QStringLiteral("Location"), orDash(metadata.location)),
        line(QStringLiteral("City"), orDash(metadata.city)),
        line(QStringLiteral("State"), orDash(metadata.state)),
        line(QStringLiteral("Country"), orDash(metadata.country)),
    };
}

// Takes plain numbers, so the caller must have checked that both coordinates are present, as
// sectionsShown does for the section.
Rows gpsRows(double latitude, double longitude, const QLocale &locale)
{
    // South and west keep their minus sign, with no letter for the direction: -0.12776 reads
    // "-0.1278" in English.
    return {line(QStringLiteral("Latitude"), decimalText(latitude, locale)),
            line(QStringLiteral("Longitude"), decimalText(longitude, locale))};
}

} // namespace pondlark::MetadataSectionRows
