// Auto-Rotate end to end in a real window on a virtual X display, with the real judges: a sideways
// page of printed text, a blank picture and a photograph whose EXIF tag the decoder applies. The
// review shows one proposal, Apply turns that item alone, and one Undo puts it back.
#include "app/editing/EditFixture.h"
#include "app/maintenance/AutoRotateFixtures.h"
#include "support/Screenshots.h"
#include "support/WaitUntil.h"

#include "maintenance/AutoRotateDetectorChain.h"
#include "maintenance/CatalogMaintenanceAutoRotate.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "maintenance/views/AutoRotateReviewSheet.h"
#include "platform/TextRecognizer.h"

#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Runs the whole path on three files: each is attached to a catalog item, the items are selected,
// and the scan's outcome is read from the review sheet that opens. The proposal is applied through
// the sheet's own button and checked on the items' rotationDegrees, before and after a single
// undo. The assertions on the open sheet and on the number of proposals stop the test before an
// empty container would be dereferenced or indexed.
TEST(AutoRotateScreenshots, ReviewApplyAndUndoInTheRealWindow)
{
    if (!TextRecognizer::isAvailable())
        GTEST_SKIP() << "the English recognition data is not installed";
    // Declared before the window, so it is destroyed after it and the files outlive the items that
    // refer to them.
    testing::TemporaryDirectory folder;
    testing::EditFixture window(3);
    QImage blank(900, 600, QImage::Format_RGB32);
    blank.fill(QColor(200, 210, 220));
    // The order matters, since file n goes to item n. The page is rendered turned by 90, which is
    // why the proposal below is 270: 90 + 270 makes a full 360.
    const std::vector<QByteArray> files{testing::encoded(*renderRotatedCandidate(
                                            testing::printedPage({QStringLiteral("Minutes of the garden club"),
                                                                  QStringLiteral("meeting held in the village"),
                                                                  QStringLiteral("hall on a rainy Tuesday"),
                                                                  QStringLiteral("evening in early spring")},
                                                                 {1200, 800}, 56),
                                            90), "PNG"),
                                        testing::encoded(blank, "PNG"),
                                        testing::jpegWithOrientation(testing::markedPicture(600, 400), 6)};
    for (std::size_t index = 0; index < files.size(); ++index) {
        const QString path = testing::writeFile(folder, "scan" + std::to_string(index) + (index == 2 ? ".jpg" : ".png"),
                                                files[index]);
        window.changeWithoutUndo(index, [&](BrowserItem &item) {
            item.fileURL = QUrl::fromLocalFile(path);
            item.title = QFileInfo(path).fileName();
            item.originalStatus = BrowserItemOriginalStatus::available;
        });
    }
    window.select({0, 1, 2});
    window.controllers.maintenance().autoRotate().runAutoRotate();
    auto &presenters = AutoRotateReviewPresenter::openPresenters();
    ASSERT_TRUE(testing::waitUntil([&] { return !presenters.empty(); }, std::chrono::minutes(8)));
    AutoRotateReviewPresenter &presenter = *presenters.begin()->second;
    AutoRotateReviewSheet &sheet = *presenter.sheet();
    const std::vector<AutoRotateProposal> proposals = sheet.model().review().scan.proposals;
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(proposals[0].title, "scan0.png");
    EXPECT_EQ(proposals[0].rotationDelta, 270);
    // One proposal, one upright and one undecided account for the three selected items.
    EXPECT_EQ(sheet.model().review().scan.alreadyUprightCount, 1);
    EXPECT_EQ(sheet.model().review().scan.undecidedCount, 1);
    // The picture may reach its label after the sheet has opened, and the screenshot is meant to
    // include it.
    testing::waitUntil([&] { return !sheet.proposedPictureOf(proposals[0].itemID)->pixmap().isNull(); });
    const QImage shot = testing::screenshot(*presenter.window(), QStringLiteral("auto-rotate-review"));
    EXPECT_TRUE(testing::drawsSomething(shot));

    sheet.applyButton()->click();
    // Read straight after the click with no wait, so applying has to be complete when click
    // returns.
    EXPECT_EQ(window.statusText(), "Auto-rotated 1 image (Undo restores all)");
    EXPECT_EQ(window.item(0).rotationDegrees, 270);
    EXPECT_EQ(window.item(1).rotationDegrees, 0);
    EXPECT_EQ(window.item(2).rotationDegrees, 0);
    window.undo.undo();
    EXPECT_EQ(window.item(0).rotationDegrees, 0);
    // The originals are as they were written.
    for (std::size_t index = 0; index < files.size(); ++index) {
        // The turn is kept in the item's rotationDegrees, so the bytes on disk must still match
        // after both the apply and the undo.
        QFile file(window.item(index).fileURL->toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), files[index]);
    }
}

} // namespace
} // namespace pondlark
