// The tokenizer file sits in the model bundle and the search text is typed by anyone: a file of
// any bytes is refused with a TokenizerError or encodes every text, and a text of any bytes
// encodes to ids of the vocabulary, exactly sequenceLength of them for the model.
#include "search/SigLIP2TextTokenizer.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void u32(QByteArray &bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes += char((value >> shift) & 0xFF);
}

// A small vocabulary with byte tokens and merges, eos 100, pad 101, unk 102; flags 2 falls back
// to bytes for unknown characters.
QByteArray smallTokenizerFile(std::uint32_t flags)
{
    QByteArray bytes("STOK");
    u32(bytes, 1);
    u32(bytes, flags);
    u32(bytes, 100);
    u32(bytes, 101);
    u32(bytes, 102);
    const std::vector<QByteArray> vocabulary = {"a", "b", "ab", QString(QChar(u'\u2581')).toUtf8(), "<0xC3>",
                                                "<0xA9>", "c", "bc", "abc"};
    u32(bytes, std::uint32_t(vocabulary.size()));
    for (const QByteArray &token : vocabulary) {
        bytes += char(token.size() & 0xFF);
        bytes += char(token.size() >> 8);
        bytes += token;
    }
    u32(bytes, 3);
    for (const std::uint32_t merge : {0u, 1u, 2u, 1u, 6u, 7u, 0u, 7u, 8u}) // ab, bc, abc
        u32(bytes, merge);
    return bytes;
}

void checkEncoding(const pondlark::SigLIP2TextTokenizer &tokenizer, const QString &text)
{
    using pondlark::SigLIP2TextTokenizer;
    const SigLIP2TextTokenizer::ModelInput input = tokenizer.encodeForModel(text);
    if (input.inputIDs.size() != SigLIP2TextTokenizer::sequenceLength ||
        input.attentionMask.size() != SigLIP2TextTokenizer::sequenceLength)
        __builtin_trap();
    for (const std::int64_t id : tokenizer.encode(text))
        if (id < 0)
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0: // the bytes are the tokenizer file
        try {
            const SigLIP2TextTokenizer tokenizer = SigLIP2TextTokenizer::parse(rest);
            checkEncoding(tokenizer, QStringLiteral("a red car ab\u00e9c"));
        } catch (const SigLIP2TextTokenizer::TokenizerError &) {
        }
        break;
    default: { // the bytes are the text, with and without byte fallback
        static const SigLIP2TextTokenizer plain = SigLIP2TextTokenizer::parse(smallTokenizerFile(0));
        static const SigLIP2TextTokenizer bytewise = SigLIP2TextTokenizer::parse(smallTokenizerFile(2));
        checkEncoding(data[0] % 3 == 1 ? plain : bytewise, QString::fromUtf8(rest));
        break;
    }
    }
    return 0;
}
