// What the document controller's background builds report while they run, as the status bar and
// the toolbar read it: the preview build's line and fraction, and the two lines of the semantic
// index. Absent values: that build is not running.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace pondlark {

struct DocumentBuildProgress {
    std::optional<QString> previewBuildProgressText;
    std::optional<double> previewBuildProgressFraction;
    std::optional<QString> semanticEmbeddingProgressText;
    std::optional<QString> semanticIndexProgressText;

    // The first line present, preview build first.
    std::optional<QString> firstText() const
    {
        if (previewBuildProgressText)
            return previewBuildProgressText;
        if (semanticEmbeddingProgressText)
            return semanticEmbeddingProgressText;
        return semanticIndexProgressText;
    }

    friend bool operator==(const DocumentBuildProgress &, const DocumentBuildProgress &) = default;
};

// Read on every evaluation of a region; a window whose builds report nothing hands an empty one.
using DocumentBuildProgressSource = std::function<DocumentBuildProgress()>;

} // namespace pondlark
