// The PDF and Print model: only the newest check's outcome is shown, the status and "Created"
// texts, cached previews turning an unavailable entry into a drawn one, and saving that never
// replaces a file without the user's consent.
#include "export/PDFExportModel.h"

#include "PDFReadBack.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QBuffer>
#include <QPrinter>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace pondlark {
namespace {

using testing::settleBackgroundWork;
using testing::waitUntil;

// Exercises a PDF export model without a window, from the check through rendering to saving and
// printing, on small JPEG files in a temporary folder. Tests build entries, wrap them in a model,
// and start work with a setter or recheck(). The work ends later, so they wait for running() to
// turn false before reading the message, plan or data. A chooser and a dialog runner, set as
// callbacks, take the place of the file and print dialogs.
class PDFExportModelTests : public ::testing::Test {
protected:
    testing::TemporaryDirectory folder;

    QString path(const char *name) const { return QString::fromStdString((folder.path() / name).string()); }

    // Each call draws a new random id, and the entry holds just the path, so a test can delete or
    // damage the file afterwards.
    BrowserItem photo(const char *name)
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        EXPECT_TRUE(QImageWriter(path(name), "jpeg").write(image));
        BrowserItem item;
        item.id = Uuid::random();
        item.title = QString::fromLatin1(name);
        item.fileURL = OptionalFileURL::fromLocalFile(path(name));
        return item;
    }

    // The source name gives the proposed "Trip.pdf". No check is started here; unresolved adds to
    // the unavailable count without adding an entry.
    std::unique_ptr<PDFExportModel> modelOf(std::vector<BrowserItem> items, std::int64_t unresolved = 0)
    {
        CollectionExportSource source;
        source.id = QStringLiteral("current");
        source.name = QStringLiteral("Trip");
        source.items = std::move(items);
        source.unresolvedEntryCount = unresolved;
        auto model = std::make_unique<PDFExportModel>(std::vector{source});
        model->setRenderWorkers(2);
        return model;
    }

    // Hands back the result of the wait, so callers assert on it and stop before reading a plan
    // that is not there.
    static bool settled(const PDFExportModel &model)
    {
        return waitUntil([&] { return !model.running(); });
    }
};

TEST_F(PDFExportModelTests, ThreeQuickChangesGiveOneOutcome)
{
    auto model = modelOf({photo("a.jpg"), photo("b.jpg"), photo("c.jpg")});
    EXPECT_EQ(model->message(), QStringLiteral("Checking images…"));
    EXPECT_EQ(model->proposedFileName(), QStringLiteral("Trip.pdf"));
    int plans = 0;
    // Adds 1 only when a plan is present at the signal, so notifications that clear the plan do
    // not count.
    QObject::connect(model.get(), &PDFExportModel::planChanged, [&] { plans += model->plan().has_value(); });
    // The setter starts the check itself and changes the message before it returns.
    model->setLayout(PDFExportRequest::Layout::presentation);
    EXPECT_EQ(model->message(), QStringLiteral("Preparing preview…"));
    // No wait between the changes, so each one overtakes the check before it.
    model->setLandscape(true);
    model->setPaper(PDFExportRequest::Paper::a4);
    ASSERT_TRUE(settled(*model));
    // running() speaks for the newest check; overtaken ones get their chance to report here, or
    // the count of 1 would prove little.
    settleBackgroundWork();
    EXPECT_EQ(plans, 1);
    ASSERT_TRUE(model->plan());
    EXPECT_EQ(model->plan()->request.paper, PDFExportRequest::Paper::a4);
    // Landscape came from the second change, so the last check carries all the settings and not
    // just the one that started it.
    EXPECT_TRUE(model->plan()->request.landscape);
    ASSERT_TRUE(model->data());
    EXPECT_EQ(testing::PDFReadBack(*model->data()).pageCount(), 3);
    EXPECT_EQ(model->message(), QStringLiteral("3 entries; 0 cached previews; 0 unavailable."));
}

TEST_F(PDFExportModelTests, StatusLinesCountPreviewsAndUnavailableEntries)
{
    BrowserItem lost = photo("lost.jpg");
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(small);
    lost.thumbnailData = jpeg;
    // Removed only now, because photo() has to write the file first; the entry keeps its path and
    // the preview.
    QFile::remove(path("lost.jpg"));

    // The lost file and the one unresolved entry make 2 unavailable, while the entry count stays
    // 2. The preview is not used, as the model has not been told to allow it.
    auto model = modelOf({photo("a.jpg"), lost}, 1);
    model->recheck();
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(model->message(), QStringLiteral("2 entries; 0 cached previews; 2 unavailable."));
    EXPECT_FALSE(model->data());

    auto resolved = modelOf({photo("b.jpg"), lost});
    resolved->recheck();
    ASSERT_TRUE(settled(*resolved));
    EXPECT_EQ(resolved->message(), QStringLiteral("2 entries; 0 cached previews; 1 unavailable."));
    EXPECT_FALSE(resolved->canSave());
    // Starts a new check without recheck(); the lost entry moves from the unavailable count to the
    // cached one, and a document appears.
    resolved->setAllowsCachedPreviews(true);
    ASSERT_TRUE(settled(*resolved));
    EXPECT_EQ(resolved->message(), QStringLiteral("2 entries; 1 cached previews; 0 unavailable."));
    EXPECT_TRUE(resolved->data());

    // A damaged original whose header still reads (it claims 60000 × 60000 pixels, beyond the
    // decode budget) blocks its entry instead of failing the render.
    BrowserItem damaged = photo("damaged.jpg");
    QFile file(path("damaged.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray whole = file.readAll();
    // FF C0 marks a baseline JPEG frame header. After the marker come two length bytes and one
    // precision byte, which puts the height at offset 5 and the width at 7.
    const qsizetype frame = whole.indexOf(QByteArray("\xFF\xC0", 2));
    // A marker that is not found gives -1, and the loop below would then write at wrong offsets.
    ASSERT_GT(frame, 0);
    for (const qsizetype offset : {5, 7}) {
        whole[frame + offset] = char(0xEA);
        whole[frame + offset + 1] = char(0x60);
    }
    // readAll() left the position at the end, so writing without the seek would append a second
    // copy.
    file.seek(0);
    file.write(whole);
    file.close();
    PDFExportRequest alone;
    alone.source.items = {damaged};
    // The check alone accepts the damaged file, which shows that the block counted below comes
    // from the rendering step.
    ASSERT_TRUE(PDFExportWriter::preflight(alone).blockedRecords().empty());
    auto broken = modelOf({photo("c.jpg"), damaged});
    broken->recheck();
    ASSERT_TRUE(settled(*broken));
    EXPECT_EQ(broken->message(), QStringLiteral("2 entries; 0 cached previews; 1 unavailable."));
    ASSERT_TRUE(broken->plan());
    EXPECT_EQ(broken->plan()->blockedRecords().size(), 1U);
    EXPECT_FALSE(broken->data());

    // Having no entries is no error: the check ends with zero counts, but there is nothing to
    // save.
    auto empty = modelOf({});
    empty->recheck();
    ASSERT_TRUE(settled(*empty));
    EXPECT_EQ(empty->message(), QStringLiteral("0 entries; 0 cached previews; 0 unavailable."));
    EXPECT_FALSE(empty->canSave());

    // Half a point above the limit. The failed check also takes away the plan the model held
    // before.
    empty->setMargins(96.5);
    ASSERT_TRUE(settled(*empty));
    EXPECT_EQ(empty->message(), QStringLiteral("Use 1–8 rows and columns and margins from 0–96 points."));
    EXPECT_FALSE(empty->plan());
}

TEST_F(PDFExportModelTests, SavingReportsEachFileAndReplacesOnlyWhenConfirmed)
{
    auto model = modelOf({photo("a.jpg")});
    model->recheck();
    ASSERT_TRUE(settled(*model));
    ASSERT_TRUE(model->data());
    const QByteArray rendered = *model->data();

    // Captured by reference, so later steps change the answer without a new chooser. Empty at
    // first, it acts as a cancelled dialog.
    std::optional<PDFExportModel::SaveChoice> choice;
    QString proposed;
    model->setSaveChooser([&](const QString &name) {
        proposed = name;
        return choice;
    });
    model->save();
    EXPECT_EQ(proposed, QStringLiteral("Trip.pdf"));
    EXPECT_FALSE(model->saving());

    const auto contents = [](const QString &file) {
        QFile read(file);
        read.open(QIODevice::ReadOnly);
        return read.readAll();
    };
    // Saving twice shows that the rendered data stays in the model after a save.
    for (const char *name : {"one.pdf", "two.pdf"}) {
        choice = PDFExportModel::SaveChoice{path(name), false};
        model->save();
        ASSERT_TRUE(settled(*model));
        EXPECT_EQ(model->message(), QStringLiteral("Created ") + QString::fromLatin1(name) + u'.');
        EXPECT_EQ(contents(path(name)), rendered);
    }

    QFile other(path("taken.pdf"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("keep");
    other.close();
    // The second value is the consent to replace; without it the foreign file must keep its bytes.
    choice = PDFExportModel::SaveChoice{path("taken.pdf"), false};
    model->save();
    ASSERT_TRUE(settled(*model));
    EXPECT_FALSE(model->message().startsWith(QStringLiteral("Created")));
    EXPECT_EQ(contents(path("taken.pdf")), QByteArray("keep"));

    choice = PDFExportModel::SaveChoice{path("taken.pdf"), true};
    model->save();
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(model->message(), QStringLiteral("Created taken.pdf."));
    EXPECT_EQ(contents(path("taken.pdf")), rendered);
}

TEST_F(PDFExportModelTests, PrintingAThreePageDocumentPrintsThreePages)
{
    auto model = modelOf({photo("a.jpg"), photo("b.jpg"), photo("c.jpg")});
    model->setLayout(PDFExportRequest::Layout::presentation);
    ASSERT_TRUE(settled(*model));
    ASSERT_TRUE(model->data());
    const QString printed = path("printed.pdf");
    int dialogs = 0;
    // Returning true accepts the dialog; the output is sent to a file first so that the pages can
    // be counted.
    model->setPrintDialogRunner([&](QPrinter &printer) {
        ++dialogs;
        EXPECT_EQ(&printer, &PDFExportModel::sharedPrinter());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    });
    // No wait follows, so the printed file has to be complete when this returns.
    model->printPDF();
    EXPECT_EQ(dialogs, 1);
    QFile file(printed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    testing::PDFReadBack back(file.readAll());
    EXPECT_EQ(back.pageCount(), 3);
    // Printed on white, the picture shows in the middle of the page.
    const QImage first = back.pageOnWhite(0, {200, 260});
    // Dark green has a lightness of 64 and bare paper 255, so a value under 200 means the picture
    // was drawn.
    EXPECT_LT(first.pixelColor(100, 130).lightness(), 200);
    EXPECT_EQ(model->message(), QStringLiteral("3 entries; 0 cached previews; 0 unavailable."));
}

TEST_F(PDFExportModelTests, AnOutcomeAfterTheWindowClosedIsDropped)
{
    std::vector<BrowserItem> items;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        items.push_back(photo(name));
    auto model = modelOf(items);
    bool closed = false;
    model->setClose([&] { closed = true; });
    model->recheck();
    // Called while the check is still under way; it runs the close callback and ends running() at
    // once.
    model->cancel();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(model->running());
    settleBackgroundWork();
    EXPECT_FALSE(model->plan());

    // The model itself is gone before the job ends.
    model->recheck();
    // No expectation follows: the late outcome must simply find no model to touch.
    model.reset();
    settleBackgroundWork();
}

} // namespace
} // namespace pondlark
