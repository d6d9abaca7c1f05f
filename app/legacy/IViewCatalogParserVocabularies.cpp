// The "CMRS" chunk: trees of named terms (catalog sets, keywords, people, places, annotation
// values), each listing the item numbers of the records it applies to.
#include "legacy/IViewCatalogParser.h"


#include <algorithm>
#include <cstring>

namespace pondlark {

namespace {

constexpr std::int64_t longestMemberList = 128000;

// A term's member list ends where its name length begins, and its count word says how many
// identifiers lie between: the word at x matches the mark whose list ends at p when
// word(x) * 4 + x == p. Walking back from every mark costs up to 128,000 steps a mark; instead
// the positions are passed once, in order, each filed under the p it would match, and marks
// (which come in increasing order) look their p up. Only the last position filed under a p
// counts: the nearest count wins. Targets lie at most 128,000 words ahead of the position that
// files them, so a ring of that many slots per residue holds every live one.
class MemberListIndex {
public:
    explicit MemberListIndex(QByteArrayView payload)
        : payload_(payload), ringSize_(std::min<std::int64_t>(largestRing, payload.size() + 1))
    {
        slots_.assign(static_cast<std::size_t>(ringSize_), Slot{});
    }

    // The position of the count word for the list that ends at p, if one is there.
    std::optional<std::int64_t> countPosition(std::int64_t p)
    {
        while (next_ <= p) {
            const std::int64_t x = next_++;
            if (x + 4 > payload_.size())
                continue;
            const std::int64_t word = detail::IViewCatalogParserSteps::readUInt32BE(payload_.sliced(x, 4));
            if (word > longestMemberList)
                continue;
            const std::int64_t target = x + 4 * word;
            // No mark lies past the payload's end.
            if (target >= payload_.size())
                continue;
            Slot &slot = slots_[static_cast<std::size_t>(target % ringSize_)];
            slot = {target, x};
        }
        const Slot &slot = slots_[static_cast<std::size_t>(p % ringSize_)];
        if (slot.target != p)
            return std::nullopt;
        // The walk back tests counts below p / 4 only: the word at p mod 4 itself is never one.
        const std::int64_t steps = p / 4;
        const std::int64_t count = (p - slot.position) / 4;
        if (count >= steps)
            return std::nullopt;
        return slot.position;
    }

private:
    // Four residues of 2^17 word targets each: more than the 128,001 a window can hold; a small
    // payload needs no more slots than it has bytes.
    static constexpr std::int64_t largestRing = 4 * 131072;
    struct Slot {
        std::int64_t target = -1;
        std::int64_t position = -1;
    };
    QByteArrayView payload_;
    std::int64_t ringSize_;
    std::vector<Slot> slots_;
    std::int64_t next_ = 0;
};

} // namespace

std::vector<detail::IViewCatalogParserSteps::CMRSTerm> detail::IViewCatalogParserSteps::cmrsTerms(QByteArrayView payload) const
{
    std::vector<CMRSTerm> terms;
    const std::int64_t length = payload.size();
    MemberListIndex index(payload);
    // Lists of real terms never share their identifiers, so together they fit in the payload;
    // damaged chunks whose lists overlap stop there instead of multiplying the payload.
    std::int64_t membersLeft = length / 4;
    std::int64_t s = 0;
    while (s + 2 <= length) {
        if (isCancelled())
            break;
        std::int64_t v = -1;
        for (std::int64_t q = s; q + 1 < length;) {
            const void *hit = std::memchr(payload.data() + q, 0xFF, static_cast<std::size_t>(length - 1 - q));
            if (!hit)
                break;
            const std::int64_t at = static_cast<const char *>(hit) - payload.data();
            if (static_cast<std::uint8_t>(payload[at + 1]) == 0xFE) {
                v = at;
                break;
            }
            q = at + 1;
        }
        if (v < 0)
            break;
        bool accepted = false;
        if (v >= 8) {
            const std::int64_t nameLength = readUInt32BE(payload.sliced(v - 4, 4));
            if (nameLength >= 2 && nameLength <= 1024 && v + nameLength <= length) {
                const QString name =
                    trimmedText(strictUTF16(payload.sliced(v + 2, nameLength - 2), false).value_or(QString()));
                if (!name.isEmpty() && scalarCount(name) <= 256 && !firstNonTextScalar(name).first) {
                    if (const std::optional<std::int64_t> x = index.countPosition(v - 8)) {
                        const std::int64_t count = (v - 8 - *x) / 4;
                        if (count > membersLeft)
                            break;
                        membersLeft -= count;
                        CMRSTerm term;
                        term.recordStart = *x - 4;
                        term.nameEnd = v + nameLength;
                        term.name = name;
                        term.memberIDs.reserve(static_cast<std::size_t>(count));
                        for (std::int64_t i = 0; i < count; ++i)
                            term.memberIDs.push_back(readUInt32BE(payload.sliced(*x + 4 + 4 * i, 4)));
                        terms.push_back(std::move(term));
                        s = v + nameLength + 1;
                        accepted = true;
                    }
                }
            }
        }
        if (!accepted)
            s = std::max(v + 2, s + 1);
    }
    sortTermsByRecordStart(terms);
    return terms;
}

void detail::IViewCatalogParserSteps::sortTermsByRecordStart(std::vector<CMRSTerm> &terms)
{
    std::stable_sort(terms.begin(), terms.end(),
                     [](const CMRSTerm &a, const CMRSTerm &b) { return a.recordStart < b.recordStart; });
}

std::optional<std::int64_t> detail::IViewCatalogParserSteps::vocabularyFieldID(QByteArrayView bytes, std::int64_t first,
                                                                  std::int64_t end)
{
    std::optional<std::int64_t> fieldID;
    end = std::min<std::int64_t>(end, bytes.size());
    for (std::int64_t entry = std::max<std::int64_t>(first, 0); entry + 10 <= end; entry += 10) {
        const auto b = [&](std::int64_t i) { return static_cast<std::uint8_t>(bytes[entry + i]); };
        if (b(0) == 0x01 && b(1) == 0x02)
            break;
        if (b(4) == 0x01 && b(5) == 0x01)
            fieldID = readUInt32BE(bytes.sliced(entry, 4));
    }
    return fieldID;
}

std::optional<std::int64_t> detail::IViewCatalogParserSteps::leadingVocabularyFieldID(QByteArrayView header)
{
    if (header.size() < 2)
        return std::nullopt;
    return vocabularyFieldID(header, 1, header.size());
}

detail::IViewCatalogParserSteps::TermSeparator detail::IViewCatalogParserSteps::termSeparator(QByteArrayView separator)
{
    std::int64_t closes = 0;
    const std::int64_t length = separator.size();
    for (std::int64_t offset = 0; offset + 2 <= length; offset += 2) {
        const auto first = static_cast<std::uint8_t>(separator[offset]);
        const auto second = static_cast<std::uint8_t>(separator[offset + 1]);
        if (first == 0x04 && second == 0x03) {
            ++closes;
            continue;
        }
        if (first == 0x01 && second == 0x02)
            return {1 - closes, false, std::nullopt};
        if (first == 0x04 && second == 0x02)
            return {-closes, false, std::nullopt};
        return {std::nullopt, true, vocabularyFieldID(separator, offset, length)};
    }
    return {std::nullopt, length >= 10, std::nullopt};
}

std::int64_t detail::IViewCatalogParserSteps::applyVocabularyTerm(const QStringList &path, IViewVocabularyKind kind,
                                                     std::int64_t fieldID, const std::vector<std::uint32_t> &memberIDs,
                                                     const std::unordered_map<std::int64_t, std::size_t> &lookup,
                                                     std::vector<IViewCatalogRecord> &records) const
{
    if (memberIDs.empty() || path.isEmpty())
        return 0;
    if (kind == IViewVocabularyKind::dates || kind == IViewVocabularyKind::fileTypes ||
        kind == IViewVocabularyKind::unknown)
        return 0;
    std::int64_t applied = 0;
    for (const std::uint32_t member : memberIDs) {
        if (isCancelled())
            return applied;
        const auto found = lookup.find(member);
        if (found == lookup.end())
            continue;
        ++applied;
        IViewCatalogRecord &record = records[found->second];
        switch (kind) {
        case IViewVocabularyKind::catalogSets:
            if (path.front() == QStringLiteral("@KeywordsSet")) {
                if (path.size() > 1)
                    appendUniqueIgnoringCase(path.mid(1).join(u'|'), record.hierarchicalKeywords);
            } else {
                appendUniqueIgnoringCase(path.join(u'|'), record.catalogSets);
            }
            break;
        case IViewVocabularyKind::locations: {
            std::optional<QString> *fields[] = {&record.country, &record.state, &record.city, &record.location};
            for (qsizetype i = 0; i < std::min<qsizetype>(4, path.size()); ++i)
                if (path[i] != QStringLiteral("%") && !fields[i]->has_value())
                    *fields[i] = path[i];
            break;
        }
        case IViewVocabularyKind::people:
            appendUniqueIgnoringCase(path.back(), record.people);
            break;
        case IViewVocabularyKind::keywords:
            appendUniqueIgnoringCase(path.back(), record.keywords);
            break;
        case IViewVocabularyKind::annotation:
            applyDataset(static_cast<int>(fieldID - 512), path.back(), record);
            break;
        default:
            break;
        }
    }
    return applied;
}

std::vector<IViewVocabularySummary> detail::IViewCatalogParserSteps::applyVocabularies(QByteArrayView payload,
                                                                          std::vector<IViewCatalogRecord> &records) const
{
    std::vector<IViewVocabularySummary> summaries;
    const std::vector<CMRSTerm> terms = cmrsTerms(payload);
    if (terms.empty())
        return summaries;
    std::unordered_map<std::int64_t, std::size_t> lookup;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].catalogItemID)
            lookup[*records[i].catalogItemID] = i;

    const std::int64_t headerEnd = std::clamp<std::int64_t>(terms.front().recordStart, 0, payload.size());
    const std::optional<std::int64_t> first = leadingVocabularyFieldID(payload.first(headerEnd));
    IViewVocabularySummary current{first.value_or(162), iViewVocabularyKind(first), 0, 0, 0};
    QStringList path;
    std::int64_t depth = 0;
    for (std::size_t t = 0; t < terms.size(); ++t) {
        if (isCancelled())
            break;
        const CMRSTerm &term = terms[t];
        if (path.size() > depth)
            path.resize(depth);
        path.append(term.name);
        current.membershipCount += static_cast<std::int64_t>(term.memberIDs.size());
        current.appliedCount += applyVocabularyTerm(path, current.kind, current.fieldID, term.memberIDs, lookup, records);
        current.termCount += 1;
        const std::int64_t separatorEnd = t + 1 < terms.size() ? terms[t + 1].recordStart : payload.size();
        // A successor that starts inside this term leaves no separator between them.
        const QByteArrayView separator = separatorEnd > term.nameEnd ? payload.sliced(term.nameEnd, separatorEnd - term.nameEnd)
                                                                     : QByteArrayView();
        const TermSeparator read = termSeparator(separator);
        if (read.startsVocabulary) {
            summaries.push_back(current);
            current = {read.fieldID.value_or(-1), iViewVocabularyKind(read.fieldID), 0, 0, 0};
            path.clear();
            depth = 0;
        } else {
            depth = std::max<std::int64_t>(0, depth + read.depthChange.value_or(0));
        }
    }
    if (current.termCount > 0)
        summaries.push_back(current);
    return summaries;
}

} // namespace pondlark
