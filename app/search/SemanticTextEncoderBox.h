// A window's text encoder, loaded on first use by whichever search task needs it first and shared
// by all of them; a failed load is remembered and not retried.
#pragma once

#include "search/SemanticTextEncoder.h"

#include <memory>
#include <mutex>

namespace pondlark {

class SemanticTextEncoderBox {
public:
    explicit SemanticTextEncoderBox(std::shared_ptr<const SemanticTextEncoderSource> source)
        : source_(std::move(source))
    {
    }

    const SemanticTextEncoderSource &source() const { return *source_; }

    // Any thread. The encoder is used outside the lock.
    std::shared_ptr<SemanticTextEncoder> loadedEncoder()
    {
        std::lock_guard guard(lock_);
        if (!loaded_) {
            loaded_ = true;
            encoder_ = source_->load();
        }
        return encoder_;
    }

private:
    std::shared_ptr<const SemanticTextEncoderSource> source_;
    std::mutex lock_;
    bool loaded_ = false;
    std::shared_ptr<SemanticTextEncoder> encoder_;
};

} // namespace pondlark
