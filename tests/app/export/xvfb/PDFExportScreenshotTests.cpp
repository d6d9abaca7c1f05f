// A screenshot of the PDF and Print window on a virtual X display: a contact sheet of three
// pictures, one drawn from its cached preview, with the entry list and the rendered preview.
#include "export/PDFExportDialog.h"
#include "export/PDFExportPresenter.h"
#include "export/PDFOutputPreview.h"

#include "support/Screenshots.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QImageWriter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPainter>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

bool showsColour(const QImage &image)
{
    for (int y = 0; y < image.height(); y += 5)
        for (int x = 0; x < image.width(); x += 5)
            if (image.pixelColor(x, y).hsvSaturation() > 80)
                return true;
    return false;
}

TEST(PDFExportScreenshots, ContactSheetWithACachedPreview)
{
    testing::TemporaryDirectory folder;
    std::vector<BrowserItem> items;
    const std::pair<const char *, QColor> pictures[] = {
        {"Harbour.jpg", QColor(40, 90, 160)}, {"Lighthouse.jpg", QColor(200, 120, 40)}, {"Offline dune.jpg", QColor(90, 150, 70)}};
    for (const auto &picture : pictures) {
        const QString path = QString::fromStdString((folder.path() / picture.first).string());
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(picture.second);
        QPainter(&image).fillRect(40, 40, 120, 80, Qt::white);
        ASSERT_TRUE(QImageWriter(path, "jpeg").write(image));
        BrowserItem item;
        item.id = Uuid::random();
        item.title = QString::fromLatin1(picture.first);
        item.fileURL = OptionalFileURL::fromLocalFile(path);
        if (item.title.startsWith(QStringLiteral("Offline"))) {
            QFile original(path);
            ASSERT_TRUE(original.open(QIODevice::ReadOnly));
            item.thumbnailData = original.readAll();
            original.close();
            QFile::remove(path);
        }
        items.push_back(item);
    }
    CollectionExportSource source;
    source.id = QStringLiteral("current");
    source.name = QStringLiteral("Coast");
    source.items = items;

    PDFExportPresenter *presenter = PDFExportPresenter::open({source});
    ASSERT_TRUE(presenter);
    presenter->model().setAllowsCachedPreviews(true);
    ASSERT_TRUE(testing::waitUntil([&] { return !presenter->model().running(); }));
    ASSERT_TRUE(presenter->model().data());
    PDFOutputPreview &preview = presenter->window()->dialog().preview();
    EXPECT_EQ(preview.document().pageCount(), 1);
    // The view draws its pages on a thread of its own: the shot waits for the pictures on the page.
    presenter->window()->show();
    EXPECT_TRUE(testing::waitUntil([&] { return showsColour(preview.view().viewport()->grab().toImage()); }));
    EXPECT_TRUE(testing::drawsSomething(testing::screenshot(*presenter->window(), QStringLiteral("pdf-export-window"))));
    presenter->window()->close();
    testing::settleBackgroundWork();
}

} // namespace
} // namespace pondlark
