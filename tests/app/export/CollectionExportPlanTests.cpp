// The collection export's check and plan: the name rule, the request checks in their order, the
// naming template and its de-duplication, the grouping of items by the file they name, and the
// issues that block a file.
#include "export/CollectionExportPlan.h"
#include "items/NameCharacters.h"

#include "CollectionExportTesting.h"
#include "platform/CancellationError.h"
#include "support/PrivateDisk.h"
#include "support/TemporaryDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

namespace pondlark {
namespace {

using testing::failureOf;
using testing::qPath;

// Compared word for word by the name table, by the request checks and by the plans whose finished
// file names break the same rule, so one change of wording shows up in all three.
const QString nameMessage =
    QStringLiteral("Enter a non-empty name without /, :, or control characters (maximum 240 bytes).");
const QString tokenMessage = QStringLiteral("Supported tokens are {original}, {title}, and {number}.");

// Runs each name through the rule on its own, without a request or a disk. failureOf turns the
// outcome into text: "(passed)" when nothing is thrown, otherwise the message, so both outcomes
// fit one comparison.
TEST(CollectionExportName, Rule)
{
    // One UTF-16 unit but two bytes in UTF-8. 120 of them make exactly 240 bytes and pass; one
    // more 'a' makes 241 bytes and fails although the string is only 121 units long, so the limit
    // counts bytes and not characters.
    const QString e = QString::fromUtf8("é");
    const struct {
        QString name;
        bool passes;
    } cases[] = {
        {QStringLiteral("Trip"), true},
        {QStringLiteral(" Trip "), true},
        {QString(240, u'a'), true},
        {QString(241, u'a'), false},
        {e.repeated(120), true},  // 240 bytes in UTF-8
        {e.repeated(120) + u'a', false},
        {QString(), false},
        {QStringLiteral("   "), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a:b"), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("..."), true},
        {QStringLiteral("a\tb"), false},
        {QStringLiteral("a") + QChar(0x200B), false}, // Cf: zero-width space
        {QStringLiteral("a") + QChar(0xD800), false}, // a lone surrogate, written as U+FFFD
        {QStringLiteral("a|b"), true},
    };
    for (const auto &entry : cases) {
        // The name is printed on failure because the table has no labels and the messages are the
        // same for every rejected row.
        EXPECT_EQ(failureOf([&] { validateCollectionExportName(entry.name); }),
                  entry.passes ? QStringLiteral("(passed)") : nameMessage)
            << entry.name.toStdString();
    }
    // DEL lies above the printable ASCII range, so a test for values below 0x20 alone would miss
    // it. The emoji is a surrogate pair in UTF-16 and has to be read as one code point, or its
    // halves would look like the lone surrogate refused above.
    EXPECT_TRUE(holdsForbiddenNameCharacter(QStringLiteral("a") + QChar(0x7F)));
    EXPECT_FALSE(holdsForbiddenNameCharacter(QString::fromUtf8("Strand 🏖")));
}

// Gives each test its own originals and destination in a temporary folder. The folder is declared
// first because the two paths are built from it, and members are initialised in the order of their
// declaration.
struct CollectionExportPlanning : ::testing::Test {
    testing::TemporaryDirectory folder;
    std::filesystem::path originals = folder.path() / "originals";
    std::filesystem::path out = folder.path() / "out";
    CollectionExportPlanning()
    {
        std::filesystem::create_directory(originals);
        std::filesystem::create_directory(out);
    }
    // Makes an item together with the file it names. An empty byte string creates the parent
    // folders but no file, which is how the tests get an item whose original is missing.
    BrowserItem itemAt(const std::filesystem::path &path, const QString &title = QStringLiteral("Title"),
                       const std::string &bytes = "bytes")
    {
        std::filesystem::create_directories(path.parent_path());
        if (!bytes.empty())
            std::ofstream(path, std::ios::binary) << bytes;
        BrowserItem item;
        // A new id for each call, so two items naming the same path still count as two items when
        // the groups are checked.
        item.id = Uuid::random();
        item.title = title;
        item.fileURL = QUrl::fromLocalFile(qPath(path));
        return item;
    }
    BrowserItem item(const std::string &name, const QString &title = QStringLiteral("Title"))
    {
        return itemAt(originals / name, title);
    }
    // The smallest valid request: everything not set here keeps its default, and a test changes
    // only the field it is about.
    CollectionExportRequest request(std::vector<BrowserItem> items)
    {
        CollectionExportRequest request;
        request.source.items = std::move(items);
        request.destination = qPath(out);
        request.name = QStringLiteral("Trip");
        return request;
    }
    // Returns the names in the order of the planned files, so the expected lists check the order
    // of the plan as well as its naming.
    QStringList exportedNames(const CollectionExportRequest &request)
    {
        QStringList names;
        for (const CollectionExportFile &file : validateCollectionExport(request).files)
            names << file.exportedName;
        return names;
    }
};

// Each case changes a valid request and expects the first complaint. Cases with two faults fix the
// order: a bad name is reported ahead of bad padding, and an occupied destination ahead of an
// unknown token.
TEST_F(CollectionExportPlanning, RequestChecksInTheirOrder)
{
    const QString conversionMessage = QStringLiteral("Use a longest edge of 1–65535 pixels and JPEG quality from 0 to 1.");
    const QString numberMessage = QStringLiteral("Use a nonnegative starting number and 1–12 digits of padding.");
    const QString existsMessage = QStringLiteral("An export already exists at this destination. Choose another name or folder.");
    // These two entries make the occupied destinations. With zip set, the name "Folder" passes
    // because the target is then Folder.zip, while "Archive" collides with Archive.zip; without
    // zip, the name "Archive.zip" collides as a folder name.
    std::filesystem::create_directory(out / "Folder");
    std::ofstream(out / "Archive.zip") << "zip";
    // Two files matter for the overflow cases: the start plus the count must still fit in 64 bits.
    // The maximum less 2 plus 2 is just the maximum and passes; the maximum less 1 plus 2 does not
    // fit.
    const std::vector<BrowserItem> items{item("a.jpg"), item("b.jpg")};
    // Starts from a fresh request every time, so a change made by one case can't leak into the
    // next.
    const auto with = [&](const std::function<void(CollectionExportRequest &)> &change) {
        CollectionExportRequest changed = request(items);
        change(changed);
        return failureOf([&] { validateCollectionExport(changed); });
    };
    // Used with NaN too: it compares false with every number, so a check that only asked for
    // "below 0 or above 1" would let it through.
    const auto conversion = [](int edge, double quality) {
        ExportImageConversion value;
        value.longestEdge = edge;
        value.jpegQuality = quality;
        return value;
    };
    const struct {
        const char *what;
        std::function<void(CollectionExportRequest &)> change;
        QString message;
    } cases[] = {
        {"valid", [](auto &) {}, QStringLiteral("(passed)")},
        {"name first", [&](auto &r) { r.name = QStringLiteral(".."); r.padding = 0; }, nameMessage},
        {"edge 0", [&](auto &r) { r.conversion = conversion(0, 0.5); }, conversionMessage},
        {"edge 65536", [&](auto &r) { r.conversion = conversion(65536, 0.5); }, conversionMessage},
        {"quality NaN", [&](auto &r) { r.conversion = conversion(10, std::nan("")); }, conversionMessage},
        {"quality 1.01", [&](auto &r) { r.conversion = conversion(10, 1.01); }, conversionMessage},
        {"bounds", [&](auto &r) { r.conversion = conversion(65535, 1.0); }, QStringLiteral("(passed)")},
        {"start -1", [](auto &r) { r.start = -1; }, numberMessage},
        {"start overflows", [](auto &r) { r.start = std::numeric_limits<std::int64_t>::max() - 1; }, numberMessage},
        {"start at limit", [](auto &r) { r.start = std::numeric_limits<std::int64_t>::max() - 2; },
         QStringLiteral("(passed)")},
        {"padding 0", [](auto &r) { r.padding = 0; }, numberMessage},
        {"padding 13", [](auto &r) { r.padding = 13; }, numberMessage},
        {"folder exists", [](auto &r) { r.name = QStringLiteral("Folder"); }, existsMessage},
        {"folder exists, zip", [](auto &r) { r.name = QStringLiteral("Folder"); r.zip = true; }, QStringLiteral("(passed)")},
        {"archive exists, zip", [](auto &r) { r.name = QStringLiteral("Archive"); r.zip = true; }, existsMessage},
        {"archive exists, folder", [](auto &r) { r.name = QStringLiteral("Archive.zip"); }, existsMessage},
        {"unknown token", [](auto &r) { r.templateText = QStringLiteral("{date}-{original}"); }, tokenMessage},
        {"open brace", [](auto &r) { r.templateText = QStringLiteral("{number"); }, tokenMessage},
        {"tokens are case-sensitive", [](auto &r) { r.templateText = QStringLiteral("{Title}"); }, tokenMessage},
        {"token before exists", [](auto &r) { r.templateText = QStringLiteral("{x}"); r.name = QStringLiteral("Folder"); },
         existsMessage},
        {"destination missing", [&](auto &r) { r.destination = qPath(out / "gone"); },
         QStringLiteral("Cannot write to gone: No such file or directory.")},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(with(entry.change), entry.message) << entry.what;
}

// Needs a real mount, since a folder without write permission would give another error, or none at
// all for root. The test is skipped where mounting isn't allowed.
TEST_F(CollectionExportPlanning, AReadOnlyDestinationFailsTheCheck)
{
    const auto disk = folder.path() / "read-only";
    std::filesystem::create_directory(disk);
    testing::PrivateDisk mounted(qPath(disk), 64 * 1024);
    if (!mounted.mounted())
        GTEST_SKIP() << "mounting is not allowed here";
    // The original stays outside the mounted disk, so only the destination is affected when the
    // disk turns read-only.
    CollectionExportRequest onDisk = request({item("a.jpg")});
    onDisk.destination = qPath(disk);
    // Passing first proves that the disk was usable, which leaves the switch to read-only as the
    // sole cause of the failure below.
    EXPECT_EQ(validateCollectionExport(onDisk).files.size(), 1u);
    ASSERT_TRUE(mounted.makeReadOnly());
    EXPECT_EQ(failureOf([&] { validateCollectionExport(onDisk); }),
              QStringLiteral("Cannot write to read-only: Read-only file system."));
}

TEST_F(CollectionExportPlanning, TemplatesNumbersAndDuplicates)
{
    // Plans the items with the given naming and returns the resulting names. A template of nullopt
    // keeps the original names; the defaults start at 1 with three digits.
    const auto names = [&](std::vector<BrowserItem> items, std::optional<QString> templateText, std::int64_t start = 1,
                           int padding = 3) {
        CollectionExportRequest r = request(std::move(items));
        r.templateText = std::move(templateText);
        r.start = start;
        r.padding = padding;
        return exportedNames(r);
    };
    // {original} stands for the name without its extension, and the extension is added after the
    // template is filled in: "001-" and "IMG_0001", then ".JPG" in its own case.
    EXPECT_EQ(names({item("IMG_0001.JPG"), item("beach.heic")}, QStringLiteral("{number}-{original}")),
              (QStringList{"001-IMG_0001.JPG", "002-beach.heic"}));
    // Names collide regardless of case, so A.JPG is the third of its kind and gets "-3", but it
    // keeps its own spelling. The suffix goes before the extension.
    EXPECT_EQ(names({item("x/a.jpg"), item("y/a.jpg"), item("z/A.JPG")}, std::nullopt),
              (QStringList{"a.jpg", "a-2.jpg", "A-3.JPG"}));
    // Padding is a least width and not a limit: 998 and 999 fill three digits, and 1000 is written
    // in full.
    EXPECT_EQ(names({item("1.jpg"), item("2.jpg"), item("3.jpg")}, QStringLiteral("{number}"), 998),
              (QStringList{"998.jpg", "999.jpg", "1000.jpg"}));
    EXPECT_EQ(names({item("1.jpg"), item("2.jpg")}, QStringLiteral("{number}"), 7, 1), (QStringList{"7.jpg", "8.jpg"}));
    // A template without tokens is allowed. Every file then gets the same name, and only the
    // suffixes tell them apart.
    EXPECT_EQ(names({item("1.jpg"), item("2.jpg"), item("3.jpg")}, QStringLiteral("shoot")),
              (QStringList{"shoot.jpg", "shoot-2.jpg", "shoot-3.jpg"}));
    // A token inside a title is filled in as well, so {title} is replaced before {number}: "Sunset
    // {number}" becomes "Sunset 05" with a start of 5 and two digits.
    EXPECT_EQ(names({item("a.jpg", QStringLiteral("Sunset {number}")), item("b.jpg", QStringLiteral("Dunes"))},
                    QStringLiteral("{title} {original}"), 5, 2),
              (QStringList{"Sunset 05 a.jpg", "Dunes b.jpg"}));
    // A leading dot doesn't begin an extension. ".hidden" is all name, so the "!" lands at its end
    // and not before the "hidden".
    EXPECT_EQ(names({item("noext"), item(".hidden")}, QStringLiteral("{original}!")), (QStringList{"noext!", ".hidden!"}));

    // The precomposed and the decomposed é in two folders: one name on a normalising disk.
    const std::string precomposed = "\xC3\xA9.jpg";
    const std::string decomposed = "e\xCC\x81.jpg";
    // The comparison treats both spellings as equal, yet each exported name keeps the bytes of its
    // own original; only the suffix is added.
    EXPECT_EQ(names({item("x/" + precomposed), item("y/" + decomposed)}, std::nullopt),
              (QStringList{QString::fromUtf8(precomposed), QString::fromUtf8("e\xCC\x81-2.jpg")}));

    ExportImageConversion png;
    png.format = ExportImageConversion::Format::png;
    // The planned extension follows the output format, not the original: .tif gives way to .png.
    // The name is planned even though these bytes hold no picture.
    CollectionExportRequest converted = request({item("scan.tif")});
    converted.conversion = png;
    EXPECT_EQ(validateCollectionExport(converted).files.at(0).exportedName, QStringLiteral("scan.png"));

    // A name that fits alone and not with its suffix fails the whole plan.
    const std::string long236(236, 'n');
    // 236 letters and ".jpg" make exactly 240 bytes. The second file needs "-2" as well, which
    // makes 242, and the plan is refused instead of the name being shortened.
    EXPECT_EQ(names({item("x/" + long236 + ".jpg")}, std::nullopt).size(), 1);
    EXPECT_EQ(failureOf([&] { names({item("x/" + long236 + ".jpg"), item("y/" + long236 + ".jpg")}, std::nullopt); }),
              nameMessage);
    // The rule also holds for names that come out of the template, so a slash from a title is
    // refused and not replaced.
    EXPECT_EQ(failureOf([&] { names({item("a.jpg", QStringLiteral("A/B"))}, QStringLiteral("{title}")); }), nameMessage);
}

// Eight items name files by different routes and must come out as five planned files. The group
// decides how often an original is copied, so a wrong split exports duplicates and a wrong merge
// loses a picture.
TEST_F(CollectionExportPlanning, ItemsNamingOneFileFormOneGroup)
{
    const BrowserItem original = item("shoot/photo.jpg");
    // The linked folder gives the same file a second path that differs as text, so comparing the
    // URLs alone wouldn't find the match.
    std::filesystem::create_directory_symlink(originals / "shoot", originals / "linked");
    BrowserItem throughLink = original;
    throughLink.id = Uuid::random();
    throughLink.fileURL = QUrl::fromLocalFile(qPath(originals / "linked" / "photo.jpg"));
    BrowserItem throughParent = original;
    throughParent.id = Uuid::random();
    throughParent.fileURL = QUrl::fromLocalFile(qPath(originals / "shoot" / ".." / "shoot" / "photo.jpg"));
    // Two spellings of one accented name are one original; two cases of one name are two.
    const BrowserItem composed = item("\xC3\xA9t\xC3\xA9.jpg");
    BrowserItem decomposed = composed;
    decomposed.id = Uuid::random();
    // No file is written under this spelling. The item joins the group through the composed name,
    // whichever of the two the disk stores.
    decomposed.fileURL = QUrl::fromLocalFile(qPath(originals / "e\xCC\x81te\xCC\x81.jpg"));
    const BrowserItem upper = item("shoot/PHOTO.jpg");
    BrowserItem noFile;
    noFile.id = Uuid::random();
    noFile.title = QStringLiteral("Scan");
    BrowserItem otherNoFile = noFile;
    otherNoFile.id = Uuid::random();

    // The link comes before the plain path on purpose: the first item listed stands for its group,
    // and the files follow the order in which their first items appear.
    const CollectionExportPreflight preflight = validateCollectionExport(
        request({throughLink, original, throughParent, composed, upper, decomposed, noFile, otherNoFile}));
    ASSERT_EQ(preflight.files.size(), 5u);
    const CollectionExportFile &first = preflight.files[0];
    EXPECT_EQ(first.id, throughLink.id);
    // The source keeps the URL as the first item gave it, through the link, although the grouping
    // looked at the file behind it.
    EXPECT_EQ(first.sourceURL, std::optional<QUrl>(*throughLink.fileURL));
    EXPECT_EQ(first.itemIDs, (std::unordered_set<Uuid>{original.id, throughLink.id, throughParent.id}));
    EXPECT_EQ(first.bytes, 5);
    EXPECT_EQ(preflight.files[1].itemIDs, (std::unordered_set<Uuid>{composed.id, decomposed.id}));
    // Its own original, because case separates files here, but its exported name still collides
    // with photo.jpg and takes a suffix.
    EXPECT_EQ(preflight.files[2].exportedName, QStringLiteral("PHOTO-2.jpg"));
    EXPECT_EQ(preflight.files[3].exportedName, QStringLiteral("Scan"));
    // Items without a file are never merged, not even with equal titles. Each gets an entry of its
    // own, named after its title.
    EXPECT_EQ(preflight.files[3].issue, QStringLiteral("No original file location"));
    EXPECT_EQ(preflight.files[4].exportedName, QStringLiteral("Scan-2"));
    // Three groups of five bytes each. Shared originals count once, and the two blocked entries
    // add nothing.
    EXPECT_EQ(preflight.readyBytes(), 15);
}

// A blocked file stays in the plan with its number and name. The names of the others therefore
// don't shift when blocked files are skipped: the only ready file here is 003, not 001.
TEST_F(CollectionExportPlanning, IssuesBlockAFileAndKeepItsName)
{
    BrowserItem missing = itemAt(originals / "gone.jpg", QStringLiteral("Gone"), "");
    // Creating "inside" makes folder.jpg a directory; the item is then pointed at that directory,
    // which has a picture's name but isn't a regular file.
    BrowserItem folderItem = itemAt(originals / "folder.jpg" / "inside", QStringLiteral("Folder"));
    folderItem.fileURL = QUrl::fromLocalFile(qPath(originals / "folder.jpg"));
    BrowserItem notes = itemAt(originals / "notes.txt", QStringLiteral("Notes"), "twelve bytes");
    CollectionExportRequest r = request({missing, folderItem, notes});
    r.templateText = QStringLiteral("{number}");
    CollectionExportPreflight preflight = validateCollectionExport(r);
    ASSERT_EQ(preflight.files.size(), 3u);
    EXPECT_EQ(preflight.files[0].issue, QStringLiteral("No such file or directory."));
    EXPECT_EQ(preflight.files[0].bytes, 0);
    EXPECT_EQ(preflight.files[0].exportedName, QStringLiteral("001.jpg"));
    EXPECT_EQ(preflight.files[1].issue, QStringLiteral("Original is not a regular file"));
    EXPECT_FALSE(preflight.files[2].issue);
    EXPECT_EQ(preflight.files[2].exportedName, QStringLiteral("003.txt"));
    EXPECT_EQ(preflight.readyFiles().size(), 1u);
    EXPECT_EQ(preflight.blockedFiles().size(), 2u);

    // Only the conversion fails: the size stays.
    r.conversion = ExportImageConversion{};
    preflight = validateCollectionExport(r);
    EXPECT_EQ(preflight.files[2].issue, QStringLiteral("This original cannot be converted to an image."));
    EXPECT_EQ(preflight.files[2].bytes, 12);
    // The name already carries the extension of the default output format, although this file
    // can't be converted.
    EXPECT_EQ(preflight.files[2].exportedName, QStringLiteral("003.jpg"));
}

// A list long enough for the workers, planned every way the preflight can go: the same files,
// names, groups and issues in the same order. Names repeat across folders, some originals are
// missing or named twice, and some items have no file.
TEST_F(CollectionExportPlanning, EveryWayOfPlanningGivesTheSamePlan)
{
    std::vector<BrowserItem> items;
    // At most 238 of the 4,400 items, those made as repeats below, can join an earlier group. That
    // leaves at least 4,162 planned files, above the 4,096 needed further down; changing the
    // counts or the divisors can break this.
    for (int index = 0; index < 4'400; ++index) {
        const std::string name = "f" + std::to_string(index % 7) + "/IMG_" + std::to_string(index % 150) + ".jpg";
        if (index % 11 == 0) {
            BrowserItem noFile;
            noFile.id = Uuid::random();
            noFile.title = QStringLiteral("Scan");
            items.push_back(noFile);
        } else if (index % 13 == 0 && index > 1'000) {
            // Repeats the item a thousand places back under a new id. The index has to be above
            // 1,000 for the subscript to be valid. The repeated item may itself be missing or have
            // no file.
            BrowserItem again = items[std::size_t(index - 1'000)];
            again.id = Uuid::random();
            items.push_back(again);
        } else if (index % 10 == 0) {
            // The folder for each thousand keeps these paths distinct, while the file names repeat
            // and force suffixes.
            items.push_back(item(std::to_string(index / 1'000) + "/" + name, QStringLiteral("T")));
        } else {
            items.push_back(itemAt(originals / "gone" / ("IMG_" + std::to_string(index) + ".jpg"), QStringLiteral("T"), ""));
        }
    }
    CollectionExportRequest r = request(items);
    r.templateText = QStringLiteral("{original}");
    // Plans the same request each time, so ids, paths and sizes can be compared directly; only the
    // two switches differ.
    const auto planned = [&](bool parallelLookups, bool namesBesideChecks) {
        CollectionExportMechanisms mechanisms;
        mechanisms.parallelLookups = parallelLookups;
        mechanisms.namesBesideChecks = namesBesideChecks;
        return validateCollectionExport(r, {}, mechanisms).files;
    };
    const std::vector<CollectionExportFile> expected = planned(false, false);
    ASSERT_GE(expected.size(), 4'096u); // enough for the workers to take the checks too
    // A spot check that the reference plan is itself right. The first eleven items are all
    // distinct, so entry 10 is item 10, an existing file of five bytes.
    EXPECT_EQ(expected[10].exportedName, QStringLiteral("IMG_10.jpg"));
    EXPECT_EQ(expected[10].bytes, 5);
    for (const auto &[parallelLookups, namesBesideChecks] : {std::pair{true, true}, {true, false}, {false, true}}) {
        const std::vector<CollectionExportFile> files = planned(parallelLookups, namesBesideChecks);
        ASSERT_EQ(files.size(), expected.size());
        for (std::size_t index = 0; index < files.size(); ++index) {
            const CollectionExportFile &file = files[index];
            const CollectionExportFile &wanted = expected[index];
            // One assertion over all fields stops at the first difference and names the switches
            // and the index, instead of reporting thousands of follow-on mismatches.
            ASSERT_TRUE(file.id == wanted.id && file.sourceURL == wanted.sourceURL &&
                        file.originalName == wanted.originalName && file.exportedName == wanted.exportedName &&
                        file.itemIDs == wanted.itemIDs && file.bytes == wanted.bytes &&
                        file.resolvedPath == wanted.resolvedPath && file.device == wanted.device &&
                        file.inode == wanted.inode && file.issue == wanted.issue)
                << parallelLookups << namesBesideChecks << " at " << index;
        }
    }
}

// A request without items is valid and gives an empty plan. A stop requested beforehand must
// throw, so that a cut-short plan can't be taken for a complete one.
TEST_F(CollectionExportPlanning, EmptySourceAndCancellation)
{
    const CollectionExportPreflight empty = validateCollectionExport(request({}));
    EXPECT_TRUE(empty.files.empty());
    EXPECT_EQ(empty.readyBytes(), 0);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(validateCollectionExport(request({item("a.jpg")}), stop.get_token()), CancellationError);
}

} // namespace
} // namespace pondlark
