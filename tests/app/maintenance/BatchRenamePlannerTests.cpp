// The planner over a real folder: limits, tokens, shared originals, search, clashes, swaps and
// shifts, names holding characters no name may hold, and sidecars (shared, disagreeing, a folder, a
// link, a file of another folder, a file the user may not read).
#include "RenameFixture.h"

#include "support/UnprivilegedChild.h"

#include <QFile>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {
namespace {

using testing::failureOf;
using testing::RenameFolder;

// Plans renames over real files in a temporary folder and compares the resulting plan, or the
// refusal's message, with what is expected. Most rules are rows of one table: a row names the
// files to create, the items to select, the template and an optional adjustment. The loop test
// builds a fresh folder for each row, applies the adjustment last, asks the service for a plan and
// checks that planning left the folder's names alone. Separate tests cover what a row cannot
// express: file permissions, a linked folder and a controlled source of temporary names.
struct PlannerCase {
    const char *name;
    QStringList files;
    // Item originals by name; an item named twice shares its original.
    QStringList items;
    // The new name without its extension: the original's extension is added afterwards, so "A" on
    // a.jpg gives A.jpg.
    QString nameTemplate;
    // Runs after the files and items exist and before the folder is listed, so it may change the
    // request, the folder or both. Left empty, the request goes in as built.
    std::function<void(BatchRenameRequest &, const RenameFolder &)> adjust = {};
    // Empty when the plan is made; "%1" stands for the originals folder.
    QString error = {};
    // Per reference: the destination's name, then " + " and the sidecar's destination name.
    QStringList destinations = {};
    // Counts files that move, not references: two items sharing a.jpg give two destinations but
    // one move, and a name that stays the same gives a destination and no move.
    int originalMoves = 0;
    // A sidecar shared by two originals counts once here, though it appears in both of their
    // destinations.
    int sidecarMoves = 0;
};

// Gives "001.jpg + 001.xmp" with a sidecar and "002.jpg" without one. Folders are dropped, so rows
// can be written without knowing the temporary path.
QString describe(const BatchRenameReference &reference)
{
    QString text = QFileInfo(reference.destination.toLocalFile()).fileName();
    if (reference.sidecarDestination)
        text += QStringLiteral(" + ") + QFileInfo(reference.sidecarDestination->toLocalFile()).fileName();
    return text;
}

const std::vector<PlannerCase> &plannerCases()
{
    // Builds an adjustment that sets one request member. The member pointer and value are captured
    // by copy because the closure is kept in the static table, long after this call returns.
    const auto set = [](auto field, auto value) {
        return [field, value](BatchRenameRequest &request, const RenameFolder &) { request.*field = value; };
    };
    const QString padding = QStringLiteral("Use 1\u201318 digits of padding.");
    const QString tokens = QStringLiteral("Supported tokens are {original}, {title}, {number}, and {date}.");
    const QString braces = QStringLiteral("Rename tokens have unmatched braces.");
    const QString badName = QStringLiteral("Generated names cannot be empty or contain /, :, or a null character.");
    // The marker here is filled by arg() with code points while the table is built. In a row's
    // error the same marker stands for the originals folder and is replaced when the row runs.
    const QString badCharacters =
        QStringLiteral("Generated names cannot contain control or format characters or unpaired surrogates: %1.");
    // Built once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid.
    static const std::vector<PlannerCase> cases = {
        {"padding 0", {"a.jpg"}, {"a.jpg"}, "{number}", set(&BatchRenameRequest::padding, 0), padding},
        {"padding 19", {"a.jpg"}, {"a.jpg"}, "{number}", set(&BatchRenameRequest::padding, 19), padding},
        {"padding 18", {"a.jpg"}, {"a.jpg"}, "{number}", set(&BatchRenameRequest::padding, 18), {},
         {"000000000000000001.jpg"}, 1},
        {"start -1", {"a.jpg"}, {"a.jpg"}, "{number}", set(&BatchRenameRequest::start, -1),
         "Use a nonnegative starting number."},
        {"start 0, padding 3", {"a.jpg"}, {"a.jpg"}, "{number}", set(&BatchRenameRequest::start, 0), {},
         {"000.jpg"}, 1},
        {"start near the top with one item", {"a.jpg"}, {"a.jpg"}, "x{number}",
         set(&BatchRenameRequest::start, std::numeric_limits<std::int64_t>::max() - 1), {},
         {"x9223372036854775806.jpg"}, 1},
        {"start near the top with two items", {"a.jpg", "b.jpg"}, {"a.jpg", "b.jpg"}, "{number}",
         set(&BatchRenameRequest::start, std::numeric_limits<std::int64_t>::max() - 1),
         "The starting number and item count overflow the supported range."},
        {"empty template before tokens", {"a.jpg"}, {"a.jpg"}, "", {}, "Enter a rename template."},
        {"empty date format without {date}", {"a.jpg"}, {"a.jpg"}, "{number}",
         set(&BatchRenameRequest::dateFormat, QString()), "Enter a date format."},
        {"{Date}", {"a.jpg"}, {"a.jpg"}, "{Date}", {}, tokens},
        {"{}", {"a.jpg"}, {"a.jpg"}, "x{}", {}, tokens},
        {"{foo}", {"a.jpg"}, {"a.jpg"}, "{foo}", {}, tokens},
        {"{{date}}", {"a.jpg"}, {"a.jpg"}, "{{date}}", {}, braces},
        {"abc}", {"a.jpg"}, {"a.jpg"}, "abc}", {}, braces},
        {"start 7 padding 3, and a longer number kept whole", {"a.jpg", "b.jpg"}, {"a.jpg", "b.jpg"},
         "{number}-{original}", set(&BatchRenameRequest::start, 7), {}, {"007-a.jpg", "008-b.jpg"}, 2},
        {"123 with padding 2", {"a.jpg"}, {"a.jpg"}, "{number}",
         [](BatchRenameRequest &request, const RenameFolder &) {
             // Padding is a minimum width: 123 has three digits and is kept whole, not cut to two.
             request.start = 123;
             request.padding = 2;
         },
         {}, {"123.jpg"}, 1},
        {"a shared original is numbered once", {"a.jpg", "b.jpg"}, {"a.jpg", "a.jpg", "b.jpg"}, "{number}", {}, {},
         {"001.jpg", "001.jpg", "002.jpg"}, 2},
        {"a title holding {number} is numbered", {"a.jpg"}, {"a.jpg"}, "{title}",
         [](BatchRenameRequest &request, const RenameFolder &) { request.items[0].title = "T{number}"; }, {},
         {"T001.jpg"}, 1},
        {"an original named {date} needs a capture date", {"{date}.jpg"}, {"{date}.jpg"}, "{original}", {},
         "A selected item has no capture date for {date}."},
        {"{date} in the POSIX locale and GMT", {"a.jpg"}, {"a.jpg"}, "{date}",
         [](BatchRenameRequest &request, const RenameFolder &) {
             // The time is late evening in GMT, so a local zone ahead of it could give the 15th.
             // The month name fixes the locale too: it must be the English Nov.
             BrowserItemMetadata metadata;
             metadata.captureDate = 1700000000.0; // 2023-11-14 22:13:20 UTC
             request.items[0].metadata = metadata;
             request.dateFormat = "yyyy-MM-dd HH.mm MMM";
         },
         {}, {"2023-11-14 22.13 Nov.jpg"}, 1},
        {"a case-sensitive literal search", {"IMG_1.jpg", "img_2.jpg"}, {"IMG_1.jpg", "img_2.jpg"}, "{original}",
         [](BatchRenameRequest &request, const RenameFolder &) {
             // Search respects case: IMG_1 becomes Photo_1, while img_2 does not match and keeps
             // its name. That is why two destinations go with a single move.
             request.search = "IMG";
             request.replacement = "Photo";
         },
         {}, {"Photo_1.jpg", "img_2.jpg"}, 1},
        {"{original} keeps every name", {"a.jpg", "b.tar.gz"}, {"a.jpg", "b.tar.gz"}, "{original}", {}, {},
         {"a.jpg", "b.tar.gz"}, 0},
        {"a dot in the name is part of it", {"IMG_1.JPG"}, {"IMG_1.JPG"}, "{original}.jpg", {}, {},
         {"IMG_1.jpg.JPG"}, 1},
        {"a change of letter case only", {"a.jpg"}, {"a.jpg"}, "A", {}, {}, {"A.jpg"}, 1},
        {"two files becoming one name", {"a.jpg", "b.jpg"}, {"a.jpg", "b.jpg"}, "x", {},
         "Two files would become x.jpg."},
        {"names shifting by one", {"1.jpg", "2.jpg"}, {"1.jpg", "2.jpg"}, "{number}",
         [](BatchRenameRequest &request, const RenameFolder &) {
             // 1.jpg becomes 2.jpg and 2.jpg becomes 3.jpg. The first destination exists on disk,
             // but its present holder moves away in the same plan, so it is no clash.
             request.start = 2;
             request.padding = 1;
         },
         {}, {"2.jpg", "3.jpg"}, 2},
        {"names swapping", {"1.jpg", "2.jpg"}, {"2.jpg", "1.jpg"}, "{number}", [](BatchRenameRequest &request, const RenameFolder &) {
             // Numbers follow the order of the items, not of the names: 2.jpg comes first and
             // becomes 1.jpg, and 1.jpg becomes 2.jpg. Padding 1 is needed, as the default width
             // would give 001.jpg and no swap.
             request.padding = 1;
         }, {}, {"1.jpg", "2.jpg"}, 2},
        {"a destination outside the plan", {"1.jpg", "2.jpg"}, {"1.jpg"}, "{number}",
         [](BatchRenameRequest &request, const RenameFolder &) {
             // The counterpart of the shifting row: 2.jpg is on disk but not selected, so nothing
             // frees the name and the plan is refused.
             request.start = 2;
             request.padding = 1;
         },
         "A destination already exists: %1/2.jpg"},
        {"a generated name with a slash", {"a.jpg"}, {"a.jpg"}, "{title}",
         [](BatchRenameRequest &request, const RenameFolder &) { request.items[0].title = "x/y"; }, badName},
        {"a generated name of ..", {"a.jpg"}, {"a.jpg"}, "..", {}, badName},
        {"a title holding a lone surrogate", {"a.jpg"}, {"a.jpg"}, "{title}",
         [](BatchRenameRequest &request, const RenameFolder &) { request.items[0].title = QStringLiteral("x") + QChar(0xD83D); },
         badCharacters.arg("U+D83D")},
        {"a title holding a line feed and a tab", {"a.jpg"}, {"a.jpg"}, "{title}-{number}",
         [](BatchRenameRequest &request, const RenameFolder &) { request.items[0].title = "x\ny\tz\n"; },
         badCharacters.arg("U+000A, U+0009")},
        {"a replacement bringing U+0001 and U+007F", {"a.jpg"}, {"a.jpg"}, "{original}",
         [](BatchRenameRequest &request, const RenameFolder &) {
             // The title and template are harmless here; the bad characters arrive through the
             // replacement, so the check has to look at the finished name.
             request.search = "a";
             request.replacement = QChar(0x01) + QStringLiteral("b") + QChar(0x7F);
         },
         badCharacters.arg("U+0001, U+007F")},
        {"a right-to-left override", {"a.jpg"}, {"a.jpg"}, "{title}",
         [](BatchRenameRequest &request, const RenameFolder &) {
             // U+202E makes the text after it display from right to left, so this name would look
             // like photoexe.jpg while ending in something else.
             request.items[0].title = QStringLiteral("photo") + QChar(0x202E) + QStringLiteral("gpj.exe");
         },
         badCharacters.arg("U+202E")},
        {"a title of whole characters beyond the basic plane", {"a.jpg"}, {"a.jpg"}, "{title}",
         [](BatchRenameRequest &request, const RenameFolder &) { request.items[0].title = QString::fromUtf8("Strand 🏖"); },
         {}, {QString::fromUtf8("Strand 🏖.jpg")}, 1},
        {"an original that is a folder", {}, {"folder.jpg"}, "{number}",
         [](BatchRenameRequest &, const RenameFolder &folder) { QDir().mkpath(folder.path("folder.jpg")); },
         "A selected item has no readable original."},
        {"an original that is gone", {}, {"gone.jpg"}, "{number}", {}, "No such file or directory."},
        {"no items", {}, {}, "{number}", {}, {}, {}, 0},
        {"sidecars found whatever the case of their extension", {"a.jpg", "a.XMP", "b.jpg"}, {"a.jpg", "b.jpg"},
         "{number}", {}, {}, {"001.jpg + 001.xmp", "002.jpg"}, 2, 1},
        {"sidecars left out", {"a.jpg", "a.xmp"}, {"a.jpg"}, "{number}",
         set(&BatchRenameRequest::includeSidecars, false), {}, {"001.jpg"}, 1, 0},
        {"a sidecar two originals agree on", {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"}, {"IMG_1.CR2", "IMG_1.JPG"},
         "{original}-x", {}, {}, {"IMG_1-x.CR2 + IMG_1-x.xmp", "IMG_1-x.JPG + IMG_1-x.xmp"}, 2, 1},
        {"a sidecar two originals disagree on", {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"},
         {"IMG_1.CR2", "IMG_1.JPG"}, "{number}", {},
         "References to the same original would give it different names: %1/IMG_1.xmp"},
        {"a sidecar candidate that is a folder refuses the plan", {"a.jpg"}, {"a.jpg"}, "{number}",
         [](BatchRenameRequest &, const RenameFolder &folder) { QDir().mkpath(folder.path("a.xmp")); },
         "The file changed after preview: %1/a.xmp"},
        {"a sidecar candidate that is a pipe refuses the plan", {"a.jpg"}, {"a.jpg"}, "{number}",
         [](BatchRenameRequest &, const RenameFolder &folder) {
             // A failed assertion leaves just this lambda; the row then goes on without the pipe
             // and fails on its expected message.
             ASSERT_EQ(::mkfifo(QFile::encodeName(folder.path("a.xmp")).constData(), 0600), 0);
         },
         "The file changed after preview: %1/a.xmp"},
        {"a sidecar that is a link is left alone", {"a.jpg", "elsewhere.txt"}, {"a.jpg"}, "{number}",
         [](BatchRenameRequest &, const RenameFolder &folder) {
             // The target is relative to the link's own folder, where elsewhere.txt exists. The
             // link therefore leads to a readable file and is still not taken as a sidecar.
             ASSERT_EQ(::symlink("elsewhere.txt", QFile::encodeName(folder.path("a.xmp")).constData()), 0);
         },
         {}, {"001.jpg"}, 1, 0},
        {"a recorded sidecar in another folder is left alone", {"a.jpg"}, {"a.jpg"}, "{number}",
         [](BatchRenameRequest &request, const RenameFolder &folder) {
             // The recorded path names a real file, so it is being in another folder, not being
             // absent, that leaves it out of the plan.
             QDir().mkpath(folder.path("other"));
             testing::writeFile(folder.path("other/secret.xmp"), "x");
             request.items[0].sidecarPath = folder.path("other/secret.xmp");
         },
         {}, {"001.jpg"}, 1, 0},
    };
    return cases;
}

TEST(BatchRenamePlanner, FollowsTheRulesOfEveryCase)
{
    for (const PlannerCase &testCase : plannerCases()) {
        SCOPED_TRACE(testCase.name);
        // A new folder for each row, so files left by one cannot clash with the names of the next.
        const RenameFolder folder;
        for (const QString &name : testCase.files)
            folder.add(name);
        std::vector<BrowserItem> items;
        std::map<QString, BrowserItem> byName;
        for (const QString &name : testCase.items) {
            // An original named twice is two catalog items of one file.
            BrowserItem item = RenameFolder::item(folder.path(name));
            items.push_back(item);
            byName.emplace(name, item);
        }
        // Rows that set neither start nor padding expect 001.jpg, so the request built here
        // numbers from 1 with three digits.
        BatchRenameRequest request = testing::renameRequest(items, testCase.nameTemplate);
        if (testCase.adjust)
            testCase.adjust(request, folder);
        const BatchOriginalRenameService service = folder.service();
        // Listed after the adjustment, so folders, pipes and links it made count as already there.
        const QStringList before = folder.names();
        try {
            const BatchRenamePlan plan = service.makePlan(request);
            // Reached when no exception came. A row that expects a refusal fails here, with the
            // message it was waiting for.
            EXPECT_TRUE(testCase.error.isEmpty()) << "planned, expected: " << testCase.error.toStdString();
            QStringList destinations;
            for (const BatchRenameReference &reference : plan.references)
                destinations << describe(reference);
            EXPECT_EQ(destinations, testCase.destinations);
            const auto originals = std::ranges::count_if(plan.moves, [](const auto &move) { return !move.isSidecar; });
            EXPECT_EQ(originals, testCase.originalMoves);
            // The moves that are not originals are the sidecars. The cast keeps the subtraction
            // signed, like the count it is compared with.
            EXPECT_EQ(std::ptrdiff_t(plan.moves.size()) - originals, testCase.sidecarMoves);
            // The plan's moves are ordered by source path whatever order the items had; the
            // swapping row selects 2.jpg first.
            EXPECT_TRUE(std::ranges::is_sorted(plan.moves, {}, [](const auto &move) { return move.source.toLocalFile(); }));
            for (const BatchRenameMove &move : plan.moves) {
                // The temporary name lies in the source's own folder, so stepping aside to it is a
                // rename within one directory and needs no copying.
                EXPECT_EQ(QFileInfo(move.temporary.toLocalFile()).path(), QFileInfo(move.source.toLocalFile()).path());
                EXPECT_TRUE(QFileInfo(move.temporary.toLocalFile()).fileName().startsWith(".pondlark-rename-"));
            }
        } catch (const std::exception &error) {
            // Rows that expect a plan have an empty error, so an unexpected exception fails here
            // and shows its text. The error is copied first because replace() edits in place and
            // the row is const.
            EXPECT_EQ(QString::fromUtf8(error.what()), QString(testCase.error).replace("%1", folder.originals()));
        }
        // Runs after a plan and after a refusal alike: neither may leave a temporary file or a
        // changed name behind.
        EXPECT_EQ(folder.names(), before) << "planning touched the folder";
    }
}

TEST(BatchRenamePlanner, ASidecarTheUserMayNotReadRefusesThePlan)
{
    // The modes are set so that a.xmp alone stands in the way: the child can enter both folders
    // and read a.jpg, but the sidecar has no permission bits at all.
    const RenameFolder folder;
    folder.add("a.jpg");
    folder.add("a.xmp");
    // The service makes its journal folder when it is made; the child may not make it.
    QDir().mkpath(folder.journals());
    ::chmod(QFile::encodeName(folder.journals()).constData(), 0777);
    ::chmod(QFile::encodeName(folder.originals()).constData(), 0777);
    ::chmod(QFile::encodeName(folder.path("a.jpg")).constData(), 0644);
    ::chmod(QFile::encodeName(folder.path("a.xmp")).constData(), 0);
    // The superuser can read a file whatever its mode, so under such an account the refusal would
    // not show without giving up privileges first.
    testing::runUnprivileged([&] {
        EXPECT_EQ(failureOf([&] {
                      folder.service().makePlan(
                          testing::renameRequest({RenameFolder::item(folder.path("a.jpg"))}, "{number}"));
                  }),
                  "The file changed after preview: " + folder.path("a.xmp"));
    });
    // Checked in the parent, once the child is done: the refused plan left both files under their
    // names.
    EXPECT_EQ(folder.names(), (QStringList{"a.jpg", "a.xmp"}));
}

TEST(BatchRenamePlanner, ResolvesOriginalsThroughLinkedFolders)
{
    const RenameFolder folder;
    folder.add("a.jpg");
    // The link stands beside the originals folder, not inside it, so it is not among the files
    // being planned.
    const QString linked = folder.originals() + QStringLiteral("-link");
    ASSERT_EQ(::symlink(QFile::encodeName(folder.originals()).constData(), QFile::encodeName(linked).constData()), 0);
    const BrowserItem direct = RenameFolder::item(folder.path("a.jpg"));
    // The same file by a second spelling: the path text differs from the direct item's, and only
    // resolving the folder shows that they are one.
    const BrowserItem throughLink = RenameFolder::item(linked + QStringLiteral("/a.jpg"));
    const BatchRenamePlan plan =
        folder.service().makePlan(testing::renameRequest({direct, throughLink}, QStringLiteral("{number}")));
    ::unlink(QFile::encodeName(linked).constData());
    // The link is already removed at this point, ahead of the assertions that may end the test
    // early. The checks below just compare paths held in the plan.
    ASSERT_EQ(plan.references.size(), 2u);
    // The second item was given through the link, yet its reference holds the real folder's path.
    EXPECT_EQ(plan.references[1].source, folder.url("a.jpg"));
    // Both items share number 1. Taken as two files, the second would have been given 002.jpg.
    EXPECT_EQ(plan.references[1].destination, folder.url("001.jpg"));
    EXPECT_EQ(plan.moves.size(), 1u);
}

TEST(BatchRenamePlanner, ReservingATemporaryNameGivesUpAfterAHundredTakenNames)
{
    const RenameFolder folder;
    folder.add("a.jpg");
    const Uuid taken = Uuid::random();
    // Occupies the one temporary name that the id source below can lead to, so each attempt finds
    // it taken.
    folder.add(".pondlark-rename-" + QString::fromStdString(taken.uuidString()) + ".tmp");
    int attempts = 0;
    // The third argument supplies the ids for temporary names. This one returns the same id at
    // each call and counts the calls, which makes the retry limit visible.
    const BatchOriginalRenameService service(folder.journals(), {}, [&] {
        ++attempts;
        return taken;
    });
    EXPECT_EQ(failureOf([&] {
                  service.makePlan(testing::renameRequest({RenameFolder::item(folder.path("a.jpg"))}, "{number}"));
              }),
              "Could not reserve a temporary filename beside " + folder.path("a.jpg") + ".");
    // One id is drawn for each attempt and none elsewhere in planning, so the count is exactly the
    // limit. Drawing an id for another purpose before this step would change it.
    EXPECT_EQ(attempts, 100);
}

} // namespace
} // namespace pondlark
