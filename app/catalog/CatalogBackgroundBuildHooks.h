// What closing, stopping and reloading ask of the window's background builds (previews, the
// semantic indexes, provenance checks). The builds fill these in; an empty hook is a build that
// never runs.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace pondlark {

struct CatalogBackgroundBuildState {
    bool previewBuildRunning = false;
    // Stopped builds whose task has not ended yet.
    bool previewBuildDraining = false;
    std::optional<QString> previewBuildProgressText;
    bool semanticEmbeddingBuildRunning = false;
    std::optional<QString> semanticEmbeddingProgressText;
    bool semanticIndexBuildRunning = false;
    std::optional<QString> semanticIndexProgressText;
    bool c2paVerificationRunning = false;
};

struct CatalogBackgroundBuildHooks {
    std::function<CatalogBackgroundBuildState()> state;
    // The running build's identity drains and its progress is cleared.
    std::function<void()> stopPreviewBuild;
    // Stop Processing: the task is cancelled and stays set until the build ends.
    std::function<void()> cancelPreviewBuild;
    std::function<void()> stopSemanticBuilds;
    std::function<void()> cancelC2PAVerification;
};

} // namespace pondlark
