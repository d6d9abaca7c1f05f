// Sidecar files on disk: where they lie, reading them, and writes that keep other tools' properties.
#include "metadata/SidecarSyncRules.h"
#include "metadata/XMPSidecarManager.h"
#include "support/FileBytes.h"
#include "support/UnprivilegedChild.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <map>

#include <sys/stat.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace pondlark {
namespace {

using testing::readFile;
using testing::writeFile;

// What the exiv2 tool writes for a sidecar: its library's packet in the compact form, simple
// properties as attributes of the description.
QByteArray exiv2Packet(const std::vector<std::pair<std::string, std::string>> &values, bool compact = true)
{
    // Repeated calls do no further work, so each helper that builds a packet can make the call for
    // itself.
    Exiv2::XmpParser::initialize();
    Exiv2::XmpData data;
    for (const auto &[key, value] : values) {
        // These two keys hold lists. The text goes in as one item of an unordered bag, so "ice"
        // gives a bag with the single item ice, and a comma in the text would not split it.
        if (key == "Xmp.dc.subject" || key == "Xmp.lr.hierarchicalSubject") {
            Exiv2::XmpArrayValue bag(Exiv2::xmpBag);
            bag.read(value);
            // The container stores a copy of the value, so the local bag may go out of scope after
            // this.
            data.add(Exiv2::XmpKey(key), &bag);
        } else {
            // For other keys the library picks the value type from the property. With Xmp.dc.title
            // the text "lang=x-default Winter" becomes a language alternative whose x-default
            // entry is Winter.
            data[key] = value;
        }
    }
    std::string packet;
    // Zero means success. The check is an EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    EXPECT_EQ(Exiv2::XmpParser::encode(packet, data, compact ? Exiv2::XmpParser::useCompactFormat : 0), 0);
    return QByteArray::fromStdString(packet);
}

XMPSidecar sampleSidecar()
{
    XMPSidecar::Texts texts;
    texts.title = QStringLiteral("Harbour");
    texts.city = QStringLiteral("Kiel");
    // No label text is given, only a colour, so the label comes from the colour. The tests compare
    // whole records with this one, so a field added here takes part in each of those comparisons.
    return XMPSidecar::make({QStringLiteral("boat"), QStringLiteral("water")}, {QStringLiteral("Places|Kiel")}, 3,
                            ColorLabel::yellow, std::nullopt, texts);
}

TEST(XMPSidecarManagerPaths, SidecarTakesTheNameWithoutItsLastExtension)
{
    // Only the last dot within the file name starts an extension: scan.2019.tif keeps .2019. The
    // dot in the folder a.b does not count, and neither does the leading dot of .hidden, which
    // belongs to the name.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("/a/IMG_0042.CR2"), QStringLiteral("/a/IMG_0042.xmp")},
        {QStringLiteral("/a/scan.2019.tif"), QStringLiteral("/a/scan.2019.xmp")},
        {QStringLiteral("/a/README"), QStringLiteral("/a/README.xmp")},
        {QStringLiteral("/a.b/README"), QStringLiteral("/a.b/README.xmp")},
        {QStringLiteral("/a/.hidden"), QStringLiteral("/a/.hidden.xmp")},
    };
    for (const auto &[original, sidecar] : cases)
        EXPECT_EQ(XMPSidecarManager::sidecarPath(original), sidecar) << original.toStdString();
}

TEST(XMPSidecarManagerPaths, FindsTheSidecarWithItsExtensionInAnyCase)
{
    QTemporaryDir folder;
    const QString original = folder.filePath(QStringLiteral("IMG_1.CR2"));
    // Without a sidecar both calls answer with an empty optional. A missing file is an ordinary
    // state and not a read error.
    EXPECT_EQ(XMPSidecarManager::existingSidecarPath(original), std::nullopt);
    EXPECT_EQ(XMPSidecarManager::readSidecar(original), std::nullopt);
    // On a file system that tells letter cases apart, IMG_1.XMP is not the file that sidecarPath
    // names (IMG_1.xmp), so the lookup has to find it by comparing extensions without regard to
    // case.
    writeFile(folder.filePath(QStringLiteral("IMG_1.XMP")), XMPSidecarFormat::packet(sampleSidecar()));
    EXPECT_EQ(XMPSidecarManager::existingSidecarPath(original), folder.filePath(QStringLiteral("IMG_1.XMP")));
    EXPECT_EQ(XMPSidecarManager::readSidecar(original), sampleSidecar());
    // The write goes into the file that is there, not beside it.
    XMPSidecarManager::write(XMPSidecar::make({}, {}, 1, std::nullopt, std::nullopt, {}), original);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("IMG_1.XMP")});
    // The rating went from 3 to 1, so the file that was found really received the new record.
    EXPECT_EQ(XMPSidecarManager::readSidecar(original)->rating, 1);
}

TEST(XMPSidecarManagerRead, ReadsWhatTheExiv2ToolWrites)
{
    QTemporaryDir folder;
    const QString original = folder.filePath(QStringLiteral("photo.jpg"));
    // The compact form stores Rating, Label and the other simple values as attributes, while the
    // keyword and the title are nested elements, so one file takes the reader through both paths.
    // Xmp.iptc.Location is the library's key for the property our packets write with the
    // Iptc4xmpCore prefix.
    writeFile(XMPSidecarManager::sidecarPath(original),
              exiv2Packet({{"Xmp.xmp.Rating", "5"},
                           {"Xmp.xmp.Label", "Blue"},
                           {"Xmp.photoshop.City", "Oslo"},
                           {"Xmp.photoshop.Headline", "Fjord"},
                           {"Xmp.iptc.Location", "Aker Brygge"},
                           {"Xmp.dc.subject", "ice"},
                           {"Xmp.dc.title", "lang=x-default Winter"}}));
    const std::optional<XMPSidecar> read = XMPSidecarManager::readSidecar(original);
    // Stops here when nothing was read, since the lines below dereference the optional.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rating, 5);
    EXPECT_EQ(read->colorLabel, ColorLabel::blue);
    EXPECT_EQ(read->city, QStringLiteral("Oslo"));
    EXPECT_EQ(read->headline, QStringLiteral("Fjord"));
    EXPECT_EQ(read->location, QStringLiteral("Aker Brygge"));
    EXPECT_EQ(read->keywords, QStringList{QStringLiteral("ice")});
    // The "lang=x-default" part is the library's input syntax for choosing a language and must not
    // turn up in the title.
    EXPECT_EQ(read->title, QStringLiteral("Winter"));
}

TEST(XMPSidecarManagerRead, AFileAtTheSizeLimitIsReadAndOneByteMoreIsRefused)
{
    QTemporaryDir folder;
    const QString original = folder.filePath(QStringLiteral("photo.jpg"));
    const QByteArray packet = XMPSidecarFormat::packet(sampleSidecar());
    // The filler is the limit less the packet's length, so packet and spaces together come to
    // exactly maximumSidecarBytes.
    QByteArray atLimit = packet;
    // Space after the packet is allowed XML, so only the size decides.
    atLimit.append(QByteArray(XMPSidecarFormat::maximumSidecarBytes - packet.size(), ' '));
    writeFile(XMPSidecarManager::sidecarPath(original), atLimit);
    // The limit itself is still allowed. The trailing spaces must not change the record either,
    // hence the comparison with the whole sample.
    EXPECT_EQ(XMPSidecarManager::readSidecar(original), sampleSidecar());
    writeFile(XMPSidecarManager::sidecarPath(original), atLimit + ' ');
    try {
        (void)XMPSidecarManager::readSidecar(original);
        // Reached only when the read returned without throwing.
        ADD_FAILURE() << "a sidecar over the limit was read";
    } catch (const XMPSidecarReadError &error) {
        // The text is checked as well as the type, because a parse failure throws the same error
        // type and would otherwise pass for a refusal by size.
        EXPECT_TRUE(error.description().contains(QStringLiteral("larger than 16 MB"))) << error.what();
    }
}

// What stands at the name after the sidecar was found there (a swap in between) is read only when
// it is a regular file: a FIFO without a writer would hold the reading thread for ever.
TEST(XMPSidecarManagerRead, AFIFOOrAFolderAtTheFoundNameIsRefusedWithoutWaiting)
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath(QStringLiteral("fifo.xmp"));
    // The owner may read the FIFO, so its kind and not a missing permission has to be the reason
    // for the refusal.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString subfolder = folder.filePath(QStringLiteral("folder.xmp"));
    ASSERT_TRUE(QDir().mkdir(subfolder));
    // readSidecarAt takes the path of the sidecar itself and so skips the lookup that readSidecar
    // does from the photo's path. That lets the test place something else at a name that counts as
    // already found.
    for (const QString &path : {fifo, subfolder}) {
        try {
            (void)XMPSidecarManager::readSidecarAt(path);
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const XMPSidecarReadError &error) {
            // The whole sentence is compared, so an error from opening or parsing the path would
            // not be accepted in its place. The message carries the file name without its folder.
            EXPECT_EQ(error.description(), QStringLiteral("The sidecar %1 could not be read: it is not a regular file")
                                               .arg(QFileInfo(path).fileName()));
        }
    }
}

// A sidecar is the regular file at its own name: a link there, to another folder's sidecar say,
// is none, and a link put there after the look is not read through.
TEST(XMPSidecarManagerRead, ALinkAtTheSidecarsNameIsNoSidecarAndIsNotReadThrough)
{
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    const QString original = folder.filePath(QStringLiteral("photo.jpg"));
    const QString target = elsewhere.filePath(QStringLiteral("photo.xmp"));
    // The target is a complete, valid sidecar. A reader that followed the link would succeed, so
    // the refusal below can only come from the link.
    writeFile(target, XMPSidecarFormat::packet(sampleSidecar()));
    ASSERT_TRUE(QFile::link(target, XMPSidecarManager::sidecarPath(original)));
    // The lookup passes over the link, and readSidecar then reports no sidecar instead of an
    // error.
    EXPECT_EQ(XMPSidecarManager::existingSidecarPath(original), std::nullopt);
    EXPECT_EQ(XMPSidecarManager::readSidecar(original), std::nullopt);
    // Going straight to the path stands for a link that appears between the lookup and the read.
    // Here the answer is an error, because the caller was told that a sidecar is there.
    try {
        (void)XMPSidecarManager::readSidecarAt(XMPSidecarManager::sidecarPath(original));
        ADD_FAILURE() << "read through a link";
    } catch (const XMPSidecarReadError &error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("The sidecar photo.xmp could not be read: it is a symbolic link, not a regular file"));
    }
}

TEST(XMPSidecarManagerWrite, AFileOfOurPropertiesOnlyIsReplacedByThePacketAsItStands)
{
    QTemporaryDir folder;
    const QString original = folder.filePath(QStringLiteral("photo.jpg"));
    const QString sidecar = XMPSidecarManager::sidecarPath(original);
    // With no sidecar in the folder there is nothing to merge, so the packet is written unchanged.
    XMPSidecarManager::write(sampleSidecar(), original);
    EXPECT_EQ(readFile(sidecar), XMPSidecarFormat::packet(sampleSidecar()));
    // Rating and City are both properties of our record, so this file holds nothing to keep
    // although another writer made it. The next write has to give the same bytes as a write into
    // an empty folder, without the record being merged into the old file.
    writeFile(sidecar, exiv2Packet({{"Xmp.xmp.Rating", "2"}, {"Xmp.photoshop.City", "Bonn"}}));
    XMPSidecarManager::write(sampleSidecar(), original);
    EXPECT_EQ(readFile(sidecar), XMPSidecarFormat::packet(sampleSidecar()));
    // Our own packet, with its one title and one creator, holds nothing of another tool's.
    XMPSidecar withCreator = sampleSidecar();
    // A creator is stored as a list and a title as a set of languages. The second write below
    // meets exactly such a file and must still see one entry in each as our own, or the bytes
    // would change from one write to the next.
    withCreator.creator = QStringLiteral("Ann");
    XMPSidecarManager::write(withCreator, original);
    XMPSidecarManager::write(withCreator, original);
    EXPECT_EQ(readFile(sidecar), XMPSidecarFormat::packet(withCreator));
}

TEST(XMPSidecarManagerWrite, AMergedWriteKeepsAnotherToolsDevelopSettingsAndReadsBackEqual)
{
    QTemporaryDir folder;
    const QString original = folder.filePath(QStringLiteral("photo.NEF"));
    const QString sidecar = XMPSidecarManager::sidecarPath(original);
    // The two crs values lie outside our record and have to survive. Rating, State and the keyword
    // belong to it, so the record decides them even where the file says otherwise.
    writeFile(sidecar, exiv2Packet({{"Xmp.crs.Exposure2012", "+0.35"},
                                    {"Xmp.crs.Temperature", "5400"},
                                    {"Xmp.xmp.Rating", "1"},
                                    {"Xmp.photoshop.State", "Old state"},
                                    {"Xmp.dc.subject", "old"}}));
    XMPSidecarManager::write(sampleSidecar(), original);

    // Equality of the whole record also shows that the keyword "old" was replaced by boat and
    // water and not joined with them.
    EXPECT_EQ(XMPSidecarManager::readSidecar(original), sampleSidecar());
    Exiv2::XmpData merged;
    // The result is decoded with the library and not with our reader, which has no fields for the
    // crs values.
    ASSERT_EQ(Exiv2::XmpParser::decode(merged, readFile(sidecar).toStdString()), 0);
    EXPECT_EQ(merged["Xmp.crs.Exposure2012"].toString(), "+0.35");
    EXPECT_EQ(merged["Xmp.crs.Temperature"].toString(), "5400");
    // A property the record leaves absent goes.
    EXPECT_EQ(merged.findKey(Exiv2::XmpKey("Xmp.photoshop.State")), merged.end());
    EXPECT_EQ(merged["Xmp.xmp.Rating"].toString(), "3");
    // Our properties are elements, not attributes of the description.
    EXPECT_TRUE(readFile(sidecar).contains("<xmp:Rating>3</xmp:Rating>"));
}

// Every value of a sidecar as the exiv2 tool lists them: key, type and text.
std::map<std::string, std::string> listedValues(const QByteArray &bytes)
{
    Exiv2::XmpData data;
    EXPECT_EQ(Exiv2::XmpParser::decode(data, bytes.toStdString()), 0);
    std::map<std::string, std::string> values;
    // An entry reads like "XmpText 4" or "XmpSeq Ann, Bo". With the type in the text, a list that
    // turned into a plain value counts as a difference even if the words stay the same.
    for (const Exiv2::Xmpdatum &datum : data)
        values[datum.key()] = std::string(datum.typeName()) + " " + datum.toString();
    return values;
}

// The same listing from the exiv2 program itself, as another tool's user would see the sidecar.
std::map<std::string, std::string> programListedValues(const QString &sidecar)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("exiv2"));
    // The failed expectation marks the test as failed, and the return below then keeps an empty
    // program name from being started.
    EXPECT_FALSE(program.isEmpty()) << "scripts/setup installs the exiv2 program";
    if (program.isEmpty())
        return {};
    QProcess exiv2;
    // -q silences warnings. In -PXkyv, X selects the XMP values, and k, y and v print the key, the
    // type and the plain value, which are the three parts listedValues joins.
    exiv2.start(program, {QStringLiteral("-q"), QStringLiteral("-PXkyv"), sidecar});
    // False after 30 seconds or when the program did not start, so a hanging program fails the
    // test instead of blocking it.
    EXPECT_TRUE(exiv2.waitForFinished(30'000));
    EXPECT_EQ(exiv2.exitCode(), 0) << exiv2.readAllStandardError().toStdString();
    std::map<std::string, std::string> values;
    // Each line counts as one entry, which holds because the values in these tests have no line
    // breaks. The empty piece after the last newline does not match and is skipped.
    for (const QByteArray &line : exiv2.readAllStandardOutput().split('\n')) {
        // Key and type are padded columns; the value is the rest of the line.
        static const QRegularExpression columns(QStringLiteral("^(\\S+)\\s+(\\S+)\\s+(.*)$"));
        const QRegularExpressionMatch match = columns.match(QString::fromUtf8(line));
        if (match.hasMatch())
            values[match.captured(1).toStdString()] =
                match.captured(2).toStdString() + " " + match.captured(3).toStdString();
    }
    return values;
}

// A sidecar other tools wrote together: texts in two languages, two creators, a rejection and
// properties of two other tools' namespaces.
QByteArray otherToolsSidecar()
{
    Exiv2::XmpParser::initialize();
    // A key can be built only with a known prefix. Without this registration
    // Xmp.darktable.history_end below would throw.
    Exiv2::XmpProperties::registerNs("http://darktable.sf.net/", "darktable");
    Exiv2::XmpData data;
    data["Xmp.dc.title"] = "lang=x-default Harbour";
    // The second assignment to the same key adds a language to the existing value and does not
    // replace it, so the title ends up with Harbour for x-default and Hafen for de. Caption and
    // rights are built the same way.
    data["Xmp.dc.title"] = "lang=de Hafen";
    data["Xmp.dc.description"] = "lang=x-default Boats at dusk";
    data["Xmp.dc.description"] = "lang=de Boote am Abend";
    data["Xmp.dc.rights"] = "lang=x-default Ann Example";
    data["Xmp.dc.rights"] = "lang=fr Ann Exemple";
    // Creators form an ordered list, and each read appends one item. The order matters because our
    // record holds a single creator, the first.
    Exiv2::XmpArrayValue creators(Exiv2::xmpSeq);
    creators.read("Ann");
    creators.read("Bo");
    data.add(Exiv2::XmpKey("Xmp.dc.creator"), &creators);
    // Our ratings run from 0 to 5, so this value has no place in the record. It is here to show
    // whether a write that does not touch the rating leaves it alone.
    data["Xmp.xmp.Rating"] = "-1";
    data["Xmp.digiKam.PickLabel"] = "1";
    data["Xmp.darktable.history_end"] = "4";
    std::string packet;
    EXPECT_EQ(Exiv2::XmpParser::encode(packet, data, Exiv2::XmpParser::useCompactFormat), 0);
    return QByteArray::fromStdString(packet);
}

TEST(XMPSidecarManagerWrite, ARoundTripChangesOnlyTheValuesOfTheRecordThatWereEdited)
{
    using Values = std::map<std::string, std::string>;
    // The map called changed names the keys whose listing should differ after the edit, each with
    // its complete new text. Keys it leaves out must come back exactly as they were.
    struct Case {
        const char *edit;
        std::function<void(XMPSidecar &)> apply;
        Values changed;
        // Where the edit removes a text, another language or creator stays and is read instead.
        bool readsBack = true;
    };
    // The case "none" guards the values a record cannot hold, such as the rating -1 and the second
    // languages. Removing a text drops only its x-default entry, and a changed creator replaces
    // the first of the two, giving "Cy, Bo". City is missing from the file, so that case adds a
    // key.
    const std::vector<Case> cases{
        {"none", [](XMPSidecar &) {}, {}},
        {"title",
         [](XMPSidecar &record) { record.title = QStringLiteral("Pier"); },
         {{"Xmp.dc.title", "LangAlt lang=\"x-default\" Pier, lang=\"de\" Hafen"}}},
        {"no copyright",
         [](XMPSidecar &record) { record.copyright.reset(); },
         {{"Xmp.dc.rights", "LangAlt lang=\"fr\" Ann Exemple"}},
         false},
        {"no caption", [](XMPSidecar &record) { record.caption.reset(); },
         {{"Xmp.dc.description", "LangAlt lang=\"de\" Boote am Abend"}},
         false},
        {"creator", [](XMPSidecar &record) { record.creator = QStringLiteral("Cy"); },
         {{"Xmp.dc.creator", "XmpSeq Cy, Bo"}}},
        {"no creator", [](XMPSidecar &record) { record.creator.reset(); }, {{"Xmp.dc.creator", "XmpSeq Bo"}}, false},
        {"rating", [](XMPSidecar &record) { record.rating = 4; }, {{"Xmp.xmp.Rating", "XmpText 4"}}},
        {"city", [](XMPSidecar &record) { record.city = QStringLiteral("Kiel"); },
         {{"Xmp.photoshop.City", "XmpText Kiel"}}},
    };
    const QByteArray before = otherToolsSidecar();
    const Values original = listedValues(before);
    // Confirms that the starting file really holds the rejection, without which the cases would
    // not test that it is kept.
    ASSERT_EQ(original.at("Xmp.xmp.Rating"), "XmpText -1");
    for (const Case &test : cases) {
        SCOPED_TRACE(test.edit);
        // Each case gets its own folder and a fresh copy of the file, so no edit builds on the one
        // before.
        QTemporaryDir folder;
        const QString photo = folder.filePath(QStringLiteral("photo.ORF"));
        const QString sidecar = XMPSidecarManager::sidecarPath(photo);
        writeFile(sidecar, before);
        std::optional<XMPSidecar> record = XMPSidecarManager::readSidecar(photo);
        ASSERT_TRUE(record);
        // The record shows 0 where the file says -1. Writing the record back as it stands would
        // lose the rejection, so the write has to tell an unchanged 0 from an edited rating, as
        // with the 4 in the case "rating".
        EXPECT_EQ(record->rating, 0);
        test.apply(*record);
        XMPSidecarManager::write(*record, photo);
        // Starts from the full original listing and overwrites the changed keys. For "title" only
        // Xmp.dc.title is replaced, and the other keys keep their old text.
        Values expected = original;
        for (const auto &[key, value] : test.changed)
            expected[key] = value;
        EXPECT_EQ(listedValues(readFile(sidecar)), expected);
        EXPECT_EQ(programListedValues(sidecar), expected);
        if (test.readsBack) {
            EXPECT_EQ(XMPSidecarManager::readSidecar(photo), record);
        }
    }
}

TEST(XMPSidecarManagerWrite, AnUnchangedTextReadFromAnotherLanguageLeavesXDefaultAndAMissingOneIsAdded)
{
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("photo.jpg"));
    const QString sidecar = XMPSidecarManager::sidecarPath(photo);
    // In the title the x-default entry stands second, and the reader takes the first entry
    // whatever its language. The rights have a French entry and no x-default at all.
    writeFile(sidecar, "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                       "<dc:title><rdf:Alt><rdf:li xml:lang=\"zh-Hant-TW\">Hafen</rdf:li>"
                       "<rdf:li xml:lang=\"x-default\">Harbour</rdf:li></rdf:Alt></dc:title>"
                       "<dc:rights><rdf:Alt><rdf:li xml:lang=\"fr\">Ann Exemple</rdf:li></rdf:Alt></dc:rights>"
                       "</rdf:Description></rdf:RDF></x:xmpmeta>");
    std::optional<XMPSidecar> record = XMPSidecarManager::readSidecar(photo);
    ASSERT_TRUE(record);
    // Fixes the starting point: the title in the record comes from the zh-Hant-TW entry, not from
    // x-default.
    ASSERT_EQ(record->title, QStringLiteral("Hafen"));
    XMPSidecarManager::write(*record, photo);
    std::map<std::string, std::string> values = listedValues(readFile(sidecar));
    // The record still says Hafen, the text that was read, so the title counts as unedited.
    // Copying it into x-default would overwrite Harbour. The library lists the language tag in
    // lower case.
    EXPECT_EQ(values.at("Xmp.dc.title"), "LangAlt lang=\"x-default\" Harbour, lang=\"zh-hant-tw\" Hafen");
    // With no x-default there is nothing to protect, so the text is added under it and the French
    // entry stays.
    EXPECT_EQ(values.at("Xmp.dc.rights"), "LangAlt lang=\"x-default\" Ann Exemple, lang=\"fr\" Ann Exemple");
    // An edit is the catalog's title again.
    record->title = QStringLiteral("Pier");
    XMPSidecarManager::write(*record, photo);
    values = listedValues(readFile(sidecar));
    EXPECT_EQ(values.at("Xmp.dc.title"), "LangAlt lang=\"x-default\" Pier, lang=\"zh-hant-tw\" Hafen");
    // Written first, where a longer language tag would otherwise stand before it.
    EXPECT_EQ(XMPSidecarManager::readSidecar(photo)->title, QStringLiteral("Pier"));
}

TEST(XMPSidecarManagerWrite, AFileExiv2CannotDecodeIsLeftAsItIs)
{
    QTemporaryDir folder;
    const QString original = folder.filePath(QStringLiteral("photo.jpg"));
    const QString sidecar = XMPSidecarManager::sidecarPath(original);
    const QByteArray broken = "<x:xmpmeta><rdf:RDF><unclosed>";
    writeFile(sidecar, broken);
    // To keep other tools' properties the write first has to decode the file that is there. When
    // that fails it cannot tell what it would drop, so it throws and writes nothing.
    EXPECT_THROW(XMPSidecarManager::write(sampleSidecar(), original), XMPSidecarWriteError);
    EXPECT_EQ(readFile(sidecar), broken);
}

TEST(XMPSidecarManagerWrite, AFailedWriteLeavesTheOldSidecarByteForByte)
{
    QTemporaryDir folder;
    const QString original = folder.filePath(QStringLiteral("photo.jpg"));
    const QString sidecar = XMPSidecarManager::sidecarPath(original);
    // The crs value is another tool's property, so this write has something to lose if it stops
    // halfway.
    const QByteArray old = exiv2Packet({{"Xmp.crs.Exposure2012", "+1.00"}, {"Xmp.xmp.Rating", "2"}});
    writeFile(sidecar, old);
    // Without write permission on the folder no new file can be created or renamed into place, and
    // with 0444 on the sidecar it cannot be overwritten directly. Both ways are closed. The folder
    // gets 0755 back further down so that the temporary folder can be removed.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0555), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(sidecar).constData(), 0444), 0);
    // Permission bits do not stop root, under which a test run may well happen, so the write has
    // to run without those rights.
    testing::runUnprivileged([&] {
        try {
            XMPSidecarManager::write(sampleSidecar(), original);
            ADD_FAILURE() << "the write went through a read-only folder";
        } catch (const XMPSidecarWriteError &error) {
            EXPECT_TRUE(error.description().startsWith(QStringLiteral("The sidecar photo.xmp could not be written")))
                << error.what();
        }
    });
    ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
    EXPECT_EQ(readFile(sidecar), old);
    // The single entry shows that the failed write left no temporary file beside the sidecar.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("photo.xmp")});
}

TEST(SidecarSyncRules, TheStatusEachOutcomeLeaves)
{
    // An empty status means that the event leaves the item's status as it was.
    const std::vector<std::pair<SidecarSyncEvent, std::optional<MetadataSyncStatus>>> expected{
        {SidecarSyncEvent::readWithoutOriginal, MetadataSyncStatus::missingOriginal},
        {SidecarSyncEvent::readWithoutSidecar, std::nullopt},
        {SidecarSyncEvent::readFailed, MetadataSyncStatus::sidecarNewer},
        {SidecarSyncEvent::readApplied, MetadataSyncStatus::inSync},
        {SidecarSyncEvent::writeWithoutOriginal, MetadataSyncStatus::missingOriginal},
        {SidecarSyncEvent::writeRefusedChanged, MetadataSyncStatus::sidecarNewer},
        {SidecarSyncEvent::writeFailed, MetadataSyncStatus::writeFailed},
        {SidecarSyncEvent::written, MetadataSyncStatus::inSync},
    };
    // After a successful write 100.0 becomes the time of the last write and 99.5 the file's
    // modification time. The two differ so that a mix-up would show.
    const SidecarSyncFacts facts{100.0, QStringLiteral("/a/p.xmp"), 99.5, QStringLiteral("bad")};
    for (const auto &[event, status] : expected) {
        BrowserItem item;
        // The starting status is what an event without a status of its own must leave behind,
        // which is what value_or expects below.
        item.metadataSyncStatus = MetadataSyncStatus::writeFailed;
        item.sidecarModifiedAt = 10.0;
        applySidecarSyncEvent(item, event, facts);
        EXPECT_EQ(item.metadataSyncStatus, status.value_or(MetadataSyncStatus::writeFailed)) << int(event);
        if (event == SidecarSyncEvent::written) {
            EXPECT_EQ(item.sidecarLastWrittenAt, OptionalDouble(100.0));
            EXPECT_EQ(item.sidecarModifiedAt, OptionalDouble(99.5));
            // The facts carry the text "bad", and a successful write must not take it over as a
            // load error.
            EXPECT_FALSE(item.metadataLoadError);
        }
        // A refused write takes nothing of the file's time as seen.
        if (event == SidecarSyncEvent::writeRefusedChanged) {
            EXPECT_EQ(item.sidecarModifiedAt, OptionalDouble(10.0));
        }
    }
}

TEST(SidecarSyncRules, TheChangedTestToleratesOneSecondOnEitherSide)
{
    // An item with no recorded times has seen no sidecar. No file is then no change, and a file
    // with whatever time is one.
    BrowserItem never;
    EXPECT_FALSE(sidecarChangedOutside(never, std::nullopt));
    EXPECT_TRUE(sidecarChangedOutside(never, 50.0));
    // The later of the two recorded times counts, here 1000. A difference of exactly one second is
    // still tolerated: 1001.0 is unchanged and 1001.000001 is changed. Measured from 400, the time
    // of the last write, all five would count as changed.
    const std::vector<std::pair<double, bool>> cases{{1001.0, false}, {1001.5, true}, {1000.5, false},
                                                     {999.0, false},  {1001.000001, true}};
    for (const auto &[modified, changed] : cases) {
        BrowserItem item;
        item.sidecarLastReadAt = 1000.0;
        item.sidecarLastWrittenAt = 400.0;
        EXPECT_EQ(sidecarChangedOutside(item, modified), changed) << modified;
    }
    // The recorded modification time counts too. Against the last read at 10 the file would be
    // changed, but 1000.9 is only 0.9 seconds after the 1000 already seen.
    BrowserItem seenLater;
    seenLater.sidecarLastReadAt = 10.0;
    seenLater.sidecarModifiedAt = 1000.0;
    EXPECT_FALSE(sidecarChangedOutside(seenLater, 1000.9));
}

} // namespace
} // namespace pondlark
