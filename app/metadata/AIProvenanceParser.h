// Reads what image generators leave in a media file's texts (generation parameters, node graphs,
// keyed values, generation identifiers, digital-source markers, credential mentions) into
// provenance observations, within fixed limits that it reports as diagnostics.
#pragma once

#include "metadata/XMPNamespacePrefixes.h"
#include "records/AIProvenanceImport.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pondlark::AIProvenanceParser {

struct Payload {
    QString source; // where the text was found, components joined by "/"
    QString text;
    friend bool operator==(const Payload &, const Payload &) = default;
};

inline constexpr qsizetype maximumPayloads = 256;
inline constexpr qsizetype maximumPayloadBytes = 1'048'576;
inline constexpr qsizetype payloadByteBudget = 4'194'304;
inline constexpr std::size_t maximumObservations = 256;
inline constexpr qsizetype maximumValueCharacters = 16'384;
inline constexpr qsizetype maximumSourceCharacters = 512;
inline constexpr int maximumJSONDepth = 16;
inline constexpr int maximumJSONVisits = 4'096;
inline constexpr qsizetype maximumJSONMembers = 256;

// Never fails: every limit that bites and every malformed payload becomes a diagnostic.
AIProvenanceImport parseObservations(const std::vector<Payload> &payloads,
                                     const std::optional<QString> &filename);

// The steps of a parse, open for the readers that record observations by the same rule. The
// diagnostics gathered here are de-duplicated and sorted by parseObservations at the end.
// iptcExtension: the prefixes other than the literal one that the payloads bind to the IPTC
// extension namespace.
void parsePayload(const QString &source, const QString &text, AIProvenanceImport &import,
                  const XMPNamespacePrefixes &iptcExtension = {});
std::optional<AIProvenanceImport::Field> fieldForKey(const QString &lowercasedKey);
void appendObservation(AIProvenanceImport::Field field, const QString &value, const QString &source,
                       AIProvenanceImport::Basis basis, AIProvenanceImport::Scope scope,
                       AIProvenanceImport &import);
void readJSON(const QString &source, const QString &text, const QString &key, AIProvenanceImport &import);

// Reading JSON values the same way in every provenance reader: the decimal text of a number
// (true and false as 1 and 0), and an object's first keys in code-point order (QJsonObject's own
// order compares UTF-16 units, which differs above the Basic Multilingual Plane).
bool isNumber(const QJsonValue &value);
QString numberText(const QJsonValue &value);
QStringList firstKeysInCodePointOrder(const QJsonObject &object);

// The walk of a parsed JSON value that records keyed values found in it, within the depth, visit
// and member limits; its readers differ in their keys, the basis of what they find and how they
// name the limit.
struct JSONWalk {
    std::function<std::optional<AIProvenanceImport::Field>(const QString &key)> fieldForKey;
    AIProvenanceImport::Basis basis = AIProvenanceImport::Basis::embedded;
    std::string limitDiagnostic;
    // Text-encoder nodes of a node graph give their prompt.
    bool readsTextEncoders = false;
};
void walkJSON(const QJsonValue &value, const QString &path, int depth, int &visits, const JSONWalk &walk,
              AIProvenanceImport &import);

// Distinct diagnostics in ascending code-point order.
void finishDiagnostics(AIProvenanceImport &import);

} // namespace pondlark::AIProvenanceParser
