// The installed text encoder: the bundle's text model and tokenizer, when both are installed.
#include "search/SemanticTextEncoder.h"

#include "search/SigLIP2Encoders.h"

namespace pondlark {

namespace {

class BundledModel final : public SemanticTextEncoderSource {
public:
    bool isBundled() const override { return SigLIP2TextEncoder::isBundled(); }
    std::shared_ptr<SemanticTextEncoder> load() const override { return SigLIP2TextEncoder::loadFromBundle(); }
};

} // namespace

std::shared_ptr<const SemanticTextEncoderSource> SemanticTextEncoderSource::installed()
{
    static const auto source = std::make_shared<const BundledModel>();
    return source;
}

} // namespace pondlark
