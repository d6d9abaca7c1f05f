// The text model's tokenizer: byte-pair merges over user-perceived characters, from the
// vocabulary and merge table of resources/models/siglip2_tokenizer.bin. Immutable once read, so
// any thread may use it without a lock.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace pondlark {

class SigLIP2TextTokenizer {
public:
    // The text model's sequence length.
    static constexpr std::size_t sequenceLength = 64;
    static constexpr const char *resourceName = "models/siglip2_tokenizer";

    class TokenizerError : public std::runtime_error {
    public:
        enum class Kind { malformedBlob, resourceMissing };
        TokenizerError(Kind kind, const std::string &message);
        Kind kind() const { return kind_; }
        // The reason alone, without the file name ("bad magic").
        const std::string &message() const { return message_; }

    private:
        Kind kind_;
        std::string message_;
    };

    struct ModelInput {
        std::vector<std::int64_t> inputIDs;
        std::vector<std::int64_t> attentionMask;
    };

    static std::optional<QUrl> tokenizerURL();
    static bool isBundled() { return tokenizerURL().has_value(); }
    // None when the file is absent, unreadable or malformed; the reason goes to `reason` when
    // given, so the loader can name it.
    static std::shared_ptr<const SigLIP2TextTokenizer> loadFromBundle(std::string *reason = nullptr);
    // Throws TokenizerError (malformedBlob).
    static SigLIP2TextTokenizer parse(QByteArrayView data);

    // The ids without end token or padding.
    std::vector<std::int64_t> encode(const QString &text) const;
    // Exactly 64 ids (content, end token, padding) and 64 ones.
    ModelInput encodeForModel(const QString &text) const;

    std::int64_t eosID() const { return eosID_; }
    std::int64_t padID() const { return padID_; }
    std::int64_t unkID() const { return unkID_; }

private:
    SigLIP2TextTokenizer() = default;

    std::int64_t eosID_ = 0;
    std::int64_t padID_ = 0;
    std::int64_t unkID_ = 0;
    bool ignoreMerges_ = false;
    bool byteFallback_ = false;
    std::unordered_map<std::string, std::int64_t> idByToken_;
    std::array<std::int64_t, 256> idByByte_{};
    std::unordered_map<std::uint64_t, std::int64_t> rankByPair_;
    std::unordered_map<std::uint64_t, std::int64_t> mergedIDByPair_;
};

} // namespace pondlark
