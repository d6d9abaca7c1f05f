// The texts of the metadata panel's read-only sections: the provenance gate and its rows, the
// file rows and the embedded-metadata status, the dates in a given zone and locale, and the
// numbers of the camera and GPS rows.
#include "metadata/MetadataSectionRows.h"

#include "items/BrowserItemMetadata.h"
#include "metadata/AIOriginAssessmentRules.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace pondlark {
namespace {

namespace Rows = MetadataSectionRows;
using Kind = AIOriginAssessment::Kind;
using Row = Rows::Row;
using Observation = AIProvenanceImport::Observation;
using Field = AIProvenanceImport::Field;
using Basis = AIProvenanceImport::Basis;
using Scope = AIProvenanceImport::Scope;

// The controls row is written as a fixed marker, so comparing the whole list also checks where
// that row stands, whatever its title is.
QStringList titles(const Rows::Rows &rows)
{
    QStringList out;
    for (const Row &row : rows)
        out.push_back(row.kind == Row::Kind::correctionControls ? QStringLiteral("<controls>") : row.title);
    return out;
}

// Returns a reference into the given rows, so they must outlive it. The first match wins, which is
// why rows with repeated titles, such as the import notes, are read by index instead. A missing
// title records a failure and yields an empty row, so the remaining checks still run.
const Row &rowTitled(const Rows::Rows &rows, const QString &title)
{
    for (const Row &row : rows)
        if (row.title == title)
            return row;
    // Static, so that the returned reference stays valid after the function ends.
    static const Row none;
    ADD_FAILURE() << "no row " << title.toStdString();
    return none;
}

BrowserItem itemWith(const BrowserItemMetadata &metadata)
{
    BrowserItem item;
    item.metadata = metadata;
    return item;
}

// Varies just the stored kind, the user's override and the evidence; the first argument stays 1
// and the next three stay absent.
AIOriginAssessment assessmentOf(Kind kind, std::optional<Kind> override,
                                AIOriginAssessment::Evidence evidence)
{
    return makeAIOriginAssessment(1, std::nullopt, std::nullopt, std::nullopt, kind, override, evidence);
}

TEST(MetadataProvenanceRows, GateAndOriginTextOverOverrideFieldsAndEvidence)
{
    // The origin text is compared only when shows is true, so the closed cases leave it empty.
    struct Case {
        const char *name;
        std::optional<AIOriginAssessment> stored;
        bool softwarePresent;
        bool creditPresent;
        bool shows;
        QString origin;
    };
    const AIOriginAssessment::Evidence none;
    AIOriginAssessment::Evidence filenameOnly;
    // A hint from the file name doesn't open the group by itself. Once another field opens it, the
    // origin still reads as unknown although the stored kind is generated.
    filenameOnly.filename = {"midjourney in name"};
    AIOriginAssessment::Evidence signedEvidence;
    // This evidence opens the group with no override and no other field set, unlike the file name
    // hint.
    signedEvidence.unsignedEvidence = {"IPTC trainedAlgorithmicMedia"};
    // The cases come in pairs that differ in one input. A "not AI" override keeps the group closed
    // until a software value is present, and the file name hint does so until a credit is present.
    // Where an override exists it decides the origin text over the stored kind: stored nonAI with
    // override generated reads "Generated (user classification)", and stored generated with
    // override unknown reads "Unknown".
    const std::vector<Case> cases{
        {"no sign at all", std::nullopt, false, false, false, {}},
        {"override not AI hides without fields",
         assessmentOf(Kind::unknown, Kind::nonAI, none),
         false,
         false,
         false,
         {}},
        {"override not AI with empty software", assessmentOf(Kind::unknown, Kind::nonAI, none), true, false,
         true, QStringLiteral("Not AI (user classification)")},
        {"filename hint alone stays closed",
         assessmentOf(Kind::generated, std::nullopt, filenameOnly),
         false,
         false,
         false,
         {}},
        {"filename hint opened by credit", assessmentOf(Kind::generated, std::nullopt, filenameOnly), false,
         true, true, QStringLiteral("Unknown (filename hint only)")},
        {"override unknown without evidence", assessmentOf(Kind::generated, Kind::unknown, none), true, false,
         true, QStringLiteral("Unknown")},
        {"declared in metadata", assessmentOf(Kind::generated, std::nullopt, signedEvidence), false, false,
         true, QStringLiteral("AI-generated declared in metadata")},
        {"override generated", assessmentOf(Kind::nonAI, Kind::generated, none), false, false, true,
         QStringLiteral("Generated (user classification)")},
    };
    for (const Case &c : cases) {
        BrowserItemMetadata metadata;
        if (c.stored)
            metadata.aiOriginAssessment = *c.stored;
        if (c.softwarePresent)
            metadata.software = QString(QLatin1String(""));
        if (c.creditPresent)
            metadata.credit = QStringLiteral("Studio");
        EXPECT_EQ(Rows::showsAIOriginDetails(metadata), c.shows) << c.name;
        const Rows::Rows rows = Rows::sourceAndProvenanceRows(itemWith(metadata), {});
        // Source and Catalog Items come first whether or not the group is open, so more than two
        // rows means that it is. This holds here because no provenance import is set, which would
        // add rows of its own.
        EXPECT_EQ(rows.size() > 2, c.shows) << c.name;
        if (c.shows) {
            // The correction controls lead the group, directly after the two fixed rows.
            EXPECT_EQ(rows[2].kind, Row::Kind::correctionControls) << c.name;
            EXPECT_EQ(rowTitled(rows, QStringLiteral("Origin")).value, c.origin) << c.name;
        }
    }
}

TEST(MetadataProvenanceRows, SourceCountAndTheGroupsRows)
{
    BrowserItem item;
    item.source = BrowserItemSource::iViewCatalog(QStringLiteral("Archive 2009"));
    // The count is shown as plain digits, "1234", with no thousands separator.
    Rows::Rows rows = Rows::sourceAndProvenanceRows(item, {.itemCount = 1234});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value, QStringLiteral("iView: Archive 2009"));
    EXPECT_EQ(rows[1].value, QStringLiteral("1234"));
    EXPECT_EQ(Rows::sourceText(BrowserItemSource::folderImport()), QStringLiteral("Imported file"));

    BrowserItemMetadata metadata;
    metadata.aiPrompt = QStringLiteral("a heron at dawn");
    // The first four arguments are absent, unlike in assessmentOf, so that the rows fed by them
    // can be seen showing "-".
    metadata.aiOriginAssessment = makeAIOriginAssessment(std::nullopt, std::nullopt, std::nullopt,
                                                         std::nullopt, Kind::unknown, std::nullopt, {});
    item.metadata = metadata;
    rows = Rows::sourceAndProvenanceRows(item, {});
    // The open group keeps its full set of rows even though the prompt is the one descriptive
    // field with a value. Absent fields keep their place with "-", so a new or moved row has to be
    // entered here too.
    EXPECT_EQ(titles(rows), (QStringList{"Source", "Catalog Items", "<controls>", "Origin", "Evidence",
                                         "Version", "Detector", "Validation", "Fingerprint", "Generator",
                                         "Digital Source", "Prompt", "Generation ID", "Credit",
                                         "Metadata Source", "Software", "Comment", "Maker Note"}));
    EXPECT_TRUE(rowTitled(rows, QStringLiteral("Prompt")).copyable);
    // Absent values give "-" and no copy button.
    EXPECT_EQ(rowTitled(rows, QStringLiteral("Generation ID")).value, QStringLiteral("-"));
    EXPECT_FALSE(rowTitled(rows, QStringLiteral("Generation ID")).copyable);
    EXPECT_FALSE(rowTitled(rows, QStringLiteral("Fingerprint")).copyable);
    EXPECT_EQ(rowTitled(rows, QStringLiteral("Validation")).value, QStringLiteral("-"));
    EXPECT_EQ(rowTitled(rows, QStringLiteral("Version")).value, QStringLiteral("-"));
    EXPECT_EQ(rowTitled(rows, QStringLiteral("Origin")).value, QStringLiteral("Unknown"));
}

TEST(MetadataProvenanceRows, DigitalSourceMeaningInAnyCase)
{
    // A full vocabulary address and the bare term give the same text, and the term in brackets has
    // its standard spelling whatever the case of the input. Ignoring case,
    // "compositeWithTrainedAlgorithmicMedia" ends in "trainedAlgorithmicMedia", so a loose match
    // on the shorter term would label an edited picture as a created one. A term without a
    // meaning, such as digitalCapture, is passed through unchanged.
    const std::vector<std::pair<std::optional<QString>, QString>> cases{
        {std::nullopt, QStringLiteral("-")},
        {QStringLiteral(
             "http://cv.iptc.org/newscodes/digitalsourcetype/compositeWithTrainedAlgorithmicMedia"),
         QStringLiteral("Edited using Generative AI (compositeWithTrainedAlgorithmicMedia)")},
        {QStringLiteral("COMPOSITEWITHTRAINEDALGORITHMICMEDIA"),
         QStringLiteral("Edited using Generative AI (compositeWithTrainedAlgorithmicMedia)")},
        {QStringLiteral("trainedAlgorithmicMedia"),
         QStringLiteral("Created using Generative AI (trainedAlgorithmicMedia)")},
        {QStringLiteral("CompositeSynthetic"),
         QStringLiteral("Composite including Generative AI elements (compositeSynthetic)")},
        {QStringLiteral("digitalCapture"), QStringLiteral("digitalCapture")},
        {QString(QLatin1String("")), QString(QLatin1String(""))},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(Rows::digitalSourceMeaning(value), text)
            << value.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(MetadataProvenanceRows, ImportGroupConflictsObservationsAndNotes)
{
    // Two observations of digitalSourceType disagree, which produces one conflict row. Workflow
    // and generator are each observed once and so produce none.
    AIProvenanceImport import;
    import.version = 1;
    import.observations = {
        {Field::digitalSourceType, "trainedAlgorithmicMedia", "XMP/Iptc4xmpExt:DigitalSourceType",
         Basis::embedded, Scope::currentImage},
        {Field::digitalSourceType, "digitalCapture", "PNG/tEXt/DigitalSourceType", Basis::embedded,
         Scope::currentImage},
        {Field::workflow, "{}", "PNG/tEXt/workflow", Basis::embedded, Scope::currentImage},
        {Field::generator, "sd", "file name", Basis::filenameHint, Scope::unresolved},
    };
    import.diagnostics = {"Observation limit reached", "Skipped oversized metadata: PNG/zTXt"};
    import.verificationState = "tampered";
    BrowserItemMetadata metadata;
    metadata.provenanceImport = import;
    // The stored assessment keeps the AI group closed, so the import group follows the count.
    metadata.aiOriginAssessment = assessmentOf(Kind::nonAI, std::nullopt, {});
    const Rows::Rows rows = Rows::sourceAndProvenanceRows(itemWith(metadata), {});
    // The conflict row comes before the observations, which keep their input order, and the two
    // diagnostics follow as separate notes. An observation's title joins its field and its basis,
    // so the two digitalSourceType rows have the same title and the checks below go by index.
    EXPECT_EQ(
        titles(rows),
        (QStringList{"Source", "Catalog Items", "Meaning", "Cryptographic validation", "Signer trust",
                     "Conflicting digitalSourceType", "digitalSourceType \u00B7 Observed embedded field",
                     "digitalSourceType \u00B7 Observed embedded field",
                     "workflow \u00B7 Observed embedded field", "generator \u00B7 Filename hint only",
                     "Import note", "Import note"}));
    // The verification state is shown as stored. Signer trust was never set and reads "Unknown".
    EXPECT_EQ(rows[3].value, QStringLiteral("tampered"));
    EXPECT_EQ(rows[4].value, QStringLiteral("Unknown"));
    const Row &conflict = rows[5];
    // One line for each disagreeing observation, as place and then value, in the order of the
    // import.
    EXPECT_EQ(conflict.value, QStringLiteral("XMP/Iptc4xmpExt:DigitalSourceType: trainedAlgorithmicMedia\n"
                                             "PNG/tEXt/DigitalSourceType: digitalCapture"));
    EXPECT_EQ(conflict.tone, Rows::Tone::conflict);
    // The conflict row is a summary and has no copy button, while the observation at index 9 has
    // one. The import note at index 11 has none either.
    EXPECT_FALSE(conflict.copyable);
    // The scope and the place stand on the first line and the observed value on the second.
    EXPECT_EQ(rows[9].value, QStringLiteral("Image scope unresolved \u00B7 file name\nsd"));
    EXPECT_TRUE(rows[9].copyable);
    EXPECT_EQ(rows[11].value, QStringLiteral("Skipped oversized metadata: PNG/zTXt"));
    EXPECT_FALSE(rows[11].copyable);
}

// An import with a diagnostic but no observations still gets its group. An Origin row saying that
// there is no usable evidence stands where the observations would be. It belongs to the import
// group: no controls row precedes it, because the AI group is closed without a stored assessment.
TEST(MetadataProvenanceRows, EmptyImportInThePartsOrder)
{
    BrowserItemMetadata metadata;
    AIProvenanceImport import;
    import.diagnostics = {"Metadata payload count limit reached"};
    metadata.provenanceImport = import;
    const Rows::Rows rows = Rows::sourceAndProvenanceRows(itemWith(metadata), {});
    EXPECT_EQ(titles(rows), (QStringList{"Source", "Catalog Items", "Meaning", "Cryptographic validation",
                                         "Signer trust", "Origin", "Import note"}));
    // With no verification state set the row says "Not checked", not "Unknown" as signer trust
    // does.
    EXPECT_EQ(rows[3].value, QStringLiteral("Not checked"));
    EXPECT_EQ(rows[5].value, QStringLiteral("Unknown \u2014 no usable provenance evidence"));
}

TEST(MetadataFileRows, EmbeddedMetadataStatusByFirstMatch)
{
    struct Case {
        const char *name;
        bool loading;
        bool missing;
        bool offline;
        bool hasURL;
        bool loadError;
        bool hasMetadata;
        std::optional<QString> text;
        // The default lets the cases leave the tone out; just the two missing-original cases ask
        // for a warning.
        Rows::Tone tone = Rows::Tone::standard;
    };
    // Several cases set more than one condition to pin the order. Loading wins although the
    // original is also missing and offline, and a missing path wins over a load error. In the last
    // case metadata is present, so the old load error is ignored and there is no row at all.
    // Missing and offline originals have one text with cached metadata and another without.
    const std::vector<Case> cases{
        {"loading wins", true, true, true, false, true, false, QStringLiteral("Loading from original...")},
        {"missing, nothing cached", false, true, false, true, false, false,
         QStringLiteral("Original missing from disk; metadata unavailable."), Rows::Tone::warning},
        {"missing, cached", false, true, false, true, false, true,
         QStringLiteral("Original missing from disk; showing cached metadata."), Rows::Tone::warning},
        {"offline, nothing", false, false, true, true, false, false,
         QStringLiteral("Original offline; metadata unavailable.")},
        {"no path", false, false, false, false, true, false, QStringLiteral("No original path available.")},
        {"load error", false, false, false, true, true, false, QStringLiteral("Unreadable JPEG")},
        {"offline, cached", false, false, true, true, false, true,
         QStringLiteral("Original offline; showing cached metadata.")},
        {"nothing readable", false, false, false, true, false, false,
         QStringLiteral("No readable metadata found.")},
        {"loaded, old error ignored", false, false, false, true, true, true, std::nullopt},
    };
    for (const Case &c : cases) {
        BrowserItem item;
        item.originalStatus =
            c.offline ? BrowserItemOriginalStatus::offline : BrowserItemOriginalStatus::available;
        if (c.hasURL)
            item.fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/a.jpg"));
        if (c.loadError)
            item.metadataLoadError = QStringLiteral("Unreadable JPEG");
        // An empty metadata value is enough to count as cached; no field has to be filled.
        if (c.hasMetadata)
            item.metadata = BrowserItemMetadata{};
        // The values are positional: item count, missing, loading. Missing comes before loading
        // here, the other way round from Case, and as both are bools a swap would still compile.
        const auto row = Rows::embeddedMetadataStatusRow(item, {0, c.missing, c.loading});
        // Has to be an ASSERT, since the checks below dereference both the row and the expected
        // text. The case that expects no row leaves the loop body right after it.
        ASSERT_EQ(row.has_value(), c.text.has_value()) << c.name;
        if (!row)
            continue;
        EXPECT_EQ(row->value, *c.text) << c.name;
        EXPECT_EQ(row->tone, c.tone) << c.name;
        // The loading text is the one status that isn't given four lines.
        EXPECT_EQ(row->fourLines, !c.loading) << c.name;
    }
}

TEST(MetadataFileRows, RowsPathFallbackAndDimensions)
{
    BrowserItem item;
    item.subtitle = QStringLiteral("Volume/Trips/b.tif");
    item.rotationDegrees = 270;
    item.isFlippedHorizontally = true;
    item.isFlippedVertically = true;
    item.originalStatus = BrowserItemOriginalStatus::available;
    // The item has no file URL, so its subtitle serves as the path. The second value marks the
    // original as missing, which wins over the stored status "available" and also adds the
    // EXIF/IPTC status row at the end.
    Rows::Rows rows = Rows::fileRows(item, {0, true, false});
    EXPECT_EQ(titles(rows), (QStringList{"Path", "Original", "Preview", "Rotation", "Flip", "Volume",
                                         "Sidecar Sync", "Sidecar", "Export Transformation", "EXIF/IPTC"}));
    EXPECT_EQ(rows[0].value, item.subtitle);
    EXPECT_TRUE(rows[0].copyable);
    EXPECT_EQ(rows[1].value, QStringLiteral("Original missing"));
    EXPECT_EQ(rows[1].tone, Rows::Tone::warning);
    EXPECT_EQ(rows[3].value, QStringLiteral("270 degrees clockwise"));
    EXPECT_EQ(rows[4].value, QStringLiteral("Horizontal and vertical"));
    EXPECT_EQ(rows[8].value, QStringLiteral("-"));
    EXPECT_FALSE(rows[7].copyable);

    // With neither a URL nor a subtitle left, the path becomes "-" and loses its copy button.
    item.subtitle.clear();
    rows = Rows::fileRows(item, {});
    EXPECT_EQ(rows[0].value, QStringLiteral("-"));
    EXPECT_FALSE(rows[0].copyable);

    BrowserItemMetadata metadata;
    // Differs from the file URL set below, so the expected path shows that the URL is preferred to
    // the metadata's source path.
    metadata.sourcePath = QStringLiteral("/import/c.jpg");
    // The height is left out at first: one side alone gives "-" for the dimensions, not half a
    // size.
    metadata.pixelWidth = 6000;
    metadata.colorSpace = QStringLiteral("sRGB");
    item.metadata = metadata;
    item.fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/c.jpg"));
    rows = Rows::fileRows(item, {});
    // With metadata present, Size, Dimensions and Color appear between Preview and Rotation. The
    // status row is gone, because the original isn't missing and metadata is loaded.
    EXPECT_EQ(titles(rows),
              (QStringList{"Path", "Original", "Preview", "Size", "Dimensions", "Color", "Rotation", "Flip",
                           "Volume", "Sidecar Sync", "Sidecar", "Export Transformation"}));
    EXPECT_EQ(rows[0].value, QStringLiteral("/photos/c.jpg"));
    EXPECT_EQ(rowTitled(rows, QStringLiteral("Size")).value, QStringLiteral("-"));
    EXPECT_EQ(rowTitled(rows, QStringLiteral("Dimensions")).value, QStringLiteral("-"));
    metadata.pixelHeight = 4000;
    // Sizes use decimal units: 2,500,000 / 1,000,000 = 2.5 MB, where units of 1024 would give
    // about 2.4.
    metadata.fileSizeBytes = 2'500'000;
    item.metadata = metadata;
    rows = Rows::fileRows(item, {});
    EXPECT_EQ(rowTitled(rows, QStringLiteral("Dimensions")).value, QStringLiteral("6000 x 4000"));
    EXPECT_EQ(rowTitled(rows, QStringLiteral("Size")).value, QStringLiteral("2.5 MB"));
}

// Seconds since 1970 for a UTC date and time, as the double that the item's date fields take.
double at(int year, int month, int day, int hour, int minute, int second)
{
    return double(
        QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc()).toSecsSinceEpoch());
}

TEST(MetadataDateRows, FallbacksRunInOppositeDirections)
{
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const QTimeZone utc = QTimeZone::utc();
    BrowserItem item;
    item.filesystemCreatedAt = at(2020, 1, 2, 3, 4, 5);
    item.filesystemModifiedAt = at(2021, 6, 7, 8, 9, 10);
    // Without metadata the two file system dates fill the middle rows, while Captured and Metadata
    // Modified have nothing to fall back on. The seconds are dropped: 03:04:05 is shown as 03:04.
    Rows::Rows rows = Rows::dateRows(item, locale, utc);
    EXPECT_EQ(titles(rows), (QStringList{"Captured", "Created", "File Modified", "Metadata Modified"}));
    EXPECT_EQ(rows[0].value, QStringLiteral("-"));
    EXPECT_EQ(rows[1].value, QStringLiteral("2020-01-02 03:04"));
    EXPECT_EQ(rows[2].value, QStringLiteral("2021-06-07 08:09"));
    EXPECT_EQ(rows[3].value, QStringLiteral("-"));

    BrowserItemMetadata metadata;
    metadata.createdAt = at(2019, 5, 5, 5, 5, 5);
    metadata.modifiedAt = at(2018, 4, 4, 4, 4, 4);
    // The load time is what the fifth row, Read, shows; the item without metadata above has four
    // rows.
    metadata.loadedAt = at(2024, 1, 1, 0, 0, 0);
    item.metadata = metadata;
    rows = Rows::dateRows(item, locale, utc);
    // The file's creation date beats the catalog's; the catalog's modification date beats the file's.
    EXPECT_EQ(rows[1].value, QStringLiteral("2019-05-05 05:05"));
    EXPECT_EQ(rows[2].value, QStringLiteral("2021-06-07 08:09"));
    EXPECT_EQ(rows[4].title, QStringLiteral("Read"));
    // Removing the preferred date uncovers the other one: File Modified moves from the file
    // system's 2021 to the metadata's 2018, and below Created moves from the metadata's 2019 back
    // to the file system's 2020.
    item.filesystemModifiedAt.reset();
    EXPECT_EQ(Rows::dateRows(item, locale, utc)[2].value, QStringLiteral("2018-04-04 04:04"));
    metadata.createdAt.reset();
    item.metadata = metadata;
    EXPECT_EQ(Rows::dateRows(item, locale, utc)[1].value, QStringLiteral("2020-01-02 03:04"));
}

TEST(MetadataDateRows, SecondsAreCutInTheUsersZone)
{
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone tokyo("Asia/Tokyo");
    // The named zones come from the system's time zone data. Where that is absent the test stops
    // here, before it compares times in an invalid zone.
    ASSERT_TRUE(berlin.isValid() && tokyo.isValid());
    // The time is 21:07:59.9 UTC, so rounding up would show minute 08. Berlin is one hour ahead in
    // early March, giving 22:07, and Tokyo is nine ahead, giving 06:07 on the next day. Both
    // locales expect the same year-first layout.
    const double capture = at(2024, 3, 5, 21, 7, 59) + 0.9;
    EXPECT_EQ(Rows::formattedDate(capture, QLocale(QLocale::German, QLocale::Germany), berlin),
              QStringLiteral("2024-03-05 22:07"));
    EXPECT_EQ(Rows::formattedDate(capture, QLocale(QLocale::Japanese, QLocale::Japan), tokyo),
              QStringLiteral("2024-03-06 06:07"));
    EXPECT_EQ(Rows::formattedDate(std::nullopt), QStringLiteral("-"));
    // Before 1970 the seconds are still cut towards the past.
    EXPECT_EQ(Rows::formattedDate(-0.5, QLocale::c(), QTimeZone::utc()), QStringLiteral("1969-12-31 23:59"));
}

TEST(MetadataNumberRows, DecimalTextRoundsTheDecimalValueHalfToEven)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        double value;
        // A reference, so both locales are declared before the table and outlive it.
        const QLocale &locale;
        const char *text;
    };
    // At most four decimals are kept and trailing zeros go, so 35.0 becomes "35". In
    // ten-thousandths, 1.00005 is 10000.5 and goes to the even 10000, shown as "1"; 1.00015 is
    // 10001.5 and goes to 10002; 0.00125 is 12.5 and goes to 12. The locale changes the decimal
    // sign, but 12345.5 gets no thousands separator in either one.
    const std::vector<Case> cases{
        {2.8, english, "2.8"},
        {8, english, "8"},
        {2.83333, english, "2.8333"},
        {35.0, english, "35"},
        {23.5, english, "23.5"},
        {48.8583701, english, "48.8584"},
        {51.500729, english, "51.5007"},
        {-0.124625, english, "-0.1246"},
        {-33.8568, english, "-33.8568"},
        // Ties of the written value go to the even digit, whichever side the binary value lies on.
        {1.00005, english, "1"},
        {1.00015, english, "1.0002"},
        {0.00125, english, "0.0012"},
        {12345.5, english, "12345.5"},
        {51.500729, german, "51,5007"},
        {-0.124625, german, "-0,1246"},
        {12345.5, german, "12345,5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Rows::decimalText(c.value, c.locale), QString::fromUtf8(c.text)) << c.value;
}

TEST(MetadataNumberRows, CameraDescriptionAndGPSRows)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    BrowserItemMetadata metadata;
    metadata.aperture = 1.4;
    // A whole number ending in zeros: dropping trailing zeros must stop at the decimal point, or
    // "100 mm" would become "1 mm".
    metadata.focalLengthMillimeters = 100;
    metadata.shutterSpeed = QStringLiteral("1/250 sec");
    Rows::Rows rows = Rows::cameraRows(metadata, english);
    EXPECT_EQ(titles(rows), (QStringList{"Make", "Model", "Lens", "Exposure", "Aperture", "ISO", "Focal"}));
    // The shutter speed is already text and is shown as stored, unit included.
    EXPECT_EQ(rows[3].value, QStringLiteral("1/250 sec"));
    EXPECT_EQ(rows[4].value, QStringLiteral("f/1.4"));
    EXPECT_EQ(rows[5].value, QStringLiteral("-"));
    EXPECT_EQ(rows[6].value, QStringLiteral("100 mm"));
    // ISO is written without a thousands separator, even in a locale that normally groups digits.
    metadata.iso = 12800;
    EXPECT_EQ(Rows::cameraRows(metadata, english)[5].value, QStringLiteral("12800"));

    metadata.copyright = QStringLiteral("(c) R. Vale");
    rows = Rows::descriptionRows(metadata);
    // Guards the fixed indexes used below; the list has nine rows however few of the fields are
    // set.
    ASSERT_EQ(rows.size(), 9u);
    for (const Row &row : rows)
        EXPECT_EQ(row.value,
                  row.title == QStringLiteral("Copyright") ? *metadata.copyright : QStringLiteral("-"));
    EXPECT_TRUE(rows[2].fourLines);  // Caption
    EXPECT_FALSE(rows[3].fourLines); // Creator

    // Latitude comes first. Rounded to four decimals the longitude is 151.2150, and dropping the
    // last zero leaves "151,215" with the German comma.
    rows = Rows::gpsRows(-33.85678, 151.21499, QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(rows[0].value, QStringLiteral("-33,8568"));
    EXPECT_EQ(rows[1].value, QStringLiteral("151,215"));
}

} // namespace
} // namespace pondlark
