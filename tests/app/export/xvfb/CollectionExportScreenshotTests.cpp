// Screenshots of the collection export window on a virtual X display: three sources with
// converted copies and renaming on and a plan with an unavailable original, then a finished run.
#include "export/CollectionExportPresenter.h"

#include "support/Screenshots.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>

namespace pondlark {
namespace {

// Scrolls the settings to their end: the checks and the planned files.
void showChecks(QWidget &window)
{
    auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("collectionExportSettings"));
    // ASSERT_TRUE leaves only this helper when the area is missing; the calling test carries on.
    ASSERT_TRUE(scroll);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
}

// Builds a plan of 40 files without touching the disk. Two of them carry an issue: the second
// keeps its source URL, while the third has none, so both kinds of problem row appear.
CollectionExportPreflight planFor(const CollectionExportRequest &request)
{
    CollectionExportPreflight plan{request, {}};
    for (int index = 1; index <= 40; ++index) {
        CollectionExportFile file;
        file.id = Uuid::random();
        file.originalName = QStringLiteral("IMG_%1.JPG").arg(4000 + index);
        // The index is padded to three digits, so the first file becomes 001-IMG_4001.JPG.
        file.exportedName =
            QStringLiteral("%1-IMG_%2.JPG").arg(index, 3, 10, QLatin1Char('0')).arg(4000 + index);
        file.sourceURL = QUrl::fromLocalFile(QStringLiteral("/photos/Harbour/") + file.originalName);
        file.bytes = 4'200'000;
        if (index == 2)
            file.issue = QStringLiteral("Original is not a regular file");
        if (index == 3) {
            file.sourceURL.reset();
            file.issue = QStringLiteral("No original file location");
        }
        plan.files.push_back(file);
    }
    return plan;
}

TEST(CollectionExportScreenshots, DialogAndFinishedRun)
{
    std::vector<CollectionExportSource> sources;
    for (const char *name : {"Harbour at dawn", "Selection", "Canal walk"}) {
        CollectionExportSource source;
        source.id = source.name = QString::fromLatin1(name);
        source.items.resize(40);
        source.unresolvedEntryCount = 1;
        sources.push_back(source);
    }
    CollectionExportEngine engine;
    // The plan is built from the request passed in, so the options set on the model travel with it
    // into the run.
    engine.validate = [](const CollectionExportRequest &request, std::stop_token) {
        return planFor(request);
    };
    // Succeeds at once with the destination joined to the request's name. The flag, the callback
    // and the stop token are ignored.
    engine.run = [](const CollectionExportPreflight &plan, bool, const std::function<void(const QString &)> &,
                    std::stop_token) {
        return plan.request.destination + QStringLiteral("/") + plan.request.name;
    };
    // Declared before the presenter that receives it, so it is destroyed after the local presenter
    // pointer.
    CatalogQuitCoordinator quit;
    auto presenter = std::make_shared<CollectionExportPresenter>(quit);
    presenter->setDestinationForTesting(QStringLiteral("/home/ada/Desktop"));
    presenter->setEngineForTesting(engine);
    presenter->setOpenPDF([](std::vector<CollectionExportSource>) {});
    presenter->show(sources);
    CollectionExportDialogModel &model = *presenter->model();
    model.setConvertsImages(true);
    model.setRename(true);
    model.recheck();
    // The plan may arrive later than the call that asks for it, so the test waits before taking
    // pictures. Asserting stops the test here if it never comes.
    ASSERT_TRUE(testing::waitUntil([&] { return model.plan().has_value(); }));
    EXPECT_TRUE(testing::drawsSomething(
        testing::screenshot(*presenter->window(), QStringLiteral("collection-export-dialog"))));
    showChecks(*presenter->window());
    EXPECT_TRUE(testing::drawsSomething(
        testing::screenshot(*presenter->window(), QStringLiteral("collection-export-checks"))));

    // The plan contains two files with issues, so skipping is switched on before the export
    // starts.
    model.setSkip(true);
    model.startExport();
    ASSERT_TRUE(testing::waitUntil([&] { return model.result().has_value(); }));
    // Scrolls down again so that the last picture shows the end of the settings once the result is
    // in.
    showChecks(*presenter->window());
    EXPECT_TRUE(testing::drawsSomething(
        testing::screenshot(*presenter->window(), QStringLiteral("collection-export-finished"))));
    testing::settleBackgroundWork();
}

} // namespace
} // namespace pondlark
