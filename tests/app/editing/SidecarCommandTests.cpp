// Read Sidecars, Write Sidecars and Metadata Conflicts over a small catalog whose originals lie in
// a temporary folder.
#include "app/editing/EditFixture.h"
#include "app/editing/FilePassGate.h"
#include "editing/SidecarCommands.h"
#include "metadata/XMPSidecarManager.h"
#include "support/FileBytes.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace pondlark {
namespace {

using testing::EditFixture;
using testing::readFile;
using testing::writeFile;

// A window whose items stand over real files, so that the commands work on actual originals and
// sidecars. It starts from an empty fixture and puts in its own items, and the helpers take an
// item's index and find its sidecar through the same path function as the commands.
class SidecarWindow : public EditFixture {
public:
    // Items over originals named as given; an empty name is an item without a location.
    explicit SidecarWindow(const QStringList &names) : EditFixture(0)
    {
        std::vector<BrowserItem> made;
        for (const QString &name : names) {
            BrowserItem item;
            item.id = Uuid::random();
            item.title = name.isEmpty() ? QStringLiteral("no path") : name;
            if (!name.isEmpty()) {
                item.fileURL = QUrl::fromLocalFile(original(name));
                // Opening for writing creates an empty original. Its contents do not matter to
                // these tests, only that it exists.
                QFile file(original(name));
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            }
            made.push_back(std::move(item));
        }
        session().setItems(std::move(made));
        // Nothing selected: the commands take every item.
        select({});
    }

    QString original(const QString &name) const { return folder.filePath(name); }
    // Only for an item with a location: the file URL is dereferenced without a check.
    QString sidecarOf(std::size_t index) { return XMPSidecarManager::sidecarPath((*item(index).fileURL).toLocalFile()); }
    // Empty both for a missing sidecar and for one without contents; tests that need to tell them
    // apart ask whether the file exists.
    QByteArray sidecarBytes(std::size_t index)
    {
        QFile file(sidecarOf(index));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeSidecar(std::size_t index, const QByteArray &bytes)
    {
        QFile file(sidecarOf(index));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Moves the sidecar's modification time to the item's last sync plus the offset.
    void touchSidecar(std::size_t index, double secondsAfterSync)
    {
        // The last sync is the later of the time written and the modification time recorded, in
        // seconds, and an absent one counts as 0. With 100.0 written, 100.5 recorded and an offset
        // of 1.5, the file is set to 102.0 s, given to Qt as 102000 ms.
        const double sync = std::max(item(index).sidecarLastWrittenAt ? *item(index).sidecarLastWrittenAt : 0.0,
                                     item(index).sidecarModifiedAt ? *item(index).sidecarModifiedAt : 0.0);
        QFile file(sidecarOf(index));
        // The time can be set only on an open file, and opening for reading and writing leaves the
        // contents as they are.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(qint64((sync + secondsAfterSync) * 1000)),
                                     QFileDevice::FileModificationTime));
    }

    // Deletes the files with the window. As a member of the derived class it is already built when
    // the constructor above fills it, and it goes before the fixture's own members do.
    QTemporaryDir folder;
};

// A sidecar with a rating and, if given, keywords, and every other value left out; a read from it
// thus shows what happens to fields the sidecar does not mention.
XMPSidecar ratedSidecar(std::int64_t rating, QStringList keywords = {})
{
    return XMPSidecar::make(std::move(keywords), {}, rating, std::nullopt, std::nullopt, {});
}

TEST(SidecarCommands, WriteThenReadRoundTripsAndCountsEveryOutcome)
{
    // One item for each outcome: an original that is there, one that is deleted below, and one
    // without a location.
    SidecarWindow window({QStringLiteral("a.jpg"), QStringLiteral("b.CR2"), QString()});
    // The constructor created this original, so it has to be removed for the item to point at a
    // missing file.
    QFile::remove(window.original(QStringLiteral("b.CR2")));
    window.changeWithoutUndo(0, [](BrowserItem &item) {
        item.rating = 4;
        item.colorLabel = ColorLabel::purple;
        item.keywords = {QStringLiteral("kite")};
    });
    window.select({});
    window.edit().sidecars().writeSidecars();
    // An absent file and an absent location are counted together as originals missing, which gives
    // 2 of the 3.
    EXPECT_EQ(window.statusText(), QStringLiteral("Wrote 1 sidecars, 2 originals missing, from 3 items"));
    EXPECT_EQ(window.item(0).metadataSyncStatus, MetadataSyncStatus::inSync);
    EXPECT_EQ(window.item(0).sidecarPath, window.sidecarOf(0));
    EXPECT_TRUE(window.item(0).sidecarLastWrittenAt);
    EXPECT_EQ(window.item(1).metadataSyncStatus, MetadataSyncStatus::missingOriginal);
    EXPECT_EQ(window.item(2).metadataSyncStatus, MetadataSyncStatus::missingOriginal);
    // The label is written by its capitalised name, and the closing bracket pins it as the last
    // attribute of its element.
    EXPECT_TRUE(window.sidecarBytes(0).contains("xmp:Label=\"Purple\">"));

    // Rating and keywords are emptied so that the values found after the read can come only from
    // the sidecar.
    window.changeWithoutUndo(0, [](BrowserItem &item) {
        item.rating = 0;
        item.keywords.clear();
    });
    window.select({});
    window.edit().sidecars().readSidecars();
    EXPECT_EQ(window.statusText(), QStringLiteral("Read 1 sidecars, 2 missing, from 3 items"));
    EXPECT_EQ(window.item(0).rating, 4);
    EXPECT_EQ(window.item(0).colorLabel, ColorLabel::purple);
    EXPECT_EQ(window.item(0).keywords, QStringList{QStringLiteral("kite")});
    ASSERT_TRUE(window.item(0).metadata);
    // The read gives the item metadata it did not have, and names the original as its source, not
    // the sidecar.
    EXPECT_EQ(window.item(0).metadata->sourcePath, window.original(QStringLiteral("a.jpg")));
    EXPECT_TRUE(window.item(0).sidecarLastReadAt);
}

TEST(SidecarCommands, ASidecarChangedOutsideIsNeverOverwrittenUnread)
{
    SidecarWindow window({QStringLiteral("a.jpg")});
    window.edit().sidecars().writeSidecars();
    // File times do not match recorded ones to the fraction, so a small difference must not count
    // as a change from outside. The test takes one step below the tolerance, 0.5 s, and one above
    // it, 1.5 s.
    window.touchSidecar(0, 0.5);
    window.edit().sidecars().writeSidecars();
    EXPECT_EQ(window.item(0).metadataSyncStatus, MetadataSyncStatus::inSync) << "half a second is ours";

    window.writeSidecar(0, XMPSidecarFormat::packet(ratedSidecar(2)));
    // Has to follow the new contents, as writing them sets the file's time to now.
    window.touchSidecar(0, 1.5);
    const QByteArray outside = window.sidecarBytes(0);
    // The second attempt matters: a refusal must not record the sidecar as seen, or the next write
    // would go through and overwrite what nobody has read.
    for (int attempt = 0; attempt < 2; ++attempt) {
        window.edit().sidecars().writeSidecars();
        EXPECT_EQ(window.statusText(), QStringLiteral("Wrote 0 sidecars, 1 need read/resolve first, from 1 item"));
        EXPECT_EQ(window.item(0).metadataSyncStatus, MetadataSyncStatus::sidecarNewer);
        EXPECT_EQ(window.sidecarBytes(0), outside) << "attempt " << attempt;
    }
    // Reading takes the outside rating into the catalog and settles the difference, after which
    // the same write is allowed.
    window.edit().sidecars().readSidecars();
    EXPECT_EQ(window.item(0).rating, 2);
    window.edit().sidecars().writeSidecars();
    EXPECT_EQ(window.item(0).metadataSyncStatus, MetadataSyncStatus::inSync);
}

TEST(SidecarCommands, ASidecarTheCatalogNeverSawIsRefusedAndOriginalsSharingOneSidecarToo)
{
    // The first two originals differ only in their extension, so they share one sidecar path.
    SidecarWindow window({QStringLiteral("photo.JPG"), QStringLiteral("photo.NEF"), QStringLiteral("other.jpg")});
    // This sidecar exists before the catalog has read or written any for the item. Without a
    // recorded time to compare with, it counts as newer.
    window.writeSidecar(2, XMPSidecarFormat::packet(ratedSidecar(1)));
    window.edit().sidecars().writeSidecars();
    EXPECT_EQ(window.item(0).metadataSyncStatus, MetadataSyncStatus::inSync);
    EXPECT_EQ(window.item(1).metadataSyncStatus, MetadataSyncStatus::sidecarNewer)
        << "the second finds the first's sidecar it never saw";
    EXPECT_EQ(window.item(1).sidecarPath, window.sidecarOf(0));
    EXPECT_EQ(window.item(2).metadataSyncStatus, MetadataSyncStatus::sidecarNewer);
    EXPECT_EQ(window.statusText(), QStringLiteral("Wrote 1 sidecars, 2 need read/resolve first, from 3 items"));
}

TEST(SidecarCommands, ABadRatingFailsItsItemAndTheRunGoesOn)
{
    SidecarWindow window({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    // Set past the field edit, which would store 7 as 5, so that the out-of-range value reaches
    // the writer.
    window.changeWithoutUndo(0, [](BrowserItem &item) { item.rating = 7; });
    window.select({});
    window.edit().sidecars().writeSidecars();
    EXPECT_EQ(window.item(0).metadataSyncStatus, MetadataSyncStatus::writeFailed);
    EXPECT_EQ(window.item(0).metadataLoadError, QStringLiteral("Ratings must be between 0 and 5. Received 7"));
    // The rating is refused before anything is put at the sidecar's name, so the failure leaves no
    // partial file.
    EXPECT_FALSE(QFile::exists(window.sidecarOf(0)));
    EXPECT_EQ(window.item(1).metadataSyncStatus, MetadataSyncStatus::inSync);
    EXPECT_EQ(window.statusText(), QStringLiteral("Wrote 1 sidecars, 1 failed, from 2 items"));
}

TEST(SidecarCommands, APassLongerThanOneBatchGivesEveryItemItsOwnOutcome)
{
    QStringList names;
    for (int index = 0; index < 600; ++index)
        names.append(QStringLiteral("IMG_%1.jpg").arg(index));
    SidecarWindow window(names);
    // Failures far apart, at 3 and at 300, would show outcomes given to the wrong items, for
    // example by counting from the start of a batch instead of from the start of the pass.
    for (const std::size_t bad : {std::size_t(3), std::size_t(300)})
        window.changeWithoutUndo(bad, [](BrowserItem &item) { item.rating = 9; });
    // The last item alone gets a rating of 5, so its sidecar can be checked below as written from
    // its own item.
    window.changeWithoutUndo(599, [](BrowserItem &item) { item.rating = 5; });
    window.select({});
    window.edit().sidecars().writeSidecars();
    EXPECT_EQ(window.statusText(), QStringLiteral("Wrote 598 sidecars, 2 failed, from 600 items"));
    for (std::size_t index = 0; index < std::size_t(names.size()); ++index) {
        const bool bad = index == 3 || index == 300;
        EXPECT_EQ(window.item(index).metadataSyncStatus, bad ? MetadataSyncStatus::writeFailed : MetadataSyncStatus::inSync)
            << index;
        EXPECT_EQ(QFile::exists(window.sidecarOf(index)), !bad) << index;
        // Only a sidecar that was written gets a recorded time; a failed item must not look as if
        // it had one.
        EXPECT_EQ(bool(window.item(index).sidecarModifiedAt), !bad) << index;
    }
    EXPECT_EQ(XMPSidecarManager::readSidecarAt(window.sidecarOf(599)).rating, 5);
}

// A sidecar is written only as a regular file at its own name in its original's folder: whatever
// else stands there fails its item, names the sidecar and is left as it was, and nothing a link
// there points to, inside the folder or outside it, is written or made.
TEST(SidecarCommands, OnlyARegularFileAtTheSidecarsNameIsWritten)
{
    // What stands at the sidecar's name before the write. Here none is the control row, which must
    // be written normally.
    enum class Kind { none, linkInside, linkOutside, danglingLink, fifo, folder, socket, device };
    struct Row {
        Kind kind;
        const char *reason;
    };
    // The order of the rows sets the item indexes: row 0 is the control, and the checks after the
    // write start at row 1.
    std::vector<Row> rows{{Kind::none, nullptr},
                          {Kind::linkInside, "Its name holds a symbolic link, not a regular file."},
                          {Kind::linkOutside, "Its name holds a symbolic link, not a regular file."},
                          {Kind::danglingLink, "Its name holds a symbolic link, not a regular file."},
                          {Kind::fifo, "Its name holds a FIFO, device or socket, not a regular file."},
                          {Kind::folder, "Its name holds a folder, not a regular file."},
                          {Kind::socket, "Its name holds a FIFO, device or socket, not a regular file."}};
    // A device node is made only where the process may make one (root, in most containers).
    const bool makesDevices = [] {
        QTemporaryDir probe;
        return ::mknod(QFile::encodeName(probe.filePath(QStringLiteral("node"))).constData(), S_IFCHR | 0666,
                       makedev(1, 3)) == 0;
    }();
    if (makesDevices)
        rows.push_back({Kind::device, "Its name holds a FIFO, device or socket, not a regular file."});
    QStringList names;
    for (std::size_t index = 0; index < rows.size(); ++index)
        names.append(QStringLiteral("IMG_%1.jpg").arg(index));
    SidecarWindow window(names);
    QTemporaryDir outside;
    const QString inside = window.original(QStringLiteral("other.xmp"));
    const QString outsideFile = outside.filePath(QStringLiteral("other.xmp"));
    const QString missing = outside.filePath(QStringLiteral("missing.xmp"));
    // The two link targets hold different texts, so a write through either link would show when
    // they are read back.
    writeFile(inside, "inside");
    writeFile(outsideFile, "outside");
    std::vector<int> socketDescriptors;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const QByteArray sidecar = QFile::encodeName(window.sidecarOf(index));
        switch (rows[index].kind) {
        case Kind::none:
            break;
        case Kind::linkInside:
            ASSERT_TRUE(QFile::link(inside, window.sidecarOf(index)));
            break;
        case Kind::linkOutside:
            ASSERT_TRUE(QFile::link(outsideFile, window.sidecarOf(index)));
            break;
        case Kind::danglingLink:
            ASSERT_TRUE(QFile::link(missing, window.sidecarOf(index)));
            break;
        case Kind::fifo:
            ASSERT_EQ(::mkfifo(sidecar.constData(), 0666), 0);
            break;
        case Kind::folder:
            ASSERT_TRUE(QDir().mkdir(window.sidecarOf(index)));
            break;
        case Kind::socket: {
            const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE(descriptor, 0);
            socketDescriptors.push_back(descriptor);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // A socket path has a small fixed limit. A temporary folder with too long a path fails
            // here instead of being cut to another name, and the strict comparison leaves room for
            // the ending zero, which the zeroed address supplies.
            ASSERT_LT(std::size_t(sidecar.size()), sizeof address.sun_path);
            std::memcpy(address.sun_path, sidecar.constData(), std::size_t(sidecar.size()));
            // Binding is what creates the entry in the folder. It stays there after the descriptor
            // is closed, so its kind can still be checked after the run.
            ASSERT_EQ(::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
            break;
        }
        case Kind::device:
            // The null device's numbers.
            ASSERT_EQ(::mknod(sidecar.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
            break;
        }
    }
    // Uses lstat so that a link is seen as a link; stat would follow it and report its target, or
    // fail for the dangling one. A name with nothing there gives 0.
    const auto entryKind = [](const QString &path) {
        struct stat status {};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
    };
    std::vector<mode_t> kindsBefore;
    for (std::size_t index = 0; index < rows.size(); ++index)
        kindsBefore.push_back(entryKind(window.sidecarOf(index)));

    window.edit().sidecars().writeSidecars();
    for (const int descriptor : socketDescriptors)
        ::close(descriptor);

    // With the seven fixed rows this reads "Wrote 1 sidecars, 6 failed, from 7 items", and with
    // the device row 7 failed of 8.
    EXPECT_EQ(window.statusText(),
              QStringLiteral("Wrote 1 sidecars, %1 failed, from %2 items").arg(rows.size() - 1).arg(rows.size()));
    EXPECT_EQ(window.item(0).metadataSyncStatus, MetadataSyncStatus::inSync);
    // Reading the file back must give the same record that the item itself produces, so the write
    // lost nothing on the way.
    EXPECT_EQ(XMPSidecarManager::readSidecarAt(window.sidecarOf(0)), SidecarCommands::makeXMPSidecar(window.item(0)));
    for (std::size_t index = 1; index < rows.size(); ++index) {
        const QString name = QFileInfo(window.sidecarOf(index)).fileName();
        EXPECT_EQ(window.item(index).metadataSyncStatus, MetadataSyncStatus::writeFailed) << name.toStdString();
        EXPECT_EQ(window.item(index).metadataLoadError,
                  QStringLiteral("The sidecar %1 could not be written: %2").arg(name, QLatin1String(rows[index].reason)));
        EXPECT_EQ(entryKind(window.sidecarOf(index)), kindsBefore[index]) << name.toStdString();
    }
    EXPECT_EQ(readFile(inside), "inside");
    EXPECT_EQ(readFile(outsideFile), "outside");
    // The dangling link points into this folder, at missing.xmp. Writing through it would create
    // that file, so the listing may hold only the one put there above.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("other.xmp")})
        << "nothing was made beside a link's target";
    // A write that fails midway could leave its staged copy under a hidden name beside the
    // sidecar, hence the search for names that start with a dot.
    EXPECT_EQ(QDir(window.folder.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList())
        << "no staged file was left";
}

TEST(SidecarCommands, ReadingClearsTheItemsKeywordsOnlyAndMarksUnreadableSidecars)
{
    SidecarWindow window({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    // Item and loaded metadata get different keywords, to show which of the two a read replaces.
    window.changeWithoutUndo(0, [](BrowserItem &item) {
        item.keywords = {QStringLiteral("old")};
        BrowserItemMetadata metadata;
        metadata.keywords = {QStringLiteral("embedded")};
        metadata.title = QStringLiteral("Kept title");
        item.metadata = metadata;
    });
    // A valid sidecar with a rating and no keywords, against one whose elements are never closed.
    // The third item has none at all, so the run meets success, failure and absence together.
    window.writeSidecar(0, XMPSidecarFormat::packet(ratedSidecar(3)));
    window.writeSidecar(1, "<x:xmpmeta><rdf:RDF>");
    window.select({0, 1, 2});
    window.edit().sidecars().readSidecars();
    EXPECT_TRUE(window.item(0).keywords.isEmpty());
    // A read empties the item's own list as the sidecar has no keywords, but leaves the loaded
    // metadata alone. This differs from the keyword edit, where the metadata follows the item.
    EXPECT_EQ(window.item(0).metadata->keywords, QStringList{QStringLiteral("embedded")});
    EXPECT_EQ(window.item(0).metadata->title, QStringLiteral("Kept title"));
    EXPECT_EQ(window.item(1).metadataSyncStatus, MetadataSyncStatus::sidecarNewer);
    ASSERT_TRUE(window.item(1).metadataLoadError);
    EXPECT_TRUE(window.item(1).metadataLoadError->startsWith(QStringLiteral("The sidecar is not valid XML")));
    EXPECT_EQ(window.statusText(), QStringLiteral("Read 1 sidecars, 1 missing, 1 failed, from 3 items"));
}

TEST(SidecarCommands, EmptyCatalogsAreRefused)
{
    // Without items there is nothing to fall back on for an empty selection, so both commands stop
    // with a message of their own.
    SidecarWindow window({});
    window.edit().sidecars().readSidecars();
    EXPECT_EQ(window.statusText(), QStringLiteral("Open or import media before reading sidecars"));
    window.edit().sidecars().writeSidecars();
    EXPECT_EQ(window.statusText(), QStringLiteral("Open or import media before writing sidecars"));
}

TEST(SidecarCommands, TheRecordTakesEmbeddedKeywordsWhenTheItemHasNone)
{
    BrowserItem item;
    BrowserItemMetadata metadata;
    metadata.keywords = {QStringLiteral("embedded")};
    // Text is trimmed on its way into the record: a title of blanks becomes no title at all, and "
    // Rome " becomes "Rome".
    metadata.title = QStringLiteral("   ");
    metadata.city = QStringLiteral(" Rome ");
    item.metadata = metadata;
    const XMPSidecar sidecar = SidecarCommands::makeXMPSidecar(item);
    EXPECT_EQ(sidecar.keywords, QStringList{QStringLiteral("embedded")});
    EXPECT_EQ(sidecar.title, std::nullopt);
    EXPECT_EQ(sidecar.city, QStringLiteral("Rome"));
    // An item without a label gives no value instead of an empty text, so the sidecar would not
    // carry an empty label.
    EXPECT_EQ(sidecar.labelText, std::nullopt);
}

TEST(SidecarCommands, TheConflictsListShowsTwelveLinesAndCountsTheRest)
{
    std::vector<BrowserItem> items(16);
    for (std::size_t index = 0; index < items.size(); ++index) {
        items[index].title = QStringLiteral("P%1").arg(index);
        // The first item is in sync and must not be listed, which leaves 15 of the 16 needing
        // attention.
        items[index].metadataSyncStatus = index == 0 ? MetadataSyncStatus::inSync : MetadataSyncStatus::sidecarNewer;
    }
    items[1].metadataSyncStatus = MetadataSyncStatus::writeFailed;
    const SidecarCommands::ConflictReport report = SidecarCommands::metadataConflictReport(items);
    EXPECT_EQ(report.alert.messageText, QStringLiteral("Metadata Conflicts"));
    const QStringList lines = report.alert.informativeText.split(u'\n');
    // Twelve lines for items and one for the remainder: 15 in conflict less 12 shown gives "3
    // more". As P0 is skipped, the list runs from P1 to P12.
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], QStringLiteral("P1: Write failed"));
    EXPECT_EQ(lines[11], QStringLiteral("P12: Sidecar newer"));
    EXPECT_EQ(lines[12], QStringLiteral("...and 3 more."));
    EXPECT_EQ(report.statusText, QStringLiteral("15 metadata items need attention"));

    // A list of items that are all in sync gives the other title and status, not an empty list of
    // conflicts.
    const SidecarCommands::ConflictReport none = SidecarCommands::metadataConflictReport({items[0]});
    EXPECT_EQ(none.alert.messageText, QStringLiteral("No Metadata Conflicts"));
    EXPECT_EQ(none.statusText, QStringLiteral("No metadata conflicts"));
}

// The passes as the window lives them: the command returns at once, the files are worked on by
// the pool while the window's thread shows their count, and the catalog changes in one write at
// the end. The gate holds the worker midway.
class SidecarPass : public SidecarWindow {
public:
    // The fixture otherwise waits for a pass to end within the command, as the tests above rely
    // on. Switched off, the command returns with its pass still running and the test can look in
    // midway.
    explicit SidecarPass(const QStringList &names) : SidecarWindow(names) { settlesFilePasses = false; }

    WindowStatusModel &status() { return controllers.status(); }
    // Lets the held worker go on and waits for the pass's end.
    void finish(testing::FilePassGate &gate)
    {
        // The spy is made before the worker is let go, so that the end of the pass cannot come
        // before anything listens for it.
        QSignalSpy ended(&edit().context(), &EditContext::filePassEnded);
        gate.release();
        ASSERT_TRUE(ended.wait(testing::eventTimeoutMilliseconds));
    }
};

TEST(SidecarPasses, ReadingRunsOffTheWindowsThreadAndAStopAppliesWhatWasRead)
{
    SidecarPass window({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    // The ratings 1, 2 and 3 differ from the items' own 0, so it shows for each item whether its
    // sidecar was applied.
    for (std::size_t index = 0; index < 3; ++index)
        window.writeSidecar(index, XMPSidecarFormat::packet(ratedSidecar(std::int64_t(index) + 1)));
    const std::int64_t revision = window.session().itemsRevision();
    // The gate has to exist before the command starts the pass it is to hold.
    testing::FilePassGate gate(1);
    window.edit().sidecars().readSidecars();
    EXPECT_TRUE(window.status().isWorking());
    EXPECT_TRUE(window.status().canStopWork());

    // The worker is held after its first file: the window's thread goes on and shows the count.
    QSignalSpy changes(&window.status(), &WindowStatusModel::changed);
    // The status reports other changes too, so each one is followed by another look at the text. A
    // wait that runs out ends the test and prints the text last shown.
    while (window.status().workProgressText() != QStringLiteral("Reading sidecars: 1 of 3\u2026"))
        ASSERT_TRUE(changes.wait(testing::eventTimeoutMilliseconds))
            << window.status().workProgressText().value_or(QString()).toStdString();
    EXPECT_DOUBLE_EQ(window.status().progressFraction().value_or(0), 1.0 / 3.0);
    EXPECT_EQ(window.session().itemsRevision(), revision) << "nothing applied before the end";
    // A second pass is refused while the first runs: it only sets the status, and the first pass
    // goes on.
    window.edit().sidecars().writeSidecars();
    EXPECT_EQ(window.status().statusText(),
              QStringLiteral("Wait for the current operation to finish before writing sidecars"));

    // Stopping is a request: it can be made only once, and the pass ends when the worker next gets
    // to go on.
    window.status().stopWork();
    EXPECT_FALSE(window.status().canStopWork());
    window.finish(gate);
    EXPECT_FALSE(window.status().isWorking());
    EXPECT_FALSE(window.status().workProgressText());
    EXPECT_FALSE(window.status().progressFraction());
    // The two items not reached belong to no outcome, neither missing nor failed; only the totals
    // mention them.
    EXPECT_EQ(window.status().statusText(),
              QStringLiteral("Stopped after 1 of 3 items. Read 1 sidecars, from 3 items"));
    EXPECT_EQ(window.session().itemsRevision(), revision + 1) << "one write";
    EXPECT_EQ(window.item(0).rating, 1);
    EXPECT_TRUE(window.item(0).sidecarLastReadAt);
    // Their sidecars hold the ratings 2 and 3, so a rating of 0 with no read time means nothing
    // was applied to them.
    for (const std::size_t index : {std::size_t(1), std::size_t(2)}) {
        EXPECT_EQ(window.item(index).rating, 0) << index;
        EXPECT_FALSE(window.item(index).sidecarLastReadAt) << index;
    }
}

TEST(SidecarPasses, AStoppedWriteKeepsTheSidecarsItStagedAndWritesNoOther)
{
    SidecarPass window({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg"),
                        QStringLiteral("d.jpg")});
    testing::FilePassGate gate(2);
    window.edit().sidecars().writeSidecars();
    // Stopping before the worker has done its two files could end the pass earlier, and the counts
    // below would then vary from run to run.
    gate.waitUntilHeld();
    window.status().stopWork();
    window.finish(gate);
    EXPECT_EQ(window.status().statusText(),
              QStringLiteral("Stopped after 2 of 4 items. Wrote 2 sidecars, from 4 items"));
    // File and record must agree: the first two have their sidecar and a written time, the last
    // two have neither.
    for (std::size_t index = 0; index < 4; ++index) {
        const bool written = index < 2;
        EXPECT_EQ(QFile::exists(window.sidecarOf(index)), written) << index;
        EXPECT_EQ(bool(window.item(index).sidecarLastWrittenAt), written) << index;
    }
}

TEST(SidecarPasses, AnItemEditedWhileItsSidecarIsReadKeepsTheEdit)
{
    SidecarPass window({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    for (std::size_t index = 0; index < 2; ++index)
        window.writeSidecar(index, XMPSidecarFormat::packet(ratedSidecar(3, {QStringLiteral("sidecar")})));
    // Held after the first file, the worker has yet to read the second item's sidecar when that
    // item is edited.
    testing::FilePassGate gate(1);
    window.edit().sidecars().readSidecars();
    gate.waitUntilHeld();
    window.select({1});
    window.edit().context().applySelectionEdit([](BrowserItem &item) { item.rating = 5; },
                                               QStringLiteral("Set Rating"));
    window.finish(gate);
    // The status counts what was read, so it says 2 although only the first result is applied.
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Read 2 sidecars, from 2 items"));
    EXPECT_EQ(window.item(0).rating, 3);
    EXPECT_EQ(window.item(0).keywords, QStringList{QStringLiteral("sidecar")});
    EXPECT_EQ(window.item(1).rating, 5) << "the later edit stands";
    // The late result is dropped whole, not only the field that was edited: the sidecar's keywords
    // stay out too, and the item has no read time.
    EXPECT_TRUE(window.item(1).keywords.isEmpty());
    EXPECT_FALSE(window.item(1).sidecarLastReadAt);
    // The pass adds no undo step, so the user's own edit is still the one that Undo would take
    // back.
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Set Rating"));
}

} // namespace
} // namespace pondlark
