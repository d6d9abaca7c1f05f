// The rows of the metadata panel's read-only sections as values: titles, value texts, line
// limits, copy offers and tones, so the widgets only lay them out and every text is tested here.
// Dates follow the given locale and zone; numbers go through ICU, which rounds the shortest
// decimal form of a value rather than its binary one.
#pragma once

#include "items/BrowserItem.h"
#include "records/AIOriginAssessment.h"
#include "records/AIProvenanceImport.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark {

struct BrowserItemMetadata;

namespace MetadataSectionRows {

enum class Tone { standard, warning, conflict };

struct Row {
    // Where the manual correction's buttons go among the rows; its texts are empty.
    enum class Kind { field, correctionControls };
    Kind kind = Kind::field;
    QString title;
    QString value;
    bool fourLines = false;
    bool copyable = false;
    Tone tone = Tone::standard;
    friend bool operator==(const Row &, const Row &) = default;
};
using Rows = std::vector<Row>;

// What the window knows of the shown item beyond the item itself.
struct ItemState {
    std::int64_t itemCount = 0;
    bool isOriginalMissing = false;
    bool isLoadingMetadata = false;
    // The original was read and gave no picture.
    bool cannotBeShown = false;
};

// Source and provenance.
QString sourceText(const BrowserItemSource &source);
// Judged by effectiveAIOriginAssessment: stored, else the import's, else the heuristic one.
bool showsAIOriginDetails(const BrowserItemMetadata &metadata);
// The same with the metadata's effective assessment already made.
bool showsAIOriginDetails(const BrowserItemMetadata &metadata, const AIOriginAssessment &assessment);
QString originText(const AIOriginAssessment &assessment);
QString digitalSourceMeaning(const std::optional<QString> &value);
QString basisText(AIProvenanceImport::Basis basis);
Row provenanceConflictRow(AIProvenanceImport::Field field,
                          const std::vector<AIProvenanceImport::Observation> &observations);
Row provenanceObservationRow(const AIProvenanceImport::Observation &observation);
Row importNoteRow(const std::string &text);
Rows sourceAndProvenanceRows(const BrowserItem &item, const ItemState &state);

// File and original; the dimensions are BrowserItem::dimensionsText.
std::optional<Row> embeddedMetadataStatusRow(const BrowserItem &item, const ItemState &state);
Rows fileRows(const BrowserItem &item, const ItemState &state);

// Dates: "yyyy-MM-dd HH:mm" in the zone, seconds cut off; "-" for none.
QString formattedDate(std::optional<double> secondsSince1970, const QLocale &locale = QLocale(),
                      const QTimeZone &zone = QTimeZone::systemTimeZone());
Rows dateRows(const BrowserItem &item, const QLocale &locale = QLocale(),
              const QTimeZone &zone = QTimeZone::systemTimeZone());

// Camera, description and GPS.
// 0 to 4 fraction digits, half-even, no grouping, the locale's decimal separator.
QString decimalText(double value, const QLocale &locale = QLocale());
Rows cameraRows(const BrowserItemMetadata &metadata, const QLocale &locale = QLocale());
Rows descriptionRows(const BrowserItemMetadata &metadata);
Rows gpsRows(double latitude, double longitude, const QLocale &locale = QLocale());

} // namespace MetadataSectionRows

} // namespace pondlark
