// Screenshots of the Export Media window on a virtual X display: converted copies with an
// unavailable original, and the result sheet of a stopped export.
#include "export/MediaExportPresenter.h"

#include "items/BrowserItem.h"
#include "support/Screenshots.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fstream>

namespace pondlark {
namespace {

using testing::drawsSomething;

// Runs a media export on three items in a temporary folder, one of which has no file behind it,
// and photographs the window and then the result sheet. The model is driven in order: mode,
// prepare, wait for the plan, then options, start, and wait for the result. Both waits are
// asserted because the later steps depend on them.
TEST(MediaExportScreenshots, DialogAndResultSheet)
{
    testing::TemporaryDirectory folder;
    std::vector<BrowserItem> items;
    for (const char *name : {"Harbour.jpg", "Lost canal.mov", "Missing.jpg"}) {
        // The missing item still gets a title and a URL, but no file is created for it, which
        // makes it the unavailable original.
        if (std::string(name) != "Missing.jpg")
            std::ofstream(folder.path() / name) << "x";
        BrowserItem item;
        item.id = Uuid::random();
        item.title = QString::fromLatin1(name);
        item.fileURL = QUrl::fromLocalFile(QString::fromStdString((folder.path() / name).string()));
        items.push_back(item);
    }
    CatalogQuitCoordinator quit;
    auto presenter = std::make_shared<MediaExportPresenter>(quit);
    presenter->setDestinationForTesting(QString::fromStdString(folder.path().string()));
    presenter->show(items, QStringLiteral("the selection"));
    MediaExportDialogModel &model = *presenter->model();
    model.setMode(MediaExportMode::converted);
    model.prepare();
    ASSERT_TRUE(testing::waitUntil([&] { return model.plan().has_value(); }));
    EXPECT_TRUE(drawsSomething(testing::screenshot(*presenter->window(), QStringLiteral("media-export-dialog"))));

    model.setSkipUnavailable(true);
    // Ends the run after one item, so the sheet shows a stopped export and not a complete one.
    model.setStopAfterItemsForTesting(1);
    model.start();
    ASSERT_TRUE(testing::waitUntil([&] { return model.result().has_value(); }));
    // Fetched only after the result has arrived, and asserted because the pointer is dereferenced
    // next.
    MediaExportResultSheet *sheet = presenter->window()->dialog().resultSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(drawsSomething(testing::screenshot(*sheet, QStringLiteral("media-export-result"))));
    testing::settleBackgroundWork();
}

} // namespace
} // namespace pondlark
