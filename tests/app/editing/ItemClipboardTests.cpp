// Copy Pathname, Copy Image and the paste test over the offscreen clipboard: what lands there,
// the lazily read original, the limit, a second copy dropping the first, the thumbnail fallback.
#include "EditFixture.h"

#include "browser/drag/ItemPasteboardFormats.h"
#include "editing/ItemClipboardCommands.h"
#include "platform/LazyMimeData.h"
#include "support/WaitUntil.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::EditFixture;

// Opening write-only truncates, so a second call on the same path replaces the old contents
// instead of appending. The bytes reach the disk when `file` is destroyed at the end of the
// function, so a caller can read the path straight after. A failed assertion here returns from
// this helper only; the calling test runs on with the failure recorded.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The IDs come out in the order of the window's item list, so a test can reverse them to tell
// selection order from list order.
QList<Uuid> allIDs(EditFixture &window)
{
    QList<Uuid> ids;
    for (const BrowserItem &item : window.items())
        ids.append(item.id);
    return ids;
}

class ItemClipboard : public ::testing::Test {
protected:
    // The clipboard is shared by the whole process, so without this a test could pass on data left
    // by an earlier one.
    void SetUp() override { QGuiApplication::clipboard()->clear(); }

    ItemClipboardCommands &commands() { return window.edit().clipboard(); }
    // The clipboard owns the returned object. Ask again after anything that sets the clipboard,
    // because the old pointer may then be dangling.
    const QMimeData *clipboardData() { return QGuiApplication::clipboard()->mimeData(); }

    // Copying images finishes asynchronously. The wait runs the event loop until the copy is no
    // longer pending, so status text and clipboard can be checked as soon as this returns.
    void copyImagesAndWait(const QList<Uuid> &ids)
    {
        commands().copyImages(ids, window.items(), ItemClipboardCommands::availableOriginalURL);
        QTRY_VERIFY_WITH_TIMEOUT(!commands().isCopyingImages(), testing::eventTimeoutMilliseconds);
    }
    // An online image whose original is at the path.
    void makeOnline(std::size_t index, const QString &path)
    {
        window.changeWithoutUndo(index, [&](BrowserItem &item) {
            item.fileURL = QUrl::fromLocalFile(path);
            item.originalStatus = BrowserItemOriginalStatus::available;
        });
    }

    // Three items, whose file URLs start out as /Photos/IMG_0.jpg and so on; tests change only the
    // fields they care about.
    EditFixture window{3};
    // Removed with its contents when the test object is destroyed, so files written here need no
    // cleanup.
    QTemporaryDir directory;
};

TEST_F(ItemClipboard, PathnamesFollowTheItemListWithTheirFallbacks)
{
    // Each item takes its path from a different place: item 0 from its file URL, item 1 from the
    // metadata source path, item 2 from the subtitle. The first two lose nothing to the later
    // fallbacks only if the file URL is really absent, hence the explicit nullopt.
    window.changeWithoutUndo(1, [](BrowserItem &item) {
        item.fileURL = std::nullopt;
        BrowserItemMetadata metadata;
        metadata.sourcePath = QStringLiteral("/Volumes/Old/IMG_1.jpg");
        item.metadata = metadata;
    });
    window.changeWithoutUndo(2, [](BrowserItem &item) {
        item.fileURL = std::nullopt;
        item.subtitle = QStringLiteral("/Scans/IMG_2.jpg");
    });
    // Reversed on purpose: had the copy followed the IDs as given, IMG_2 would come first in the
    // text.
    QList<Uuid> reversed = allIDs(window);
    std::reverse(reversed.begin(), reversed.end());
    commands().copyPathnames(reversed, window.items());
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("/Photos/IMG_0.jpg\n/Volumes/Old/IMG_1.jpg\n/Scans/IMG_2.jpg"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Copied 3 pathnames"));

    commands().copyPathnames({window.item(0).id}, window.items());
    EXPECT_EQ(window.statusText(), QStringLiteral("Copied 1 pathname"));
}

TEST_F(ItemClipboard, BlankPathsAreLeftOutAndNoneLeavesTheClipboardAlone)
{
    // With no file URL, the subtitle is the last resort, and one made of whitespace alone counts
    // as no path.
    window.changeWithoutUndo(0, [](BrowserItem &item) {
        item.fileURL = std::nullopt;
        item.subtitle = QStringLiteral(" \n\t");
    });
    // Known text goes in first; an empty clipboard could not show the difference between being
    // left alone and being cleared.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    commands().copyPathnames({window.item(0).id}, window.items());
    EXPECT_EQ(window.statusText(), QStringLiteral("No pathname available"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(ItemClipboard, AnImageCopyPromisesTheOriginalAndReadsItOnlyWhenAsked)
{
    const QString path = directory.filePath(QStringLiteral("IMG_0.jpg"));
    writeFile(path, "first bytes");
    makeOnline(0, path);
    copyImagesAndWait({window.item(0).id});
    EXPECT_EQ(window.statusText(), QStringLiteral("Copied 1 image"));

    // This one object is kept across the rewrite of the file below, so the later read goes through
    // the same promise that the copy made.
    const QMimeData *data = clipboardData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/jpeg")));
    EXPECT_EQ(decodeCopiedItemIDs(data->data(itemIDsMimeType())), std::vector<Uuid>{window.item(0).id});
    EXPECT_EQ(fileURLsFromUriList(data->data(QStringLiteral("text/uri-list"))),
              QList<QUrl>{QUrl::fromLocalFile(path)});
    // Changed after the copy: what a pasting program gets is the file as it is when it asks.
    writeFile(path, "bytes read on request");
    EXPECT_EQ(data->data(QStringLiteral("image/jpeg")), QByteArray("bytes read on request"));
}

TEST_F(ItemClipboard, OfflineOriginalsAndUnknownTypesFallBackToTheThumbnail)
{
    // Item 0 has a file URL but is offline, so its thumbnail has to stand in for the original.
    window.changeWithoutUndo(0, [](BrowserItem &item) {
        item.originalStatus = BrowserItemOriginalStatus::offline;
        item.thumbnailData = QByteArray("thumbnail 0");
    });
    // An image by its extension, but one the type database gives no image type.
    window.changeWithoutUndo(1, [&](BrowserItem &item) {
        item.fileURL = QUrl::fromLocalFile(directory.filePath(QStringLiteral("IMG_1.mos")));
        item.originalStatus = BrowserItemOriginalStatus::available;
        item.thumbnailData = QByteArray("thumbnail 1");
    });
    // Only item 1 is named in the second argument, yet both payloads must be fallbacks: item 0 is
    // offline, and the .mos extension gives item 1 no usable image type. The type is image/jpeg
    // for both because it describes the thumbnail, not the original.
    const std::vector<PasteboardImagePayload> payloads = ItemClipboardCommands::makeImagePayloads(
        {window.item(0), window.item(1)}, {window.item(1).id});
    ASSERT_EQ(payloads.size(), 2u);
    for (const PasteboardImagePayload &payload : payloads) {
        EXPECT_TRUE(payload.usedPreviewFallback);
        EXPECT_EQ(payload.typeIdentifier, QStringLiteral("image/jpeg"));
    }
    EXPECT_EQ(payloads[1].data, QByteArray("thumbnail 1"));

    copyImagesAndWait({window.item(0).id});
    EXPECT_EQ(window.statusText(), QStringLiteral("Copied 1 image; 1 preview fallback"));
    EXPECT_EQ(clipboardData()->data(QStringLiteral("image/jpeg")), QByteArray("thumbnail 0"));
    // The bytes are a preview, so no file URL is offered along with them.
    EXPECT_FALSE(clipboardData()->hasFormat(QStringLiteral("text/uri-list")));
}

TEST_F(ItemClipboard, AThumbnailRangeIsUsedOnlyInsideItsFile)
{
    const QString path = directory.filePath(QStringLiteral("thumbnails.bin"));
    writeFile(path, "0123456789");
    struct Case {
        std::int64_t lower, upper;
        std::optional<QByteArray> expected;
    };
    // The range is half open: 2..6 gives the bytes at 2, 3, 4 and 5, "2345", and 0..10 is the
    // whole ten-byte file. A negative start, an empty range, a reversed one, and an end past the
    // file (11 > 10) each give nothing; the last is refused, not cut down to the five bytes that
    // exist.
    for (const Case &c : {Case{2, 6, QByteArray("2345")}, Case{0, 10, QByteArray("0123456789")},
                          Case{-1, 4, std::nullopt}, Case{4, 4, std::nullopt}, Case{6, 2, std::nullopt},
                          Case{5, 11, std::nullopt}}) {
        // A copy of the item, so no case carries its range over into the next or into the window.
        BrowserItem item = window.item(0);
        item.thumbnailFileURL = QUrl::fromLocalFile(path);
        item.thumbnailByteRange = BrowserItemByteRange{c.lower, c.upper};
        EXPECT_EQ(ItemClipboardCommands::thumbnailBytes(item), c.expected) << c.lower << ".." << c.upper;
    }
    // Without a byte range the whole file is the thumbnail; a missing file gives nullopt, not an
    // empty array.
    BrowserItem whole = window.item(0);
    whole.thumbnailFileURL = QUrl::fromLocalFile(path);
    EXPECT_EQ(ItemClipboardCommands::thumbnailBytes(whole), QByteArray("0123456789"));
    whole.thumbnailFileURL = QUrl::fromLocalFile(directory.filePath(QStringLiteral("gone.bin")));
    EXPECT_EQ(ItemClipboardCommands::thumbnailBytes(whole), std::nullopt);
}

TEST_F(ItemClipboard, AnOriginalTooLargeForTheClipboardGivesNoData)
{
    const QString small = directory.filePath(QStringLiteral("small.jpg"));
    writeFile(small, "jpeg");
    EXPECT_EQ(ItemClipboardCommands::originalBytes(QUrl::fromLocalFile(small)), QByteArray("jpeg"));
    // Sparse, so the disk holds next to nothing.
    const QString large = directory.filePath(QStringLiteral("large.jpg"));
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit is enough to be refused. Resizing sets the length without writing
    // the contents.
    ASSERT_TRUE(file.resize(ItemClipboardCommands::originalByteLimit + 1));
    file.close();
    EXPECT_EQ(ItemClipboardCommands::originalBytes(QUrl::fromLocalFile(large)), std::nullopt);
    EXPECT_EQ(ItemClipboardCommands::originalBytes(QUrl::fromLocalFile(directory.filePath(QStringLiteral("gone.jpg")))),
              std::nullopt);
}

TEST_F(ItemClipboard, NothingToPrepareSaysSoAndKeepsTheClipboard)
{
    // Offline and with no thumbnail set, the item has neither source of bytes, so the copy ends
    // without touching the clipboard.
    window.changeWithoutUndo(0, [](BrowserItem &item) { item.originalStatus = BrowserItemOriginalStatus::offline; });
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    copyImagesAndWait({window.item(0).id});
    EXPECT_EQ(window.statusText(), QStringLiteral("No image data available to copy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(ItemClipboard, SixtyImagesCopyTheFirstFiftyInCatalogOrder)
{
    // A window of its own, since the fixture's three items cannot reach the limit of fifty.
    EditFixture many(60);
    for (std::size_t index = 0; index < 60; ++index)
        many.changeWithoutUndo(index,
                               [](BrowserItem &item) { item.originalStatus = BrowserItemOriginalStatus::available; });
    ItemClipboardCommands &copy = many.edit().clipboard();
    QList<Uuid> ids = allIDs(many);
    // Given in reverse, the IDs begin with item 59. The first fifty must still be items 0 to 49,
    // so the cut is made after sorting into catalog order.
    std::reverse(ids.begin(), ids.end());
    copy.copyImages(ids, many.items(), ItemClipboardCommands::availableOriginalURL);
    // Read before the event loop runs, while the copy is still pending; the finished text replaces
    // it below, with 60 - 50 = 10 skipped.
    EXPECT_EQ(many.statusText(), QStringLiteral("Copying first 50 of 60 images..."));
    QTRY_VERIFY_WITH_TIMEOUT(!copy.isCopyingImages(), testing::eventTimeoutMilliseconds);
    EXPECT_EQ(many.statusText(), QStringLiteral("Copied 50 images; skipped 10"));
    const std::vector<Uuid> copied = decodeCopiedItemIDs(clipboardData()->data(itemIDsMimeType()));
    ASSERT_EQ(copied.size(), 50u);
    EXPECT_EQ(copied.front(), many.item(0).id);
    EXPECT_EQ(copied.back(), many.item(49).id);
}

TEST_F(ItemClipboard, ASecondQuickCopyWinsAndVideosLeaveARunningCopyAlone)
{
    // Thumbnails give each copy something to put on the clipboard without any original on disk.
    for (std::size_t index = 0; index < 3; ++index)
        window.changeWithoutUndo(index, [](BrowserItem &item) { item.thumbnailData = QByteArray("jpeg"); });
    // The .mov extension makes item 2 a video, which an image copy turns down.
    window.changeWithoutUndo(2, [](BrowserItem &item) { item.fileURL = QUrl::fromLocalFile("/Clips/clip.mov"); });
    commands().copyImages({window.item(0).id}, window.items(), ItemClipboardCommands::availableOriginalURL);
    // The ID is set before copyImages returns and identifies that run. No events are processed
    // between the two calls, so the second starts while the first is still pending.
    const std::optional<Uuid> first = commands().imageCopyID();
    commands().copyImages({window.item(1).id}, window.items(), ItemClipboardCommands::availableOriginalURL);
    const std::optional<Uuid> second = commands().imageCopyID();
    EXPECT_NE(first, second);

    commands().copyImages({window.item(2).id}, window.items(), ItemClipboardCommands::availableOriginalURL);
    EXPECT_EQ(window.statusText(), QStringLiteral("No copyable images selected"));
    EXPECT_EQ(commands().imageCopyID(), second) << "the running copy goes on";

    QTRY_VERIFY_WITH_TIMEOUT(!commands().isCopyingImages(), testing::eventTimeoutMilliseconds);
    // The first copy's late finish, had it come after, changes nothing either.
    commands().finishImageCopy(*first, {{window.item(0).id, QByteArray("late"), "image/jpeg", {}, true}}, 1);
    EXPECT_EQ(decodeCopiedItemIDs(clipboardData()->data(itemIDsMimeType())), std::vector<Uuid>{window.item(1).id});
    EXPECT_EQ(window.statusText(), QStringLiteral("Copied 1 image; 1 preview fallback"));
}

TEST_F(ItemClipboard, CancellingDropsTheCopy)
{
    window.changeWithoutUndo(0, [](BrowserItem &item) { item.thumbnailData = QByteArray("jpeg"); });
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    commands().copyImages({window.item(0).id}, window.items(), ItemClipboardCommands::availableOriginalURL);
    window.edit().clipboard().cancelImageCopy();
    // Cancelling takes effect at once, with no need for the event loop.
    EXPECT_FALSE(commands().isCopyingImages());
    EXPECT_EQ(commands().imageCopyID(), std::nullopt);
    // Deliver what is queued, let the pool's work end, then deliver what that work queued in turn.
    // Without this the clipboard check could pass merely because a late result had not arrived
    // yet.
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST(CopiedItemIDs, ClipboardDataFromAnyProgramIsReadStrictly)
{
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    const QByteArray aText(a.uuidString().c_str());
    const QByteArray bText(b.uuidString().c_str());
    struct Case {
        QByteArray data;
        std::vector<Uuid> expected;
    };
    // Valid JSON, since spaces may stand before the closing bracket, but the spaces alone fill the
    // byte limit and the rest goes over it. Size is thus the only reason to refuse it.
    const QByteArray padded = "[\"" + aText + "\"" + QByteArray(copiedItemIDsByteLimit, ' ') + "]";
    // A string that is no ID is skipped and its neighbours kept, while an element that is not a
    // string, such as 3, voids the whole list. Lower-case IDs match. An object, bare text,
    // prefixed text and an unclosed array give an empty list.
    for (const Case &c : {Case{"[\"" + aText + "\",\"" + bText + "\"]", {a, b}},
                          Case{"[\"" + aText + "\",\"not an id\",\"" + bText + "\"]", {a, b}},
                          Case{"[\"" + aText.toLower() + "\"]", {a}}, Case{"[\"" + aText + "\",3]", {}},
                          Case{"{\"ids\":[\"" + aText + "\"]}", {}}, Case{aText, {}},
                          Case{"mirefold-item-ids:" + aText, {}}, Case{"[\"" + aText + "\"", {}}, Case{padded, {}}}) {
        // Cut to 80 bytes so that a failure in the padded case does not print all its spaces.
        EXPECT_EQ(decodeCopiedItemIDs(c.data), c.expected) << c.data.left(80).toStdString();
    }
}

TEST(CanPasteItemsIntoFolder, NeedsAFolderAnIdleWindowAndCopiedIDs)
{
    EditFixture window(1);
    CatalogEditController &edit = window.edit();
    window.browser().filters().setActiveSidebarFacet(SidebarFacet::withText(SidebarFacet::Kind::folder, QStringLiteral("/Photos")));
    // setMimeData hands the object to the clipboard, which deletes it; it must not be freed here.
    auto put = [](const QByteArray &data) {
        auto *mime = new QMimeData;
        mime->setData(itemIDsMimeType(), data);
        QGuiApplication::clipboard()->setMimeData(mime);
    };
    put(itemIDsPasteboardData({window.item(0).id}));
    // Clipboard changes are waited for, as the answer may follow only once events have run. The
    // working flag and the sidebar facet below are checked directly.
    QTRY_VERIFY_WITH_TIMEOUT(edit.folders().canPasteItemsIntoFolder(), testing::eventTimeoutMilliseconds);

    window.controllers.status().setIsWorking(true);
    EXPECT_FALSE(edit.folders().canPasteItemsIntoFolder());
    // Each condition is restored before the next is broken, so every refusal has a single cause.
    window.controllers.status().setIsWorking(false);
    window.browser().filters().setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::catalog));
    EXPECT_FALSE(edit.folders().canPasteItemsIntoFolder());
    window.browser().filters().setActiveSidebarFacet(SidebarFacet::withText(SidebarFacet::Kind::folder, QStringLiteral("/Photos")));
    EXPECT_TRUE(edit.folders().canPasteItemsIntoFolder());

    // The right format with no usable IDs in it is not enough to allow a paste.
    put("[\"no id\", 7]");
    QTRY_VERIFY_WITH_TIMEOUT(!edit.folders().canPasteItemsIntoFolder(), testing::eventTimeoutMilliseconds);
    // Back to a state that allows pasting, so the refusal after the pathname copy can come only
    // from that copy replacing the item IDs.
    put(itemIDsPasteboardData({window.item(0).id}));
    QTRY_VERIFY_WITH_TIMEOUT(edit.folders().canPasteItemsIntoFolder(), testing::eventTimeoutMilliseconds);
    edit.clipboard().copyPathnames({window.item(0).id}, window.items());
    QTRY_VERIFY_WITH_TIMEOUT(!edit.folders().canPasteItemsIntoFolder(), testing::eventTimeoutMilliseconds);
}

} // namespace
} // namespace pondlark
