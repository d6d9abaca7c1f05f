// Window commands and requests: equality, hashing, the stored form, and the dispatcher's claims.
#include "document/PondlarkWindowCommand.h"

#include <QSet>
#include <gtest/gtest.h>

#include <vector>

namespace pondlark {
namespace {

using Command = PondlarkWindowCommandDispatcher::Command;
using Kind = Command::Kind;

// One command of each kind, shared by the round-trip test and the test of distinct values, which
// expects seven. A new kind needs an entry here and a higher count there. The addresses hold a
// space, a number sign and accented letters on purpose, since these are what a careless stored
// form would damage.
std::vector<Command> everyCase()
{
    const QUrl catalog = QUrl::fromLocalFile(QStringLiteral("/Volumes/Photos/Family.plk"));
    return {
        Command::of(Kind::newCatalog),
        Command::openCatalogSession(Uuid::random()),
        Command::withURL(Kind::openCatalogFile, catalog),
        Command::withURL(Kind::openExternalCatalogFile, QUrl::fromLocalFile(QStringLiteral("/photos/a b#c.json"))),
        Command::of(Kind::openIViewCatalog),
        Command::withURL(Kind::openRecentCatalog, catalog),
        Command::importMediaURLs({QUrl::fromLocalFile(QStringLiteral("/photos/one.jpg")),
                                  QUrl::fromLocalFile(QStringLiteral("/photos/Été"))}),
    };
}

// Turns the outcome into text: the error's message, or the word "decoded" when nothing was thrown.
// Tests can so compare an exact message, or just require that the result is not "decoded". Any
// other exception type passes through and fails the test.
QString decodingFailure(const QByteArray &json)
{
    try {
        decodeWindowCommand(json);
    } catch (const WindowRequestDecodingError &error) {
        return QString::fromStdString(error.what());
    }
    return QStringLiteral("decoded");
}

TEST(PondlarkWindowCommand, EveryCaseSurvivesItsStoredForm)
{
    for (const Command &command : everyCase()) {
        const PondlarkWindowRequest request{Uuid::random(), command};
        const QByteArray stored = encodeWindowRequest(request);
        EXPECT_EQ(decodeWindowRequest(stored), request) << stored.constData();
        // Equal requests must have equal hashes, or a set or hash table would fail to find a
        // request restored from its stored form.
        EXPECT_EQ(qHash(decodeWindowRequest(stored)), qHash(request));
    }
    // An empty list is a valid payload: it comes back as an import of nothing, not as a decoding
    // error.
    const auto empty = decodeWindowCommand(encodeWindowCommand(Command::importMediaURLs({})));
    EXPECT_EQ(empty.kind, Kind::importMediaURLs);
    EXPECT_TRUE(empty.urls.isEmpty());
}

TEST(PondlarkWindowCommand, StoredFormNamesTheCaseWithItsPayloadUnderZero)
{
    const Uuid id = *Uuid::parse("6A2B6F0E-0C39-4C5B-9D5E-2F7B0E4A1C11");
    // The comparison is byte for byte, so it fixes the key order, the upper-case identifier and
    // the empty object written for a case without payload.
    EXPECT_EQ(encodeWindowRequest({id, Command::of(Kind::newCatalog)}),
              QByteArrayLiteral(R"({"id":"6A2B6F0E-0C39-4C5B-9D5E-2F7B0E4A1C11","command":{"newCatalog":{}}})"));
    EXPECT_EQ(encodeWindowCommand(Command::withURL(Kind::openRecentCatalog, QUrl::fromLocalFile("/c/A.plk"))),
              QByteArrayLiteral(R"({"openRecentCatalog":{"_0":"file:///c/A.plk"}})"));
}

TEST(PondlarkWindowCommand, AURLIsHeldInTheFormItIsWrittenBackIn)
{
    // The escape %41 is a plain A that needed no escaping, while %20 is a space that does.
    // Decoding brings both to one form.
    const Command decoded = decodeWindowCommand(R"({"openCatalogFile":{"_0":"file:///a%20b/%41.plk"}})");
    EXPECT_EQ(decoded.url.toLocalFile(), QStringLiteral("/a b/A.plk"));
    // If the address were held just as it was read, a command could differ from itself after one
    // more trip through the stored form.
    EXPECT_EQ(decodeWindowCommand(encodeWindowCommand(decoded)), decoded);
    // Text whose fragment holds further "#" is kept as it will be written back.
    const Command fragment = decodeWindowCommand(R"({"openCatalogFile":{"_0":"k###madg"}})");
    // Compares stored texts, not commands: writing, reading and writing again must give the same
    // bytes.
    EXPECT_EQ(encodeWindowCommand(decodeWindowCommand(encodeWindowCommand(fragment))), encodeWindowCommand(fragment));
    EXPECT_EQ(decodingFailure(R"({"openCatalogFile":{"_0":""}})"), QStringLiteral("Invalid URL string."));
}

TEST(PondlarkWindowCommand, DecodingRefusesWhatIsNotExactlyOneCase)
{
    const QString wrongCount = QStringLiteral("Invalid number of keys found, expected one.");
    // The number that counts is that of recognized keys: none here, two on the next line, and none
    // again for a key that differs only in its first letter.
    EXPECT_EQ(decodingFailure("{}"), wrongCount);
    EXPECT_EQ(decodingFailure(R"({"newCatalog": {}, "openIViewCatalog": {}})"), wrongCount);
    // Keys match exactly.
    EXPECT_EQ(decodingFailure(R"({"NewCatalog": {}})"), wrongCount);
    // An unknown key beside one case is ignored.
    EXPECT_EQ(decodeWindowCommand(R"({"newCatalog": {}, "later": 1})"), Command::of(Kind::newCatalog));
    // A payload case without its payload, or with the wrong kind of payload.
    EXPECT_NE(decodingFailure(R"({"openCatalogFile": {}})"), QStringLiteral("decoded"));
    // From here on only the refusal is required; the wording of the message is left open.
    EXPECT_NE(decodingFailure(R"({"openCatalogSession": {"_0": "not-a-uuid"}})"), QStringLiteral("decoded"));
    EXPECT_NE(decodingFailure(R"({"importMediaURLs": {"_0": "file:///one"}})"), QStringLiteral("decoded"));
    EXPECT_NE(decodingFailure("not json"), QStringLiteral("decoded"));

    try {
        // The fault lies inside the nested command. The error must name that key as its path and
        // still carry the same message as when the command is decoded alone.
        decodeWindowRequest(R"({"id":"6A2B6F0E-0C39-4C5B-9D5E-2F7B0E4A1C11","command":{}})");
        // Reached only if decoding succeeds, which would otherwise let the test pass without
        // checking the error.
        FAIL() << "decoded";
    } catch (const WindowRequestDecodingError &error) {
        EXPECT_EQ(error.codingPath, QStringLiteral("command"));
        EXPECT_EQ(QString::fromStdString(error.what()), wrongCount);
    }
    EXPECT_THROW(decodeWindowRequest(R"({"command":{"newCatalog":{}}})"), WindowRequestDecodingError);
}

TEST(PondlarkWindowCommand, EqualityFollowsCaseAndPayloadAndRequestsDifferByIdentifier)
{
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/c/A.plk"));
    EXPECT_EQ(Command::withURL(Kind::openCatalogFile, url), Command::withURL(Kind::openCatalogFile, url));
    // The same address under another kind is another command, so the kind takes part in the
    // comparison along with the payload.
    EXPECT_NE(Command::withURL(Kind::openCatalogFile, url), Command::withURL(Kind::openRecentCatalog, url));
    // The order of the addresses counts: the same two files the other way round make a different
    // import.
    EXPECT_NE(Command::importMediaURLs({url, QUrl::fromLocalFile("/b")}),
              Command::importMediaURLs({QUrl::fromLocalFile("/b"), url}));
    const PondlarkWindowRequest first{Uuid::random(), Command::of(Kind::newCatalog)};
    const PondlarkWindowRequest second{Uuid::random(), Command::of(Kind::newCatalog)};
    // The two commands are equal, so only the identifier can tell the requests apart. Asking for
    // the same thing twice gives two requests.
    EXPECT_NE(first, second);
    const auto cases = everyCase();
    const QSet<Command> distinct{cases.begin(), cases.end()};
    // The set merges equal values, so seven entries left from seven commands means that no two
    // kinds compare as equal.
    EXPECT_EQ(distinct.size(), 7);
}

TEST(PondlarkWindowCommandDispatcher, OnlyTheNewestPostingCanBeClaimedAndOnlyOnce)
{
    PondlarkWindowCommandDispatcher dispatcher;
    int notifications = 0;
    QObject::connect(&dispatcher, &PondlarkWindowCommandDispatcher::pendingCommandChanged, [&] { ++notifications; });
    const Uuid first = dispatcher.post(Command::of(Kind::newCatalog));
    // There is one pending place: the second posting takes it over and the first identifier
    // becomes stale.
    const Uuid second = dispatcher.post(Command::of(Kind::openIViewCatalog));
    EXPECT_NE(first, second);
    // A stale claim is refused and must leave the newer command in place, which the next two
    // checks confirm.
    EXPECT_FALSE(dispatcher.consumePendingCommand(first));
    ASSERT_TRUE(dispatcher.pendingCommand());
    EXPECT_EQ(dispatcher.pendingCommand()->command, Command::of(Kind::openIViewCatalog));
    EXPECT_TRUE(dispatcher.consumePendingCommand(second));
    EXPECT_FALSE(dispatcher.pendingCommand());
    EXPECT_FALSE(dispatcher.consumePendingCommand(second));
    // Two postings and one successful claim make three. The refused claims, one stale and one
    // repeated, change nothing and send no signal.
    EXPECT_EQ(notifications, 3);
}

} // namespace
} // namespace pondlark
