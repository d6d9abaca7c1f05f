// The journal's stored form: member order, encodings, the versions read and what a reader refuses.
#include "maintenance/BatchRenameJournal.h"

#include "RenameFixture.h"
#include "legacy/PondlarkCatalogSnapshot.h"

#include <limits>

namespace pondlark {
namespace {

// Fixes the journal's stored text from both sides: what encoded() writes, checked as text, and
// what decoded() reads back or refuses. The round-trip, version and store tests start from this
// one sample and change single fields, so the numbers, ids and paths they search for come from
// here. Two further tests skip the journal and hold the path writer against QUrl's own output. The
// last one writes through the rename service and lists its folder. Changing a value here means
// changing the literals searched for below.
BatchRenameJournal sampleJournal()
{
    BatchRenameJournal journal;
    journal.operationID = *Uuid::parse("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    // Stored times count from 2001, not 1970: this value is written as plain 12.5, which the first
    // test looks for.
    journal.createdAt = secondsFrom1970To2001 + 12.5;
    BatchRenameMove move;
    move.id = *Uuid::parse("11111111-2222-4333-8444-555555555555");
    // The space is deliberate: it has to come out as %20 in the stored URL.
    move.source = QUrl::fromLocalFile("/photos/a b.jpg");
    move.temporary = QUrl::fromLocalFile("/photos/.pondlark-rename-X.tmp");
    move.destination = QUrl::fromLocalFile("/photos/001.jpg");
    // Above 2^63: exact only as an integer text.
    move.fingerprint = {std::numeric_limits<std::uint64_t>::max(), (std::uint64_t(1) << 53) + 1, 7,
                        QString(64, u'a')};
    journal.moves = {move};
    journal.purpose = QStringLiteral("rename-originals");
    journal.catalogURL = QUrl::fromLocalFile("/catalogs/Main.plk");
    // Source and destination repeat those of the move. Both sidecar members are empty, which lets
    // the first test check that they are left out of the text.
    journal.references = std::vector<BatchRenameReference>{
        {*Uuid::parse("99999999-8888-4777-8666-555555555555"), move.source, move.destination, std::nullopt,
         std::nullopt}};
    return journal;
}

TEST(BatchRenameJournal, WritesSortedMembersEscapedSlashesAndExactIntegers)
{
    const QByteArray text = sampleJournal().encoded();
    // Each search starts one past the previous hit, so a name listed twice, such as destination,
    // is matched at its later place. The closing quote and colon make it match a member name and
    // not a value. A missing name gives -1 and fails the expectation.
    const auto order = [&](const std::vector<const char *> &keys) {
        qsizetype last = -1;
        for (const char *key : keys) {
            const qsizetype at = text.indexOf(QByteArray("\"") + key + "\" :", last + 1);
            EXPECT_GT(at, last) << key;
            last = at;
        }
    };
    // Sorting holds within one object, not across the whole text: after "moves" come that move's
    // own members, with the fingerprint's four nested among them, and only then "operationID". The
    // destination, itemID and source near the end belong to the reference.
    order({"catalogURL", "createdAt", "kind", "moves", "destination", "fingerprint", "byteCount", "device",
           "inode", "sha256", "id", "isSidecar", "source", "temporary", "operationID", "purpose", "references",
           "destination", "itemID", "source", "version"});
    // Two layers of escaping meet here: the URL turns the space into %20, then the JSON string
    // writes each slash as \/.
    EXPECT_TRUE(text.contains("\"file:\\/\\/\\/photos\\/a%20b.jpg\""));
    EXPECT_TRUE(text.contains("18446744073709551615"));
    // This is 2^53 + 1, the first whole number a double cannot hold; passing through one would
    // give 9007199254740992.
    EXPECT_TRUE(text.contains("9007199254740993"));
    EXPECT_TRUE(text.contains("\"createdAt\" : 12.5"));
    EXPECT_TRUE(text.contains("\"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\""));
    // An empty optional member is left out altogether, not written as null.
    EXPECT_FALSE(text.contains("sidecarSource"));
    EXPECT_TRUE(text.contains('\n'));
}

TEST(BatchRenameJournal, ReadsBackWhatItWroteAndWritesItAgainTheSame)
{
    const BatchRenameJournal journal = sampleJournal();
    const BatchRenameJournal read = BatchRenameJournal::decoded(journal.encoded());
    EXPECT_EQ(read, journal);
    // Bytes are compared as well as values, so reading and writing again may not change the text
    // in any way.
    EXPECT_EQ(read.encoded(), journal.encoded());
    EXPECT_FALSE(read.moves[0].fingerprint.birthTime);

    // What tells a file from a later one given its number: in order among the fingerprint's
    // members, exact, and read back; journals written without it still read.
    BatchRenameJournal born = journal;
    born.moves[0].fingerprint.birthTime = std::int64_t(1'735'689'600'123'456'789);
    born.moves[0].fingerprint.generation = std::uint64_t(4'294'967'295);
    // A negative third value and an absent fourth must both survive the round trip.
    born.catalogIdentity = FileIdentity(3, 4, std::int64_t(-1), std::nullopt);
    const QByteArray bornText = born.encoded();
    // The number is part of the search because catalogIdentity sorts before moves: a bare member
    // name could match there instead of in the fingerprint.
    EXPECT_LT(bornText.indexOf("\"birthTime\" : 1735689600123456789"), bornText.indexOf("\"byteCount\""));
    EXPECT_LT(bornText.indexOf("\"device\" : 18446744073709551615"), bornText.indexOf("\"generation\" : 4294967295"));
    EXPECT_LT(bornText.indexOf("\"generation\""), bornText.indexOf("\"inode\" : 9007199254740993"));
    EXPECT_EQ(BatchRenameJournal::decoded(bornText), born);
    EXPECT_EQ(BatchRenameJournal::decoded(bornText).encoded(), bornText);

    // The name of the file system a remount keeps, between device and generation; only the
    // names the program gives are read back.
    BatchRenameJournal named = born;
    named.moves[0].fingerprint.fileSystem = QStringLiteral("uuid:107ae0b15690f24e8ea8b4e2d60899f8");
    const QByteArray namedText = named.encoded();
    EXPECT_LT(namedText.indexOf("\"device\""), namedText.indexOf("\"fileSystem\" : \"uuid:107ae0b15690f24e8ea8b4e2d60899f8\""));
    EXPECT_LT(namedText.indexOf("\"fileSystem\""), namedText.indexOf("\"generation\""));
    EXPECT_EQ(BatchRenameJournal::decoded(namedText), named);
    // The bad names cover an empty id, capitals, a short id, an unknown prefix, a path and an fsid
    // of 34 digits, where the accepted uuid has 32.
    for (const char *name : {"uuid:", "uuid:ABCD", "uuid:abc", "disk:abcd", "../../etc", "fsid:0011223344556677889900112233445566"}) {
        QByteArray bad = namedText;
        // The text around the name was just shown to decode, so the refusal can only come from the
        // name put in.
        bad.replace("uuid:107ae0b15690f24e8ea8b4e2d60899f8", name);
        EXPECT_THROW(BatchRenameJournal::decoded(bad), std::exception) << name;
    }

    // An undo journal without its optional members must lose their keys from the text and still
    // compare equal when read, with the members empty again.
    BatchRenameJournal undo = journal;
    undo.kind = BatchRenameJournal::Kind::undo;
    undo.catalogURL.reset();
    undo.references.reset();
    undo.purpose.reset();
    const QByteArray text = undo.encoded();
    EXPECT_FALSE(text.contains("catalogURL"));
    EXPECT_FALSE(text.contains("references"));
    EXPECT_EQ(BatchRenameJournal::decoded(text), undo);
}

// Moves and references encode element by element and side by side: the text must still be the
// whole journal's one pretty form, with every element in its place.
TEST(BatchRenameJournal, ALongJournalIsWrittenInTheOnePrettyForm)
{
    BatchRenameJournal journal = sampleJournal();
    // A copy, not a reference: push_back below may move the vector's storage, which would leave a
    // reference dangling.
    const BatchRenameMove first = journal.moves.front();
    // Starts at 1 because element 0 comes from the sample, giving 1500 moves and 1500 references.
    for (int index = 1; index < 1500; ++index) {
        BatchRenameMove move = first;
        move.id = Uuid::random();
        move.source = QUrl::fromLocalFile(QStringLiteral("/photos/%1.jpg").arg(index));
        move.destination = QUrl::fromLocalFile(QStringLiteral("/photos/renamed-%1.jpg").arg(index));
        // A different inode, id and path for each element make a swapped or repeated one show up
        // in the comparison.
        move.fingerprint.inode = std::uint64_t(index);
        journal.moves.push_back(move);
        journal.references->push_back({Uuid::random(), move.source, move.destination, std::nullopt, std::nullopt});
    }
    // Sidecars, and names that take QUrl's own escapes, in their places too.
    journal.moves[7].isSidecar = true;
    // The quote, backslash, percent, hash and question mark would each be misread in a URL or a
    // JSON string if copied through as they are.
    journal.moves[8].source = QUrl::fromLocalFile(QStringLiteral("/photos/\"quoted\" \\ 50% #1?.jpg"));
    journal.moves[9].destination = QUrl::fromLocalFile(QStringLiteral("/fotos/Caf\u00e9 \U0001F600.jpg"));
    (*journal.references)[8].sidecarSource = QUrl::fromLocalFile(QStringLiteral("/photos/8.xmp"));
    (*journal.references)[8].sidecarDestination = QUrl::fromLocalFile(QStringLiteral("/photos/[8]:{x}.xmp"));
    // The same moves with no references member, so the text is also checked with one long list
    // instead of two.
    BatchRenameJournal undo = journal;
    undo.references.reset();
    for (const BatchRenameJournal &each : {journal, undo}) {
        const QByteArray text = each.encoded();
        EXPECT_EQ(BatchRenameJournal::decoded(text), each);
        // The whole text is parsed and printed again by the general JSON printer. A comma, indent
        // or line break that the element-wise writer placed differently would break the byte
        // comparison.
        EXPECT_EQ(prettyCatalogJSON(parseCatalogJSON(text.toStdString()), true), text.toStdString());
    }
}

// Plain paths are written without a QUrl: the text must be QUrl's own all the same.
TEST(BatchRenameJournal, WritesEveryPathAsQUrlWritesIt)
{
    // Besides names needing escapes, the list holds shapes that QUrl treats specially: two leading
    // slashes name a host, and a relative path gives a file URL without a leading slash.
    const char16_t *paths[] = {u"/", u"/photos/IMG_0001.jpg", u"/photos/a b/c  d.jpg", u"/a/./b/../c~d_e-f.JPG",
                               u"/photos/.pondlark-rename-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.tmp",
                               u"/photos/50%.jpg", u"/photos/#1?.jpg", u"/photos/a+b,c;d=e!$&'()*@:.jpg",
                               u"/photos/[x]{y}<z>|^`.jpg", u"/photos/\\\"q\".jpg", u"/caf\u00e9/\u65e5.jpg",
                               u"/photos/tab\there", u"//host/share/a.jpg", u"relative/a.jpg", u"/photos/"};
    for (const char16_t *each : paths) {
        const QString path = QString::fromUtf16(each);
        for (const bool folder : {false, true}) {
            // A folder's URL ends in exactly one slash: "/photos/50%.jpg" gains one, while "/" and
            // "/photos/" stay as they are.
            const QString spelled = folder && !path.endsWith(u'/') ? path + u'/' : path;
            EXPECT_EQ(OperationJournalJSON::fileURLText(path, folder),
                      QUrl::fromLocalFile(spelled).toEncoded(QUrl::FullyEncoded).toStdString())
                << path.toStdString() << (folder ? " as a folder" : "");
        }
    }
}

// Every printable character, in a name and at the start of one, as a URL text and as the JSON
// string the journal holds: spelled directly where it may be, through QUrl otherwise, alike.
TEST(BatchRenameJournal, WritesEveryCharacterOfAPathAsQUrlWritesIt)
{
    for (char16_t character = 0x20; character < 0x7f; ++character) {
        // The character stands once inside a name and once right after the root. For "/" the
        // second path becomes "//x", which QUrl reads as a host.
        for (const QString &path : {QStringLiteral("/a") + QChar(character) + QStringLiteral("b/c.jpg"),
                                    QStringLiteral("/") + QChar(character) + QStringLiteral("x")}) {
            const std::string expected =
                QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded).toStdString();
            EXPECT_EQ(OperationJournalJSON::fileURLText(path), expected) << path.toStdString();
            std::string string;
            // This writer adds the JSON quoting as well. The expected string is built in two
            // steps, QUrl's text first and then the general JSON escaping, so a direct spelling
            // has to match both.
            OperationJournalJSON::appendFileURLString(string, QUrl::fromLocalFile(path));
            std::string escaped;
            json::appendText(escaped, expected, true);
            EXPECT_EQ(string, escaped) << path.toStdString();
        }
    }
}

TEST(BatchRenameJournal, AcceptsVersionsOneAndTwoAndRefusesTheRest)
{
    const QByteArray written = sampleJournal().encoded();
    // The replacement depends on the exact spelling "version" : 2. If the writer's spacing or
    // current version changes, nothing is replaced and these checks read the unchanged text.
    const auto withVersion = [&](const char *version) {
        QByteArray text = written;
        text.replace("\"version\" : 2", QByteArray("\"version\" : ") + version);
        return text;
    };
    // A version 1 journal keeps its number when read; it is not raised to 2.
    EXPECT_EQ(BatchRenameJournal::decoded(withVersion("1")).version, 1);
    const QString unsupported = QStringLiteral("The rename recovery journal is invalid: unsupported or empty journal");
    EXPECT_EQ(testing::failureOf([&] { BatchRenameJournal::decoded(withVersion("3")); }), unsupported);

    // A journal without moves can be written but not read: decoding refuses it with the same
    // message as an unknown version.
    BatchRenameJournal empty = sampleJournal();
    empty.moves.clear();
    EXPECT_EQ(testing::failureOf([&] { BatchRenameJournal::decoded(empty.encoded()); }), unsupported);

    QByteArray badKind = written;
    badKind.replace("\"kind\" : \"rename\"", "\"kind\" : \"redo\"");
    const QString kindFailure = testing::failureOf([&] { BatchRenameJournal::decoded(badKind); });
    // Just the prefix and the offending word are fixed, leaving the rest of the wording free to
    // change.
    EXPECT_TRUE(kindFailure.startsWith("The rename recovery journal is invalid: ")) << kindFailure.toStdString();
    EXPECT_TRUE(kindFailure.contains("redo")) << kindFailure.toStdString();

    const QString notJSON = testing::failureOf([] { BatchRenameJournal::decoded("not json"); });
    EXPECT_TRUE(notJSON.startsWith("The rename recovery journal is invalid: ")) << notJSON.toStdString();

    // Renaming the key leaves the value in place, so the failure has to name the member that is
    // missing.
    QByteArray missingKey = written;
    missingKey.replace("\"isSidecar\"", "\"isSomething\"");
    EXPECT_TRUE(testing::failureOf([&] { BatchRenameJournal::decoded(missingKey); }).contains("isSidecar"));

    // Byte counts are unsigned; a negative one must be refused, not wrapped round to a huge size.
    QByteArray negative = written;
    negative.replace("\"byteCount\" : 7", "\"byteCount\" : -7");
    EXPECT_TRUE(testing::failureOf([&] { BatchRenameJournal::decoded(negative); })
                    .startsWith("The rename recovery journal is invalid: "));
}

TEST(BatchRenameJournal, TheStoreListsOnlyJournalNames)
{
    const testing::RenameFolder folder;
    const BatchOriginalRenameService service = folder.service();
    const BatchRenameJournal journal = sampleJournal();
    service.writeJournal(journal, service.journalURL(journal.operationID));
    // Two near misses: the right prefix with a capital extension, and the right extension with
    // another prefix. Both hold valid JSON, so it is the name that keeps them out of the list.
    testing::writeFile(folder.journals() + "/batch-original-rename-X.JSON", "{}");
    testing::writeFile(folder.journals() + "/other-X.json", "{}");
    const std::vector<QUrl> urls = service.journalURLs();
    // Stops the test here on a wrong count, since the next lines index the first element.
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(QFileInfo(urls[0].toLocalFile()).fileName(),
              "batch-original-rename-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.json");
    EXPECT_EQ(service.readJournal(urls[0]), journal);
}

} // namespace
} // namespace pondlark
