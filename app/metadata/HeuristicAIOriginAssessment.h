// The AI-origin verdict of an item whose metadata holds neither a stored verdict nor imported
// provenance, from fixed hint words in its metadata texts and its path alone.
#pragma once

#include "items/BrowserItemMetadata.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace pondlark {

inline constexpr const char *heuristicDetectorVersion = "pondlark-heuristic-v1";

bool containsAnyLowercased(const std::optional<QString> &text, std::initializer_list<const char *> words);

std::vector<std::string> signedAIEvidence(const BrowserItemMetadata &metadata);
std::vector<std::string> metadataAIEvidence(const BrowserItemMetadata &metadata);
std::vector<std::string> filenameAIEvidence(const BrowserItemMetadata &metadata);
std::vector<std::string> generatorAIEvidence(const BrowserItemMetadata &metadata);
bool hasAIGeneratorHint(const BrowserItemMetadata &metadata);

std::optional<QString> filenameIdentifier(const QString &name);
std::optional<QString> promptLikeFilename(const QString &stem);
std::optional<QString> generatorNamedInPath(const QString &path);

std::optional<std::string> heuristicSourceFingerprint(const BrowserItemMetadata &metadata,
                                                      const AIOriginAssessment::Evidence &evidence);
AIOriginAssessment heuristicAIOriginAssessment(const BrowserItemMetadata &metadata);
// The assessment an item is judged by: its stored one, else the one its provenance import gives,
// else the heuristic one.
AIOriginAssessment effectiveAIOriginAssessment(const BrowserItemMetadata &metadata);
// Whether that assessment counts the item as AI media.
bool countsAsAIMedia(const BrowserItemMetadata &metadata);

} // namespace pondlark
