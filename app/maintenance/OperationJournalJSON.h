// The one JSON writer and reader of the journals of operations on originals, shared by each
// kind's payload: dates as seconds since 2001, keys sorted, device and inode numbers as exact
// integer texts, and file URLs only in the one form the writer gives them. A journal is found in
// the program's data folder, where anything may have been left: a URL the writer would not have
// written is refused, never turned into a path.
#pragma once

#include "platform/FileIdentity.h"
#include "records/CatalogJSON.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pondlark {

class OperationJournalJSON {
public:
    static const CatalogJSONEncoder &encoder();
    static const CatalogJSONDecoder &decoder();
    // Pretty, keys sorted, slashes escaped.
    static QByteArray text(const CatalogJSONValue &value);
    // A journal's long lists are written element by element, so that each element is encoded on
    // its own (once and kept, or side by side on the pool): the journal's object is encoded with
    // those members empty and their elements put between the brackets afterwards.
    // One element of a list member of the journal's object as it stands in the whole text
    // (indented, without separator).
    static std::string listElementText(const CatalogJSONValue &value);
    // The text before the elements of the empty list member key of text (through its '[') and the
    // text after them (from its ']').
    static std::pair<std::string, std::string> splitAtEmptyList(const std::string &text, std::string_view key);
    // What stands between two elements of such a list.
    static constexpr std::string_view listSeparator = ",\n    ";
    // The elements, or those keeps answers true for, as they stand between a list's brackets.
    static void appendListElements(std::string &out, const std::vector<std::string> &elements,
                                   const std::function<bool(std::size_t)> &keeps = {});
    // The same for count elements that append writes into out, each in its turn.
    static void appendListElements(std::string &out, std::size_t count,
                                   const std::function<void(std::size_t)> &append);

    [[noreturn]] static void corrupted(const JSONCodingPath &path, const std::string &description);

    static CatalogJSONValue unsignedValue(std::uint64_t value);
    static std::uint64_t unsignedAt(const JSONObjectReader &reader, std::string_view key);

    // The writer's one form of a local path: an absolute file URL without host, percent-encoded;
    // a folder's ends in a slash.
    static std::string fileURLText(const QString &path, bool folder = false);
    static std::string fileURLText(const QUrl &url);
    // The text of fileURLText as a JSON string with its slashes escaped, as the journals write it.
    static void appendFileURLString(std::string &out, const QUrl &url);
    // Speed switch, on by default: a plain path (letters, digits, "-._~/", spaces) is spelled as
    // its URL here rather than through a QUrl, which gives the same text. Process-wide; for
    // benchmarks.
    static void setSpellsPlainPathsDirectly(bool spells);
    // The path of a URL text only when it is exactly what fileURLText gives for that path, and the
    // path is clean (a folder's with its slash, given without it); anything else is corrupted data.
    static QString pathOfURLText(const JSONObjectReader &reader, std::string_view key, const std::string &text,
                                 bool folder = false);
    static QString pathAt(const JSONObjectReader &reader, std::string_view key);
    static QUrl urlAt(const JSONObjectReader &reader, std::string_view key);
    static std::optional<QUrl> optionalURLAt(const JSONObjectReader &reader, std::string_view key);

    static CatalogJSONValue identityValue(const FileIdentity &identity);
    static std::optional<FileIdentity> optionalIdentityAt(const JSONObjectReader &reader,
                                                                   std::string_view key);
    // The members of an identity's object, read where they stand (in a rename's fingerprint too):
    // device and inode, and the birth time and generation where they were recorded.
    static FileIdentity identityAt(const JSONObjectReader &reader);
};

} // namespace pondlark
