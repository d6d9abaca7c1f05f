// The text side of the image-text model behind a search by meaning, and where a window finds it.
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace pondlark {

class SemanticTextEncoder {
public:
    virtual ~SemanticTextEncoder() = default;
    // The L2-normalised embedding of the text; none when it cannot be encoded.
    virtual std::optional<std::vector<float>> encode(const QString &text) = 0;
};

class SemanticTextEncoderSource {
public:
    virtual ~SemanticTextEncoderSource() = default;
    // Whether the model and its tokenizer are installed with the program.
    virtual bool isBundled() const = 0;
    // None when either is missing or does not load.
    virtual std::shared_ptr<SemanticTextEncoder> load() const = 0;

    // The program's own source: the text model and tokenizer of resources/models. Without them
    // it reports none and the searches by meaning say so.
    static std::shared_ptr<const SemanticTextEncoderSource> installed();
};

} // namespace pondlark
