// The slide order handed on: the sources (a presentation in deck order, the selection, the visible
// items), the exact bytes of an exported list, Cancel, a folder that refuses the write, and the
// text on the clipboard.
#include "app/presentations/PresentationWindow.h"

#include "platform/UserDefaults.h"
#include "support/UnprivilegedChild.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::PresentationWindow;

// The matrix test writes this key in the shared defaults and removes it at its end, so that tests
// running later find the setting missing.
const QString matrixOrderKey = QStringLiteral("powerPointExportMatrixOrder");

// A window whose save panel answers with a path the test chose, recording what it was asked.
class OrderListWindow : public PresentationWindow {
public:
    OrderListWindow()
    {
        // The callback holds `this`, so the window has to stay at its address for as long as the
        // library can ask for a file.
        library().chooseOrderListFile = [this](const QString &fileName,
                                               const QString &message) -> std::optional<QString> {
            askedFileName = fileName;
            askedMessage = message;
            return answer;
        };
    }

    // Birds in Trips: item 2 with a tab in its caption, an entry of a gone item, then item 0.
    SavedSlideshow addBirds()
    {
        // Positions are catalog positions and std::nullopt makes an entry whose item is in no
        // catalog, so three entries give two rows and one missing.
        SavedSlideshow birds = add(QStringLiteral("Birds"), {2, std::nullopt, 0});
        std::vector<SavedSlideshow> slideshows = stored();
        slideshows.back().groupPath = QStringLiteral("Trips");
        // The front entry is the one of item 2. The real tab here has to come out as a backslash
        // and a t, or it would split the row into one column too many.
        slideshows.back().items.front().caption = QStringLiteral("a\tb");
        session().setSavedSlideshows(std::move(slideshows));
        // Read back from the session, because `birds` was made before the group path and the
        // caption were set.
        return stored().back();
    }

    // The rows' file names in list order, enough to compare an order without the other columns.
    std::vector<QString> fileNames(const PresentationOrderSource &source)
    {
        std::vector<QString> names;
        for (const PresentationOrderExportRow &row : source.rows)
            names.push_back(row.fileName);
        return names;
    }

    // std::nullopt, the initial value, stands for Cancel.
    std::optional<QString> answer;
    QString askedFileName;
    QString askedMessage;
};

// Eight columns a line, empty ones kept, and a line end after the last row too. Positions count
// the written rows: the gone entry between the two items leaves no gap, so item 0 gets 2 and not
// 3. The export and the clipboard are both held to these bytes.
const QByteArray birdsBytes = "Position\tFile Name\tTitle\tOriginal Path\tCaption\tRating\tLabel\tNotes\n"
                              "1\tIMG_2.jpg\t\t/Photos/IMG_2.jpg\ta\\tb\t0\t\t\n"
                              "2\tIMG_0.jpg\t\t/Photos/IMG_0.jpg\tcaption\t0\t\t\n";

TEST(PresentationOrderList, AnExportWritesTheExactBytesOfThePresentationsRows)
{
    OrderListWindow window;
    const SavedSlideshow birds = window.addBirds();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The answer is read when the panel is asked, so setting it after the window is built is
    // enough.
    window.answer = folder.filePath(QStringLiteral("Birds Order.tsv"));

    const std::optional<PresentationOrderSource> source = window.library().presentationOrderSource(birds.id);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->name, QStringLiteral("Trips/Birds"));
    EXPECT_EQ(source->missingCount, 1);
    window.library().exportPresentationOrderList(*source);

    // The slash of the qualified name becomes a hyphen in the proposed file name, where it would
    // otherwise read as a folder. The message and the status keep the slash.
    EXPECT_EQ(window.askedFileName, QStringLiteral("Trips-Birds Order.tsv"));
    EXPECT_EQ(window.askedMessage, QStringLiteral("Export the Trips/Birds order as a tab-separated list "
                                                  "(2 items, 1 missing from catalog skipped)."));
    // Opened without QIODevice::Text, so that line ends are compared as they were written.
    QFile written(*window.answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), birdsBytes);
    EXPECT_EQ(window.statusText(), QStringLiteral("Exported Trips/Birds order to Birds Order.tsv"));

    // A marker text: the status still holds the success message of the first export, which would
    // hide a second one being set.
    window.setStatus(QStringLiteral("before"));
    window.answer = std::nullopt;
    window.library().exportPresentationOrderList(*source);
    EXPECT_EQ(window.statusText(), QStringLiteral("before")) << "cancel sets no status";
    // An unknown id gives no source at all, which differs from a source without rows.
    EXPECT_EQ(window.library().presentationOrderSource(Uuid::random()), std::nullopt);
}

TEST(PresentationOrderList, AFolderThatRefusesTheWriteLeavesNoFile)
{
    OrderListWindow window;
    const SavedSlideshow birds = window.addBirds();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Everyone may list and enter the folder but nobody may create a file in it. The bits for
    // group and others matter when the check below runs as a user who does not own the folder.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                         QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    window.answer = folder.filePath(QStringLiteral("Birds Order.tsv"));
    const PresentationOrderSource source = *window.library().presentationOrderSource(birds.id);
    // A privileged user can write in spite of the permission bits, so the refusal only shows
    // without that privilege.
    testing::runUnprivileged([&] {
        window.library().exportPresentationOrderList(source);
        EXPECT_TRUE(window.statusText().startsWith(QStringLiteral("Could not export order list: ")))
            << window.statusText().toStdString();
        // Longer than the prefix alone: a reason has to follow it.
        EXPECT_GT(window.statusText().size(), QStringLiteral("Could not export order list: ").size());
        // Hidden files count as well, so a partly written file under a dotted name would be
        // noticed.
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    });
    // Removing a file from a folder needs write permission on the folder, so without this
    // QTemporaryDir could not clear one that a failing export had left.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(PresentationOrderList, AMatrixListsInTheDeckOrderOfTheSetting)
{
    OrderListWindow window;
    SavedSlideshow grid = window.add(QStringLiteral("Grid"), {0, 1, 2}, SavedSlideshowLayout::matrix);
    std::vector<SavedSlideshow> slideshows = window.stored();
    // Row and column of items 0, 1 and 2. Read down the columns this gives 2, 1, 0, and along the
    // rows 2, 0, 1. Neither is the stored order 0, 1, 2, so a list that ignored the cells would
    // fail in every case.
    const std::vector<std::pair<std::int64_t, std::int64_t>> cells{{0, 1}, {1, 0}, {0, 0}};
    for (std::size_t position = 0; position < cells.size(); ++position) {
        slideshows.back().items[position].row = cells[position].first;
        slideshows.back().items[position].column = cells[position].second;
    }
    window.session().setSavedSlideshows(std::move(slideshows));
    const QString img0 = QStringLiteral("IMG_0.jpg"), img1 = QStringLiteral("IMG_1.jpg"),
                  img2 = QStringLiteral("IMG_2.jpg");

    struct Case {
        std::optional<QString> setting;
        std::vector<QString> order;
    };
    // A missing setting and an unknown value both fall back to the order by columns.
    for (const Case &testCase : std::vector<Case>{{std::nullopt, {img2, img1, img0}},
                                                  {QStringLiteral("columnMajor"), {img2, img1, img0}},
                                                  {QStringLiteral("rowMajor"), {img2, img0, img1}},
                                                  {QStringLiteral("sideways"), {img2, img1, img0}}}) {
        SCOPED_TRACE(testCase.setting.value_or(QStringLiteral("missing")).toStdString());
        if (testCase.setting)
            UserDefaults::shared().setString(matrixOrderKey, *testCase.setting);
        else
            UserDefaults::shared().remove(matrixOrderKey);
        // The source is made anew for each case, since the order is settled when the source is
        // made.
        EXPECT_EQ(window.fileNames(*window.library().presentationOrderSource(grid.id)), testCase.order);
    }
    UserDefaults::shared().remove(matrixOrderKey);
}

TEST(PresentationOrderList, TheMenuListsTheOpenPresentationElseTheSelectionElseTheVisibleItems)
{
    OrderListWindow window;
    window.select({});
    EXPECT_TRUE(window.library().canCopyPresentationOrder());
    EXPECT_EQ(window.library().currentOrderSource().name, QStringLiteral("Visible Items"));
    EXPECT_EQ(window.library().currentOrderSource().rows.size(), 5u);

    // The selection is not empty, but its one id belongs to no item, so it must not lead to an
    // empty list.
    window.browser().selection().setSelectedItemIDs({Uuid::random()});
    EXPECT_EQ(window.library().currentOrderSource().name, QStringLiteral("Visible Items"))
        << "a selection of which nothing is displayed";

    // Selected as 3, 1 but listed as 1, 3: the rows follow the displayed order, not the order of
    // selecting.
    window.select({3, 1});
    const PresentationOrderSource selection = window.library().currentOrderSource();
    EXPECT_EQ(selection.name, QStringLiteral("Selection"));
    EXPECT_EQ(window.fileNames(selection), (std::vector{QStringLiteral("IMG_1.jpg"), QStringLiteral("IMG_3.jpg")}));
    // The caption column is empty here, whereas the rows of a presentation carry the captions of
    // its entries.
    EXPECT_EQ(selection.rows.front().caption, QString());

    const SavedSlideshow birds = window.addBirds();
    // Items 1 and 3 are still selected, so this shows that the open presentation comes first. The
    // same selection is what the list returns to once the presentation is gone.
    window.browser().filters().setActiveSavedSlideshowID(birds.id);
    EXPECT_EQ(window.library().currentOrderSource().name, QStringLiteral("Trips/Birds"));
    // An open presentation that went still enables the command, which then lists the items.
    window.session().setSavedSlideshows({});
    EXPECT_TRUE(window.library().canCopyPresentationOrder());
    EXPECT_EQ(window.library().currentOrderSource().name, QStringLiteral("Selection"));

    OrderListWindow empty;
    empty.session().setItems({});
    empty.browser().scheduleSmartEvaluationIfNeeded();
    EXPECT_FALSE(empty.library().canCopyPresentationOrder());
    // With nothing to list the source still has its name. The comparison covers the name, the rows
    // and the missing count together.
    EXPECT_EQ(empty.library().currentOrderSource(), (PresentationOrderSource{QStringLiteral("Visible Items"), {}, 0}));
}

TEST(PresentationOrderList, CopyingPutsTheTextOnTheClipboard)
{
    OrderListWindow window;
    const SavedSlideshow birds = window.addBirds();
    // Known old text, so that a copy that did nothing could not pass on what the clipboard held
    // before.
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    window.library().copyPresentationOrder(*window.library().presentationOrderSource(birds.id));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(birdsBytes));
    EXPECT_EQ(window.statusText(), QStringLiteral("Copied Trips/Birds order: 2 items, 1 missing from catalog skipped"));

    // No presentation has been opened in this test, only stored, so the selection is the current
    // source. One item takes the singular, and with none missing the part about skipped items
    // drops out.
    window.select({4});
    window.library().copyPresentationOrder(window.library().currentOrderSource());
    EXPECT_EQ(window.statusText(), QStringLiteral("Copied Selection order: 1 item"));
}

} // namespace
} // namespace pondlark
