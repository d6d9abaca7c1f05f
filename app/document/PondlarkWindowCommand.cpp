// The dispatcher's claim protocol and the stored form of window requests.
#include "document/PondlarkWindowCommand.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <array>
#include <string_view>
#include <utility>

namespace pondlark {

namespace {

using Command = PondlarkWindowCommandDispatcher::Command;
using Kind = Command::Kind;

// These names are the stored form, read and written through this one table. Changing a name makes
// requests stored under the old one fail to decode, and a kind without a row would be written
// under an empty key. The order of rows has no effect on the result.
constexpr std::array<std::pair<Kind, std::string_view>, 7> caseNames{{
    {Kind::newCatalog, "newCatalog"},
    {Kind::openCatalogSession, "openCatalogSession"},
    {Kind::openCatalogFile, "openCatalogFile"},
    {Kind::openExternalCatalogFile, "openExternalCatalogFile"},
    {Kind::openIViewCatalog, "openIViewCatalog"},
    {Kind::openRecentCatalog, "openRecentCatalog"},
    {Kind::importMediaURLs, "importMediaURLs"},
}};

QString caseName(Kind kind)
{
    for (const auto &[each, name] : caseNames)
        if (each == kind)
            return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    return {};
}

// Encoding, equality and hashing all ask this, so they agree on which kinds use the url field.
// Decoding does not: its switch lists the same kinds itself and has to be kept in step.
bool carriesURL(Kind kind)
{
    return kind == Kind::openCatalogFile || kind == Kind::openExternalCatalogFile ||
           kind == Kind::openRecentCatalog;
}

// Builds the position reported in decoding errors. The root is the empty path, so the first key
// stands without a dot, and deeper steps give for example "command.importMediaURLs._0.2" for the
// third URL of a request.
QString joinedPath(const QString &path, const QString &key)
{
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

// Being noreturn, it lets the decoders go on after a failed check without an else branch: the code
// below a check can rely on the condition it tested.
[[noreturn]] void fail(const QString &path, const QString &description)
{
    throw WindowRequestDecodingError(path, description);
}

QJsonValue encodedURL(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

// Strict parsing refuses malformed text where the tolerant mode would try to repair it. The value
// returned is the reparsed, fully encoded form and not the first reading.
QUrl decodedURL(const QJsonValue &value, const QString &path)
{
    if (!value.isString())
        fail(path, QStringLiteral("Expected to decode a URL but found another value."));
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || value.toString().isEmpty())
        fail(path, QStringLiteral("Invalid URL string."));
    // Held in the form it is written back in, so that a restored request stores as it was read;
    // text that does not settle on one form is no URL we wrote.
    const QUrl canonical(url.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    // Encodes and parses once more and expects an equal URL, which shows that writing the value
    // out and reading it back no longer changes it.
    if (!canonical.isValid() || QUrl(canonical.toString(QUrl::FullyEncoded), QUrl::StrictMode) != canonical)
        fail(path, QStringLiteral("Invalid URL string."));
    return canonical;
}

Uuid decodedUuid(const QJsonValue &value, const QString &path)
{
    if (!value.isString())
        fail(path, QStringLiteral("Expected to decode a UUID but found another value."));
    const auto parsed = Uuid::parse(value.toString().toStdString());
    if (!parsed)
        fail(path, QStringLiteral("Attempted to decode UUID from invalid UUID string."));
    return *parsed;
}

// Produces an object with a single key, the case name, whose value is the payload object. Kinds
// without a payload still get an empty one, as in {"newCatalog":{}}, because decoding insists on
// an object there.
QJsonObject encodedCommand(const Command &command)
{
    QJsonObject payload;
    if (command.kind == Kind::openCatalogSession)
        payload.insert(QStringLiteral("_0"), QString::fromStdString(command.sessionID.uuidString()));
    else if (carriesURL(command.kind))
        payload.insert(QStringLiteral("_0"), encodedURL(command.url));
    else if (command.kind == Kind::importMediaURLs) {
        // An empty list is still written as "_0":[], since decoding treats an absent "_0" as an
        // error. The order of the URLs is kept, and equality depends on it.
        QJsonArray urls;
        for (const QUrl &url : command.urls)
            urls.append(encodedURL(url));
        payload.insert(QStringLiteral("_0"), urls);
    }
    QJsonObject object;
    object.insert(caseName(command.kind), payload);
    return object;
}

// Only names from the table are counted, so an unknown key beside a known one is ignored:
// {"newCatalog":{},"x":1} decodes as newCatalog. No known name, or two of them, is an error. The
// path is where this value sits in the whole, and prefixes every error reported from here.
Command decodedCommand(const QJsonValue &value, const QString &path)
{
    if (!value.isObject())
        fail(path, QStringLiteral("Expected to decode a keyed container but found another value."));
    const QJsonObject object = value.toObject();
    std::optional<Kind> found;
    int count = 0;
    for (const auto &[kind, name] : caseNames) {
        if (object.contains(QLatin1String(name.data(), static_cast<qsizetype>(name.size())))) {
            found = kind;
            ++count;
        }
    }
    if (count != 1)
        fail(path, QStringLiteral("Invalid number of keys found, expected one."));
    const QString key = caseName(*found);
    const QString nestedPath = joinedPath(path, key);
    const QJsonValue nested = object.value(key);
    if (!nested.isObject())
        fail(nestedPath, QStringLiteral("Expected to decode a keyed container but found another value."));
    const QJsonObject payload = nested.toObject();
    const QString payloadPath = joinedPath(nestedPath, QStringLiteral("_0"));
    // Called only by the cases that have a payload, so newCatalog and openIViewCatalog accept an
    // empty object and disregard anything inside it.
    const auto required = [&]() -> QJsonValue {
        if (!payload.contains(QStringLiteral("_0")))
            fail(payloadPath, QStringLiteral("No value associated with key \"_0\"."));
        return payload.value(QStringLiteral("_0"));
    };
    switch (*found) {
    case Kind::newCatalog:
    case Kind::openIViewCatalog:
        return Command::of(*found);
    case Kind::openCatalogSession:
        return Command::openCatalogSession(decodedUuid(required(), payloadPath));
    case Kind::openCatalogFile:
    case Kind::openExternalCatalogFile:
    case Kind::openRecentCatalog:
        return Command::withURL(*found, decodedURL(required(), payloadPath));
    case Kind::importMediaURLs: {
        const QJsonValue list = required();
        if (!list.isArray())
            fail(payloadPath, QStringLiteral("Expected to decode an array but found another value."));
        QList<QUrl> urls;
        const QJsonArray array = list.toArray();
        // One bad URL fails the whole command; no shortened list is returned. The index goes into
        // the path so that the error names the element.
        for (qsizetype index = 0; index < array.size(); ++index)
            urls.append(decodedURL(array.at(index), joinedPath(payloadPath, QString::number(index))));
        return Command::importMediaURLs(std::move(urls));
    }
    }
    fail(path, QStringLiteral("Invalid number of keys found, expected one."));
}

// Callers get either an object or an array. An array passes here and is turned down by the
// caller's own object check, which reports a wrong kind of value and not invalid JSON.
QJsonValue parsed(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        fail(QString(), QStringLiteral("The given data was not valid JSON."));
    if (document.isObject())
        return document.object();
    return document.array();
}

} // namespace

// Fields that the kind does not use are ignored, so leftovers in them cannot make two commands
// differ. The hash below must follow the same choice of fields.
bool operator==(const Command &left, const Command &right)
{
    if (left.kind != right.kind)
        return false;
    if (left.kind == Kind::openCatalogSession)
        return left.sessionID == right.sessionID;
    if (carriesURL(left.kind))
        return left.url == right.url;
    if (left.kind == Kind::importMediaURLs)
        return left.urls == right.urls;
    return true;
}

// The command is in place before the signal, so an observer can read and claim it from within its
// slot. The identifier is returned from a local copy because by then a slot may have cleared the
// pending command or posted another.
Uuid PondlarkWindowCommandDispatcher::post(Command command)
{
    const Uuid id = Uuid::random();
    pendingCommand_ = PendingCommand{id, std::move(command)};
    Q_EMIT pendingCommandChanged();
    return id;
}

// Comparing identifiers keeps a window that holds an older one from clearing a newer posting. The
// command is cleared before the signal, so observers find none pending, and a second claim with
// the same identifier returns false. The argument may refer to the pending command's own
// identifier, so it must not be read after the reset.
bool PondlarkWindowCommandDispatcher::consumePendingCommand(const Uuid &id)
{
    if (!pendingCommand_ || pendingCommand_->id != id)
        return false;
    pendingCommand_.reset();
    Q_EMIT pendingCommandChanged();
    return true;
}

// Feeds the kind and just the fields that equality compares for it. Feeding an unused field would
// let equal commands hash differently and break lookups in hash containers.
std::size_t qHash(const Command &command, std::size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, static_cast<int>(command.kind));
    if (command.kind == Kind::openCatalogSession)
        seed = combine(seed, std::hash<Uuid>{}(command.sessionID));
    else if (carriesURL(command.kind))
        seed = combine(seed, ::qHash(command.url));
    else if (command.kind == Kind::importMediaURLs) {
        seed = combine(seed, command.urls.size());
        for (const QUrl &url : command.urls)
            seed = combine(seed, ::qHash(url));
    }
    return seed;
}

std::size_t qHash(const PondlarkWindowRequest &request, std::size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, std::hash<Uuid>{}(request.id));
    return qHash(request.command, seed);
}

QByteArray encodeWindowCommand(const Command &command)
{
    return QJsonDocument(encodedCommand(command)).toJson(QJsonDocument::Compact);
}

// Starts at the empty path, so an error in a command stored alone reads "openCatalogSession._0",
// while the same error inside a request is prefixed with "command.".
Command decodeWindowCommand(const QByteArray &json)
{
    return decodedCommand(parsed(json), QString());
}

// The identifier is inserted without escaping, which relies on the UUID text holding no quotes or
// backslashes. A request for a new catalog ends in "command":{"newCatalog":{}}}.
QByteArray encodeWindowRequest(const PondlarkWindowRequest &request)
{
    // Written by hand: QJsonObject sorts its keys, and the stored form has "id" first.
    return QByteArrayLiteral("{\"id\":\"") + QByteArray::fromStdString(request.id.uuidString()) +
           QByteArrayLiteral("\",\"command\":") + encodeWindowCommand(request.command) +
           QByteArrayLiteral("}");
}

// Keys are looked up by name, so their order in the text does not matter here. Both must be
// present, and "id" is checked first, so it is the one reported when both are absent.
PondlarkWindowRequest decodeWindowRequest(const QByteArray &json)
{
    const QJsonValue value = parsed(json);
    if (!value.isObject())
        fail(QString(), QStringLiteral("Expected to decode a keyed container but found another value."));
    const QJsonObject object = value.toObject();
    if (!object.contains(QStringLiteral("id")))
        fail(QStringLiteral("id"), QStringLiteral("No value associated with key \"id\"."));
    if (!object.contains(QStringLiteral("command")))
        fail(QStringLiteral("command"), QStringLiteral("No value associated with key \"command\"."));
    PondlarkWindowRequest request;
    request.id = decodedUuid(object.value(QStringLiteral("id")), QStringLiteral("id"));
    request.command = decodedCommand(object.value(QStringLiteral("command")), QStringLiteral("command"));
    return request;
}

} // namespace pondlark
