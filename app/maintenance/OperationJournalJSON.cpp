/*
 * Converts file identities, paths and long lists to and from the exact JSON text of the operation
 * journals. Writing a URL takes one of two routes, direct spelling for plain paths or QUrl for the
 * rest, and both must give the same bytes, because reading accepts a URL only if spelling its path
 * again reproduces the text. Long lists are spliced in as text: the object is encoded with an
 * empty list, split there, and indented elements are appended between the halves. Readers report
 * bad values by throwing CatalogDecodingError with the coding path. The one piece of shared
 * mutable state is the spelling switch.
 */
#include "maintenance/OperationJournalJSON.h"

#include "items/FolderPaths.h"
#include "legacy/PondlarkCatalogSnapshot.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <charconv>


namespace pondlark {
namespace {

// Atomic because the switch may be flipped while other threads spell URLs. Relaxed order is
// enough: the flag guards no other data, and either value leads to the same text.
std::atomic<bool> spellsPlainPathsDirectly{true};

// A path whose file URL is "file://" and the path itself, with each space as "%20": absolute,
// naming no host, and of letters, digits, "-._~/" and spaces alone, as nearly every path is. A
// rename writes thousands of such URLs, which need no QUrl.
bool hasPlainURL(const QString &path)
{
    // A path starting "//" is left to QUrl, which takes what follows the slashes as a host.
    return spellsPlainPathsDirectly.load(std::memory_order_relaxed) && path.startsWith(u'/') &&
           !path.startsWith(u"//") && std::ranges::all_of(path, [](QChar character) {
               const char16_t code = character.unicode();
               return (code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z') ||
                      (code >= u'0' && code <= u'9') || code == u'-' || code == u'.' || code == u'_' ||
                      code == u'~' || code == u'/' || code == u' ';
           });
}

// Such a path as its URL has it after "file://", each slash written as slash.
void appendPlainURLPath(std::string &out, const QString &path, std::string_view slash)
{
    const std::size_t start = out.size();
    // Room for the worst case, since the loop writes through a raw pointer without checking: a
    // space becomes three bytes, a slash as many as its spelling. "/a b" gets 12 bytes and uses 6
    // as "/a%20b"; the resize at the end drops the rest. The cast to char loses nothing because
    // hasPlainURL admits ASCII alone.
    out.resize(start + std::size_t(path.size()) * std::max<std::size_t>(3, slash.size()));
    char *at = out.data() + start;
    for (const QChar character : path) {
        if (character == u'/') {
            at = std::copy(slash.begin(), slash.end(), at);
        } else if (character == u' ') {
            at = std::copy_n("%20", 3, at);
        } else {
            *at++ = char(character.unicode());
        }
    }
    out.resize(std::size_t(at - out.data()));
}

} // namespace

const CatalogJSONEncoder &OperationJournalJSON::encoder()
{
    static const CatalogJSONEncoder encoder{CatalogDateCoding::secondsSinceReferenceDate, true};
    return encoder;
}

const CatalogJSONDecoder &OperationJournalJSON::decoder()
{
    static const CatalogJSONDecoder decoder = CatalogJSONDecoder::defaults();
    return decoder;
}

QByteArray OperationJournalJSON::text(const CatalogJSONValue &value)
{
    return QByteArray::fromStdString(prettyCatalogJSON(value, true));
}

// The value is printed as if it stood alone, then every line after the first is moved four spaces
// right, to the depth of a list element. JSON escapes line breaks inside strings, so only layout
// is touched. The first line gets no indent here, as listSeparator ends with it.
std::string OperationJournalJSON::listElementText(const CatalogJSONValue &value)
{
    const std::string compact = prettyCatalogJSON(value, true);
    std::string text;
    text.reserve(compact.size() + 64);
    for (const char c : compact) {
        text.push_back(c);
        if (c == '\n')
            text.append("    ");
    }
    return text;
}

std::pair<std::string, std::string> OperationJournalJSON::splitAtEmptyList(const std::string &text, std::string_view key)
{
    // No string of the text can hold the marker's line break.
    const std::string marker = "\n  \"" + std::string(key) + "\" : [";
    // Exactly two spaces before the quote restrict the match to a member of the outermost object,
    // and the list must be present there. One character after the '[' goes into neither part, so
    // the second begins at ']' when the empty list is printed with a single character between its
    // brackets.
    const std::size_t at = text.find(marker);
    return {text.substr(0, at + marker.size()), text.substr(at + marker.size() + 1)};
}

void OperationJournalJSON::appendListElements(std::string &out, const std::vector<std::string> &elements,
                                              const std::function<bool(std::size_t)> &keeps)
{
    // An upper bound that also counts elements keeps will drop: six bytes for each separator and
    // four for the closing break.
    std::size_t size = out.size() + 4;
    for (const std::string &element : elements)
        size += element.size() + 6;
    out.reserve(size);
    // The kept indexes are gathered first because the comma depends on the position among kept
    // elements: if element 0 is dropped, element 1 must be written without one.
    std::vector<std::size_t> kept;
    for (std::size_t index = 0; index < elements.size(); ++index) {
        if (!keeps || keeps(index))
            kept.push_back(index);
    }
    appendListElements(out, kept.size(), [&](std::size_t at) { out += elements[kept[at]]; });
}

void OperationJournalJSON::appendListElements(std::string &out, std::size_t count,
                                              const std::function<void(std::size_t)> &append)
{
    for (std::size_t index = 0; index < count; ++index) {
        // The first element takes the separator without its comma. Elements A and B give "\n
        // A,\n    B\n  ", which leaves the closing bracket at the member's own indent; with no
        // elements nothing is written.
        out += index > 0 ? listSeparator : listSeparator.substr(1);
        append(index);
    }
    if (count > 0)
        out += "\n  ";
}

void OperationJournalJSON::corrupted(const JSONCodingPath &path, const std::string &description)
{
    throw CatalogDecodingError(CatalogDecodingError::Case::dataCorrupted, path, description);
}

CatalogJSONValue OperationJournalJSON::unsignedValue(std::uint64_t value)
{
    // Goes through decimal text, never a double, which would turn 9007199254740993 into
    // 9007199254740992 and so name another inode.
    return CatalogJSONValue::number(*CatalogDecimal::fromText(std::to_string(value)));
}

std::uint64_t OperationJournalJSON::unsignedAt(const JSONObjectReader &reader, std::string_view key)
{
    const CatalogJSONValue &value = reader.require(key);
    const CatalogDecimal *number = value.asNumber();
    if (!number)
        throw CatalogDecodingError(CatalogDecodingError::Case::typeMismatch, reader.pathTo(key),
                                   "Expected to decode UInt64 but found another value instead.");
    const std::string text = number->text();
    std::uint64_t result = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    // The whole text must be consumed and in range: 18446744073709551615 is accepted, one more is
    // reported by from_chars as out of range, and "12.5" would stop at the point.
    if (!number->isInteger() || number->isNegative() || error != std::errc() || end != text.data() + text.size())
        corrupted(reader.pathTo(key), "Parsed JSON number <" + text + "> does not fit in UInt64.");
    return result;
}

std::string OperationJournalJSON::fileURLText(const QString &path, bool folder)
{
    if (hasPlainURL(path)) {
        std::string text = "file://";
        appendPlainURLPath(text, path, "/");
        if (folder && !path.endsWith(u'/'))
            text += '/';
        return text;
    }
    QString text = path;
    if (folder && !text.endsWith(u'/'))
        text += u'/';
    return QUrl::fromLocalFile(text).toEncoded(QUrl::FullyEncoded).toStdString();
}

std::string OperationJournalJSON::fileURLText(const QUrl &url)
{
    return fileURLText(localFilePath(url));
}

void OperationJournalJSON::setSpellsPlainPathsDirectly(bool spells)
{
    spellsPlainPathsDirectly.store(spells, std::memory_order_relaxed);
}

void OperationJournalJSON::appendFileURLString(std::string &out, const QUrl &url)
{
    const QString path = localFilePath(url);
    // What appendText makes of a plain URL: nothing in it but its slashes needs an escape.
    if (hasPlainURL(path)) {
        out += "\"file:\\/\\/";
        appendPlainURLPath(out, path, "\\/");
        out += '"';
        return;
    }
    json::appendText(out, fileURLText(path), true);
}

QString OperationJournalJSON::pathOfURLText(const JSONObjectReader &reader, std::string_view key,
                                            const std::string &text, bool folder)
{
    // Strict mode makes a malformed percent sequence invalid instead of repairing it.
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    // A path starting "//" would come back from the next write as a host name and name another
    // file; a fragment, a query or a relative form is nothing the writer makes.
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty() || url.hasQuery() || url.hasFragment() ||
        url.path().startsWith(u"//") || !url.path().startsWith(u'/'))
        corrupted(reader.pathTo(key), "Invalid URL string.");
    QString path = url.toLocalFile();
    // Stops at one character so that the root stays "/". A folder's slash is removed here and
    // added back by fileURLText in the comparison below.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    // The writer writes clean paths only.
    if (path.isEmpty() || QDir::cleanPath(path) != path || fileURLText(path, folder) != text)
        corrupted(reader.pathTo(key), "Invalid URL string.");
    return path;
}

QString OperationJournalJSON::pathAt(const JSONObjectReader &reader, std::string_view key)
{
    return pathOfURLText(reader, key, reader.requiredString(key));
}

QUrl OperationJournalJSON::urlAt(const JSONObjectReader &reader, std::string_view key)
{
    return QUrl::fromLocalFile(pathAt(reader, key));
}

std::optional<QUrl> OperationJournalJSON::optionalURLAt(const JSONObjectReader &reader, std::string_view key)
{
    // Only an absent key gives none; a URL that is present but malformed still throws.
    if (!reader.find(key))
        return std::nullopt;
    return urlAt(reader, key);
}

CatalogJSONValue OperationJournalJSON::identityValue(const FileIdentity &identity)
{
    JSONObjectWriter writer(encoder());
    writer.setInteger("birthTime", identity.birthTime);
    writer.set("device", unsignedValue(identity.device));
    if (identity.fileSystem)
        writer.setString("fileSystem", identity.fileSystem->toStdString());
    if (identity.generation)
        writer.set("generation", unsignedValue(*identity.generation));
    writer.set("inode", unsignedValue(identity.inode));
    return writer.finish();
}

std::optional<FileIdentity> OperationJournalJSON::optionalIdentityAt(const JSONObjectReader &reader,
                                                                            std::string_view key)
{
    const CatalogJSONValue *value = reader.find(key);
    if (!value)
        return std::nullopt;
    // The nested reader is given the full path to this key, so an error inside the identity names
    // where it stands in the journal.
    return identityAt(JSONObjectReader(*value, reader.pathTo(key), decoder()));
}

FileIdentity OperationJournalJSON::identityAt(const JSONObjectReader &reader)
{
    // Device and inode are required, while the other members stay empty when they were not
    // recorded.
    FileIdentity identity{unsignedAt(reader, "device"), unsignedAt(reader, "inode")};
    identity.birthTime = reader.optionalInteger("birthTime");
    if (reader.find("generation"))
        identity.generation = unsignedAt(reader, "generation");
    if (const std::optional<std::string> fileSystem = reader.optionalString("fileSystem")) {
        // Only the names the program gives a file system: a kind and up to 16 bytes in hex.
        const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
        const std::string_view text(*fileSystem);
        // Both prefixes are five characters long; the minimum keeps substr from throwing on a
        // shorter text, which is then refused. "uuid:0a1b" passes as two bytes, "uuid:0a1" fails
        // for its odd length and "uuid:0A" for its upper case.
        const std::string_view digits = text.substr(std::min<std::size_t>(5, text.size()));
        if ((!text.starts_with("uuid:") && !text.starts_with("fsid:")) || digits.empty() || digits.size() > 32 ||
            digits.size() % 2 != 0 || !std::ranges::all_of(digits, isHex))
            corrupted(reader.pathTo("fileSystem"), "a file system is named in a form Pondlark does not write");
        identity.fileSystem = QString::fromStdString(*fileSystem);
    }
    return identity;
}

} // namespace pondlark
