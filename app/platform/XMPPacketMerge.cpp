// The merge through Exiv2's XMP parser, which keeps properties of any namespace as it found them.
#include "platform/XMPPacketMerge.h"

#include "platform/ImageProperties.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <exception>
#include <optional>
#include <set>

namespace pondlark::XMPPacketMerge {

namespace {

constexpr const char *defaultLanguage = "x-default";

// "Xmp.crs.ToneCurve[1]" and "Xmp.xmpMM.History[1]/stEvt:action" belong to the properties
// "Xmp.crs.ToneCurve" and "Xmp.xmpMM.History".
std::string propertyKey(const std::string &key)
{
    return key.substr(0, key.find_first_of("[/"));
}

bool isManaged(const std::string &key, const Managed &managed)
{
    return std::find(managed.keys.begin(), managed.keys.end(), propertyKey(key)) != managed.keys.end();
}

const KeptUnlessTaken *keptRule(const std::string &key, const Managed &managed)
{
    const auto rule = std::find_if(managed.keptUnlessTaken.begin(), managed.keptUnlessTaken.end(),
                                   [&](const KeptUnlessTaken &candidate) { return candidate.key == key; });
    return rule == managed.keptUnlessTaken.end() ? nullptr : &*rule;
}

const Exiv2::LangAltValue *languageAlternative(const Exiv2::Xmpdatum &datum)
{
    return datum.typeId() == Exiv2::langAlt ? dynamic_cast<const Exiv2::LangAltValue *>(&datum.value()) : nullptr;
}

bool isOtherLanguage(const std::string &language)
{
    return Exiv2::LangAltValueComparator()(language, defaultLanguage) ||
           Exiv2::LangAltValueComparator()(defaultLanguage, language);
}

bool isOtherLanguagesText(const Exiv2::LangAltValue &alternative, const std::string &text)
{
    return std::any_of(alternative.value_.begin(), alternative.value_.end(), [&](const auto &entry) {
        return isOtherLanguage(entry.first) && entry.second == text;
    });
}

// A value the catalog does not write itself: the packet written whole would lose it.
bool holdsForeignValue(const Exiv2::Xmpdatum &datum, const Managed &managed)
{
    const std::string key = datum.key();
    if (!isManaged(key, managed))
        return true;
    if (const Exiv2::LangAltValue *alternative = languageAlternative(datum)) {
        return std::any_of(alternative->value_.begin(), alternative->value_.end(),
                           [](const auto &entry) { return isOtherLanguage(entry.first); });
    }
    if (datum.typeId() == Exiv2::xmpSeq)
        return datum.count() > 1;
    const KeptUnlessTaken *rule = keptRule(key, managed);
    return rule && !rule->taken(datum.toString());
}

// Exiv2 reports some failures by a code and others by throwing.
bool decode(const QByteArray &bytes, Exiv2::XmpData &data, QString &failure)
{
    try {
        if (Exiv2::XmpParser::decode(data, std::string(bytes.constData(), std::size_t(bytes.size()))) == 0)
            return true;
        failure = QStringLiteral("The sidecar's XMP could not be decoded.");
    } catch (const std::exception &error) {
        failure = QStringLiteral("The sidecar's XMP could not be decoded: %1").arg(QString::fromUtf8(error.what()));
    }
    return false;
}

const Exiv2::Xmpdatum *freshValue(const Exiv2::XmpData &written, const std::string &key)
{
    const auto found = std::find_if(written.begin(), written.end(),
                                    [&](const Exiv2::Xmpdatum &datum) { return datum.key() == key; });
    return found == written.end() ? nullptr : &*found;
}

enum class Outcome { kept, removed, replaced };

// The existing managed value merged with the new one (none where the new packet leaves it out).
Outcome mergeValue(Exiv2::Xmpdatum &old, const Exiv2::Xmpdatum *fresh, const Managed &managed)
{
    if (const Exiv2::LangAltValue *alternative = languageAlternative(old);
        alternative && (!fresh || languageAlternative(*fresh))) {
        Exiv2::LangAltValue merged = *alternative;
        std::optional<std::string> text;
        if (fresh) {
            const Exiv2::LangAltValue &written = *languageAlternative(*fresh);
            if (const auto entry = written.value_.find(defaultLanguage); entry != written.value_.end())
                text = entry->second;
        }
        // A reader that takes the first entry, where another language stands before x-default,
        // brings that entry's text back unchanged: x-default keeps its own.
        if (text && merged.value_.count(defaultLanguage) && isOtherLanguagesText(merged, *text))
            return Outcome::kept;
        merged.value_.erase(defaultLanguage);
        if (text)
            merged.value_[defaultLanguage] = *text;
        if (merged.value_.empty())
            return Outcome::removed;
        old.setValue(&merged);
        return Outcome::kept;
    }
    if (old.typeId() == Exiv2::xmpSeq && (!fresh || fresh->typeId() == Exiv2::xmpSeq)) {
        Exiv2::XmpArrayValue merged(Exiv2::xmpSeq);
        if (fresh && fresh->count() > 0)
            merged.read(fresh->toString(0));
        for (long index = 1; index < old.count(); ++index)
            merged.read(old.toString(index));
        if (merged.count() == 0)
            return Outcome::removed;
        old.setValue(&merged);
        return Outcome::kept;
    }
    if (const KeptUnlessTaken *rule = keptRule(old.key(), managed);
        rule && fresh && !rule->taken(old.toString()) && fresh->toString() == rule->readAs)
        return Outcome::kept;
    return Outcome::replaced;
}

// Exiv2 writes a language alternative's entries in the order of its map, where a language tag
// longer than "x-default" comes first; readers that take the first entry would read that one. The
// x-default entry of a plain alternative of texts is moved to the front.
QByteArray defaultLanguageFirst(QByteArray packet)
{
    static const QByteArray open = "<rdf:Alt>", close = "</rdf:Alt>", item = "<rdf:li",
                            defaultItem = "<rdf:li xml:lang=\"x-default\">", itemEnd = "</rdf:li>";
    for (qsizetype from = 0;;) {
        const qsizetype start = packet.indexOf(open, from);
        if (start < 0)
            break;
        const qsizetype body = start + open.size();
        const qsizetype stop = packet.indexOf(close, body);
        if (stop < 0)
            break;
        from = stop + close.size();
        const qsizetype nested = packet.indexOf("<rdf:Alt", body);
        const qsizetype first = packet.indexOf(item, body);
        const qsizetype found = packet.indexOf(defaultItem, body);
        if ((nested >= 0 && nested < stop) || found < 0 || found >= stop || first == found)
            continue;
        const qsizetype textStart = found + defaultItem.size();
        const qsizetype end = packet.indexOf(itemEnd, textStart);
        // Only a text: an entry holding markup is left where it is.
        if (end < 0 || end > stop || packet.indexOf('<', textStart) != end)
            continue;
        qsizetype cutStart = found;
        while (cutStart > body && (packet[cutStart - 1] == ' ' || packet[cutStart - 1] == '\t'))
            --cutStart;
        if (cutStart > body && packet[cutStart - 1] == '\n')
            --cutStart;
        const qsizetype cutEnd = end + itemEnd.size();
        const QByteArray entry = packet.mid(cutStart, cutEnd - cutStart);
        packet.remove(cutStart, cutEnd - cutStart);
        packet.insert(body, entry);
    }
    return packet;
}

} // namespace

Result merge(const QByteArray &existing, const QByteArray &packet, const Managed &managed)
{
    ImageProperties::initialize();
    Exiv2::XmpData kept;
    QString failure;
    if (!decode(existing, kept, failure))
        return Undecodable{failure};
    if (std::none_of(kept.begin(), kept.end(),
                     [&](const Exiv2::Xmpdatum &datum) { return holdsForeignValue(datum, managed); }))
        return ReplaceWhole{};
    Exiv2::XmpData written;
    if (!decode(packet, written, failure))
        return Undecodable{failure};
    // The new values merged into an existing one in its place; the others are added after.
    std::set<std::string> mergedKeys;
    try {
        for (auto datum = kept.begin(); datum != kept.end();) {
            const std::string key = datum->key();
            if (!isManaged(key, managed)) {
                ++datum;
                continue;
            }
            // A part of a managed property ("Xmp.dc.title[1]") is not merged value by value.
            const Exiv2::Xmpdatum *fresh = key == propertyKey(key) ? freshValue(written, key) : nullptr;
            const Outcome outcome = key == propertyKey(key) ? mergeValue(*datum, fresh, managed) : Outcome::replaced;
            if (outcome != Outcome::replaced)
                mergedKeys.insert(key);
            if (outcome == Outcome::kept)
                ++datum;
            else
                datum = kept.erase(datum);
        }
    } catch (const std::exception &error) {
        return Undecodable{QStringLiteral("The sidecar's XMP could not be merged: %1").arg(QString::fromUtf8(error.what()))};
    }
    for (const Exiv2::Xmpdatum &datum : written) {
        if (!mergedKeys.count(datum.key()))
            kept.add(datum);
    }
    std::string merged;
    try {
        // No compact form: the catalog's properties are written as elements.
        if (Exiv2::XmpParser::encode(merged, kept, 0) != 0)
            return Undecodable{QStringLiteral("The merged XMP could not be encoded.")};
    } catch (const std::exception &error) {
        return Undecodable{QStringLiteral("The merged XMP could not be encoded: %1").arg(QString::fromUtf8(error.what()))};
    }
    return Merged{defaultLanguageFirst(QByteArray(merged.data(), qsizetype(merged.size())))};
}

} // namespace pondlark::XMPPacketMerge
