// The installed text encoder: none until the program carries a text model.
#include "search/SemanticTextEncoder.h"

namespace pondlark {

namespace {

class NoInstalledModel final : public SemanticTextEncoderSource {
public:
    bool isBundled() const override { return false; }
    std::shared_ptr<SemanticTextEncoder> load() const override { return nullptr; }
};

} // namespace

std::shared_ptr<const SemanticTextEncoderSource> SemanticTextEncoderSource::installed()
{
    static const auto source = std::make_shared<const NoInstalledModel>();
    return source;
}

} // namespace pondlark
