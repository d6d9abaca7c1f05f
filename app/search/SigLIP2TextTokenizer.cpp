// Reading the tokenizer file and the merges over grapheme clusters.
#include "search/SigLIP2TextTokenizer.h"

#include "platform/BundleResources.h"

#include <QFile>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>

namespace pondlark {

namespace {

// Packs an ordered pair of ids into one map key, left in the upper half: (2, 3) becomes
// 0x0000000200000003 and differs from (3, 2). This is unique as long as both ids fit in 32 bits,
// which holds for ids read from the file.
std::uint64_t pairKey(std::int64_t left, std::int64_t right)
{
    return (std::uint64_t(left) << 32) | (std::uint64_t(right) & 0xFFFFFFFFu);
}

// Reads forward through bytes it does not own, so they must outlive it. u32 and u16 check the
// length themselves; take and skip do not, and their callers must test it first. The offset must
// never pass the end, or the unsigned subtraction in remaining would wrap to a huge number.
class Cursor {
public:
    explicit Cursor(QByteArrayView data) : data_(data) {}

    std::size_t remaining() const { return std::size_t(data_.size()) - offset_; }

    std::uint32_t u32()
    {
        if (remaining() < 4)
            malformed("unexpected end reading u32");
        const auto *bytes = reinterpret_cast<const unsigned char *>(data_.data()) + offset_;
        offset_ += 4;
        // Little-endian, put together byte by byte, so neither the alignment of the data nor the
        // byte order of the machine matters: 01 02 00 00 reads as 513.
        return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
               std::uint32_t(bytes[3]) << 24;
    }

    std::uint16_t u16()
    {
        if (remaining() < 2)
            malformed("unexpected end reading u16");
        const auto *bytes = reinterpret_cast<const unsigned char *>(data_.data()) + offset_;
        offset_ += 2;
        return std::uint16_t(bytes[0] | bytes[1] << 8);
    }

    QByteArrayView take(std::size_t count)
    {
        const QByteArrayView result = data_.sliced(qsizetype(offset_), qsizetype(count));
        offset_ += count;
        return result;
    }

    void skip(std::size_t count) { offset_ += count; }

    [[noreturn]] static void malformed(const std::string &message)
    {
        throw SigLIP2TextTokenizer::TokenizerError(SigLIP2TextTokenizer::TokenizerError::Kind::malformedBlob, message);
    }

private:
    QByteArrayView data_;
    std::size_t offset_ = 0;
};

int hexDigit(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (c >= U'A' && c <= U'F')
        return int(c - U'A') + 10;
    if (c >= U'a' && c <= U'f')
        return int(c - U'a') + 10;
    return -1;
}

// The byte of a token written "<0xHH>", or -1.
int byteOfToken(const QString &text)
{
    // Compared by whole code points, so the length must be exactly six. "<0x41>" gives 4 * 16 + 1
    // = 65; hex letters of either case are accepted.
    const std::u32string scalars = text.toStdU32String();
    if (scalars.size() != 6 || scalars[0] != U'<' || scalars[1] != U'0' || scalars[2] != U'x' || scalars[5] != U'>')
        return -1;
    const int high = hexDigit(scalars[3]);
    const int low = hexDigit(scalars[4]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

} // namespace

SigLIP2TextTokenizer::TokenizerError::TokenizerError(Kind kind, const std::string &message)
    : std::runtime_error(kind == Kind::malformedBlob ? "siglip2_tokenizer.bin is malformed: " + message
                                                     : "siglip2_tokenizer.bin is missing from the app bundle"),
      kind_(kind), message_(message)
{
}

std::optional<QUrl> SigLIP2TextTokenizer::tokenizerURL()
{
    return BundleResources::url(QLatin1String(resourceName), QStringLiteral("bin"));
}

// A missing file returns before the reason is touched, while an unreadable or malformed one fills
// it in. Callers that must tell the two apart look up tokenizerURL first.
std::shared_ptr<const SigLIP2TextTokenizer> SigLIP2TextTokenizer::loadFromBundle(std::string *reason)
{
    const std::optional<QUrl> url = tokenizerURL();
    if (!url)
        return nullptr;
    QFile file(url->toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = file.errorString().toStdString();
        return nullptr;
    }
    try {
        // The bytes read live only until this statement ends. That is enough, because parse copies
        // each token into its own string and keeps no view of the data.
        return std::make_shared<const SigLIP2TextTokenizer>(parse(file.readAll()));
    } catch (const TokenizerError &error) {
        if (reason)
            *reason = error.what();
        return nullptr;
    }
}

// The order of reads is the file format: magic, version, flags, the three special ids, the
// vocabulary, then the merges. Neither token ids nor merge ranks are stored; each is the entry's
// position in its list, so no entry may be skipped.
SigLIP2TextTokenizer SigLIP2TextTokenizer::parse(QByteArrayView data)
{
    Cursor cursor(data);
    // This must come before first(4) and skip(4), which need four bytes to be there.
    if (data.size() < 4)
        Cursor::malformed("unexpected end reading magic");
    if (data.first(4) != QByteArrayView("STOK"))
        Cursor::malformed("bad magic");
    cursor.skip(4);
    const std::uint32_t version = cursor.u32();
    if (version != 1)
        Cursor::malformed("unsupported version " + std::to_string(version));
    const std::uint32_t flags = cursor.u32();
    SigLIP2TextTokenizer tokenizer;
    // Bit 0 and bit 1 are independent, so a flags value of 3 turns on both.
    tokenizer.ignoreMerges_ = flags & 1;
    tokenizer.byteFallback_ = flags & 2;
    tokenizer.eosID_ = cursor.u32();
    tokenizer.padID_ = cursor.u32();
    tokenizer.unkID_ = cursor.u32();
    const std::uint32_t vocabularyCount = cursor.u32();
    if (vocabularyCount == 0 || vocabularyCount > 9'999'999)
        Cursor::malformed("implausible vocab count " + std::to_string(vocabularyCount));
    // Each entry takes at least its two length bytes: a short file cannot reserve more.
    tokenizer.idByToken_.reserve(std::min<std::size_t>(vocabularyCount, cursor.remaining() / 2));
    // 0 is a valid token id, so -1 marks the bytes that have no token of their own.
    tokenizer.idByByte_.fill(-1);
    for (std::uint32_t id = 0; id < vocabularyCount; ++id) {
        const std::uint16_t length = cursor.u16();
        if (cursor.remaining() < length)
            Cursor::malformed("unexpected end reading token " + std::to_string(id));
        const QByteArrayView bytes = cursor.take(length);
        const QString text = QString::fromUtf8(bytes);
        // Decoding replaces invalid sequences with U+FFFD, so bytes that were not valid UTF-8 come
        // back different and are refused.
        if (text.toUtf8() != bytes)
            Cursor::malformed("non-UTF8 token at id " + std::to_string(id));
        // The key is the token's raw UTF-8, the same form encode looks up. If a token occurs
        // twice, the later id wins.
        tokenizer.idByToken_[std::string(bytes.data(), std::size_t(bytes.size()))] = id;
        if (const int byte = byteOfToken(text); byte >= 0)
            tokenizer.idByByte_[std::size_t(byte)] = id;
    }
    const std::uint32_t mergeCount = cursor.u32();
    if (mergeCount > 49'999'999)
        Cursor::malformed("implausible merge count " + std::to_string(mergeCount));
    // A merge takes three words of 4 bytes, so 120 remaining bytes reserve room for at most 10
    // merges whatever count the file states.
    const std::size_t reserved = std::min<std::size_t>(mergeCount, cursor.remaining() / 12);
    tokenizer.rankByPair_.reserve(reserved);
    tokenizer.mergedIDByPair_.reserve(reserved);
    for (std::uint32_t rank = 0; rank < mergeCount; ++rank) {
        const std::uint32_t left = cursor.u32();
        const std::uint32_t right = cursor.u32();
        const std::uint32_t merged = cursor.u32();
        const std::uint64_t key = pairKey(left, right);
        // A repeated pair keeps its first entry, which has the lower rank. The second map is
        // filled only when the first took the key, so both always hold the same pairs.
        if (tokenizer.rankByPair_.emplace(key, rank).second)
            tokenizer.mergedIDByPair_.emplace(key, merged);
    }
    return tokenizer;
}

// Splits the text into user-perceived characters, gives each its starting id or ids, then joins
// neighbouring ids by the merge table until no pair is left in it.
std::vector<std::int64_t> SigLIP2TextTokenizer::encode(const QString &text) const
{
    if (text.isEmpty())
        return {};
    const QByteArray whole = text.toUtf8();
    // With this flag a text that is itself a token, such as a whole word, gets that one id even if
    // the merges would not arrive at it.
    if (ignoreMerges_) {
        if (const auto found = idByToken_.find(whole.toStdString()); found != idByToken_.end())
            return {found->second};
    }
    std::vector<std::int64_t> ids;
    // Only an estimate: the byte fallback can add several ids for one code point, and the vector
    // then grows.
    ids.reserve(std::size_t(text.toStdU32String().size()));
    const icu::UnicodeString unicode(reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const auto appendCharacter = [&](const QString &character) {
        const QByteArray bytes = character.toUtf8();
        if (const auto found = idByToken_.find(bytes.toStdString()); found != idByToken_.end()) {
            ids.push_back(found->second);
        } else if (byteFallback_) {
            // A character without a token is spelled out in its UTF-8 bytes: "é" becomes the ids
            // of <0xC3> and <0xA9>. The cast to unsigned char matters, since a negative char would
            // turn into an index far outside the 256 entries.
            for (const char byte : bytes) {
                const std::int64_t id = idByByte_[std::size_t(static_cast<unsigned char>(byte))];
                ids.push_back(id >= 0 ? id : unkID_);
            }
        } else {
            ids.push_back(unkID_);
        }
    };
    if (U_FAILURE(status) || !characters) {
        // Without ICU's data every UTF-16 position stands alone; never reached with Debian's ICU.
        for (const QChar c : text)
            appendCharacter(QString(c));
    } else {
        characters->setText(unicode);
        // ICU reports boundaries as UTF-16 offsets, the unit QString counts in, so they serve
        // text.mid directly.
        for (int32_t start = characters->first(), end = characters->next(); end != icu::BreakIterator::DONE;
             start = end, end = characters->next())
            appendCharacter(text.mid(start, end - start));
    }

    // Lowest rank first, the leftmost on a tie; the whole list is rescanned after each merge
    // since search texts are short.
    while (ids.size() >= 2) {
        // The list's size stands for no pair found. The strict comparison on ranks keeps the
        // leftmost of equals. With ids 5 6 7, where (5, 6) has rank 3 and (6, 7) has rank 0 and
        // yields 9, the list becomes 5 9, and the pair (5, 9) is looked up next.
        std::size_t best = ids.size();
        std::int64_t bestRank = 0;
        for (std::size_t index = 0; index + 1 < ids.size(); ++index) {
            const auto found = rankByPair_.find(pairKey(ids[index], ids[index + 1]));
            if (found != rankByPair_.end() && (best == ids.size() || found->second < bestRank)) {
                best = index;
                bestRank = found->second;
            }
        }
        if (best == ids.size())
            break;
        // Looked up before ids[best] is overwritten, as both old ids form the key. Each round
        // shortens the list by one, so the loop must end.
        const auto merged = mergedIDByPair_.find(pairKey(ids[best], ids[best + 1]));
        ids[best] = merged != mergedIDByPair_.end() ? merged->second : unkID_;
        ids.erase(ids.begin() + std::ptrdiff_t(best) + 1);
    }
    return ids;
}

SigLIP2TextTokenizer::ModelInput SigLIP2TextTokenizer::encodeForModel(const QString &text) const
{
    QString spaced = text;
    // Has to happen before encode, whose lookups then see U+2581 where the text had a space. Only
    // the plain space is replaced; tabs and line breaks stay.
    spaced.replace(QChar(u' '), QChar(u'\u2581'));
    ModelInput input;
    input.inputIDs = encode(spaced);
    // Leaves room for the end token, which is thus present even in a cut text: 70 ids become 63
    // plus the end token. With 3 ids the result is those 3, the end token and 60 paddings.
    if (input.inputIDs.size() >= sequenceLength)
        input.inputIDs.resize(sequenceLength - 1);
    input.inputIDs.push_back(eosID_);
    input.inputIDs.resize(sequenceLength, padID_);
    // The padding is marked with ones as well; SigLIP2TextEncoder::embedding relies on this when
    // it leaves the mask out.
    input.attentionMask.assign(sequenceLength, 1);
    return input;
}

} // namespace pondlark
