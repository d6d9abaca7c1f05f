// The parts of the window that show an item: the inspector beside the grid, the sidebar's folders
// and sets, and the preview of each kind of media, opened from the grid as a user opens it.
#include "support/EndToEndProgram.h"

#include "metadata/views/MetadataValueText.h"
#include "preview/MediaPreviewViews.h"
#include "preview/PreviewCenterView.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QListView>
#include <QPushButton>
#include <QPdfWriter>


#if defined(__SANITIZE_ADDRESS__)
// The previews of a film and a sound load the multimedia backend, whose allocations the leak check
// cannot name; the same previews are leak-checked in the preview area's own offscreen tests.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0";
}
#endif

namespace pondlark {
namespace {

class InspectorEndToEnd : public testing::EndToEndProgram {
protected:
    const QStringList names{QStringLiteral("harbour.jpg"), QStringLiteral("clip.mp4"),  QStringLiteral("tone.wav"),
                            QStringLiteral("logo.eps"),    QStringLiteral("cube.obj"),  QStringLiteral("leaflet.pdf")};

    void SetUp() override
    {
        EndToEndProgram::SetUp();
        writePhotos({QStringLiteral("harbour.jpg")});
        copyFixture("preview/clip.mp4", "clip.mp4");
        copyFixture("preview/tone.wav", "tone.wav");
        writeText("logo.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 64 48\n"
                              "newpath 0 0 moveto 64 0 lineto 64 48 lineto 0 48 lineto closepath\n"
                              "0.2 0.6 0.4 setrgbcolor fill\nshowpage\n%%EOF\n");
        writeText("cube.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                              "f 1 2 3 4\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n");
        QPdfWriter pdf(testing::pathText(shoot / "leaflet.pdf"));
        QPainter painter(&pdf);
        painter.drawText(200, 200, QStringLiteral("Leaflet"));
        painter.end();
    }

    void copyFixture(const char *from, const char *to) const
    {
        std::filesystem::copy_file(std::filesystem::path(PONDLARK_TEST_FIXTURES) / from, shoot / to);
    }
    void writeText(const char *name, const char *text) const
    {
        std::ofstream(shoot / name) << text;
    }

    // The text of the inspector's row under that heading, where the row shows.
    QString inspectorValue(const QString &heading) const
    {
        for (QWidget *row : window->findChildren<QWidget *>(QStringLiteral("metadata.row")))
            if (row->isVisible() && showsHeading(*row, heading))
                if (auto *value = row->findChild<MetadataValueText *>(QStringLiteral("value")))
                    return value->text();
        return QStringLiteral("(no row)");
    }
    static bool showsHeading(const QWidget &row, const QString &heading)
    {
        for (const QLabel *label : row.findChildren<QLabel *>())
            if (label->text() == heading)
                return true;
        return false;
    }

    PreviewCenterView *preview() const
    {
        // The view declares no meta-object of its own, so it is told apart by its type.
        for (QWidget *child : window->findChildren<QWidget *>())
            if (auto *view = dynamic_cast<PreviewCenterView *>(child); view && view->isVisible())
                return view;
        return nullptr;
    }
};

// The view the preview shows an item of that kind in.
QWidget *viewOfKind(const PreviewCenterView &preview, PreviewContentKind kind)
{
    switch (kind) {
    case PreviewContentKind::image:
        return preview.canvas();
    case PreviewContentKind::video:
        return preview.videoView();
    case PreviewContentKind::audio:
        return preview.audioView();
    case PreviewContentKind::pdf:
        return preview.pdfView();
    case PreviewContentKind::model3D:
        return preview.modelView();
    case PreviewContentKind::unplayableMovie:
        return preview.unplayableView();
    }
    return nullptr;
}

bool showsLabel(const QWidget &widget, const QString &text)
{
    for (const QLabel *label : widget.findChildren<QLabel *>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}

// Each file opens from the grid in the view of its kind, under its name, and the inspector beside
// the grid shows its path and size; Back returns to the grid.
TEST_F(InspectorEndToEnd, EachKindOfMediaOpensInItsOwnPreview)
{
    importMedia(shoot, names);
    ASSERT_TRUE(showsCounts(QStringLiteral("6 selected / 6 items")));
    struct Case {
        const char *name;
        PreviewContentKind kind;
        const char *size;
        const char *dimensions;
    };
    for (const Case &c : {
             Case{"harbour.jpg", PreviewContentKind::image, "2 KB", "320 x 240"},
             Case{"clip.mp4", PreviewContentKind::video, "13 KB", "-"},
             Case{"tone.wav", PreviewContentKind::audio, "16 KB", "-"},
             Case{"logo.eps", PreviewContentKind::image, "159 bytes", "-"},
             Case{"cube.obj", PreviewContentKind::model3D, nullptr, "-"},
             Case{"leaflet.pdf", PreviewContentKind::pdf, nullptr, "-"},
         }) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        search(name.section(u'.', 0, 0));
        ASSERT_TRUE(showsCounts(QStringLiteral("1 shown / 6 items")));
        clickItem(0);
        EXPECT_EQ(inspectorValue(QStringLiteral("PATH")), testing::pathText(shoot / c.name));
        EXPECT_EQ(inspectorValue(QStringLiteral("ORIGINAL")), QStringLiteral("Original found"));
        if (c.size) {
            EXPECT_EQ(inspectorValue(QStringLiteral("SIZE")), QString::fromLatin1(c.size));
        }
        EXPECT_EQ(inspectorValue(QStringLiteral("DIMENSIONS")), QString::fromLatin1(c.dimensions));

        clickItem(0, {}, true);
        PreviewCenterView *shown = preview();
        ASSERT_NE(shown, nullptr) << "no preview";
        EXPECT_EQ(shown->shownKind(), c.kind);
        QWidget *view = viewOfKind(*shown, c.kind);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isVisible());
        EXPECT_TRUE(showsLabel(*shown, name)) << "the preview is not titled with the file's name";
        ASSERT_NE(shown->backButton(), nullptr);
        EXPECT_EQ(shown->backButton()->text(), QStringLiteral("Grid"));
        QTest::mouseClick(shown->backButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(preview(), nullptr);
        EXPECT_NE(grid(), nullptr);
    }
}

// The sidebar's rows filter the grid by type, folder and set; a set typed in the inspector gets a
// row of its own, which Undo takes away again.
TEST_F(InspectorEndToEnd, TheSidebarFiltersByTypeFolderAndSet)
{
    importMedia(shoot, names);
    // The sidebar's rows are counted in the background.
    ASSERT_TRUE(testing::waitUntil([&] { return sidebarRow(QStringLiteral("Movie")) >= 0; }));
    for (const char *type : {"3D Model", "Audio", "EPS", "JPEG", "PDF"})
        EXPECT_GE(sidebarRow(QString::fromLatin1(type)), 0) << type;
    clickSidebarRow(QStringLiteral("Movie"));
    EXPECT_TRUE(showsCounts(QStringLiteral("1 shown / 6 items")));
    clickSidebarRow(QStringLiteral("Shoot"));
    EXPECT_TRUE(showsCounts(QStringLiteral("6 shown / 6 items")));
    clickSidebarRow(QStringLiteral("Catalog"));
    EXPECT_TRUE(showsCounts(QStringLiteral("6 items")));

    search(QStringLiteral("harbour"));
    clickItem(0);
    auto *sets = part<QPlainTextEdit>(QStringLiteral("metadata.keywords.catalogSets"));
    ASSERT_NE(sets, nullptr);
    sets->setFocus();
    sets->insertPlainText(QStringLiteral("Trips"));
    ASSERT_TRUE(testing::waitUntil([&] { return sidebarRow(QStringLiteral("Trips")) >= 0; }));
    search(QString());
    clickSidebarRow(QStringLiteral("Trips"));
    EXPECT_TRUE(showsCounts(QStringLiteral("1 shown / 6 items")));
    // Undone, the set keeps its row in the catalog's list of sets, with nothing in it.
    choose(QStringLiteral("Edit"), QStringLiteral("Undo Set Catalog Sets"));
    EXPECT_TRUE(showsCounts(QStringLiteral("0 shown / 6 items")));
    choose(QStringLiteral("Edit"), QStringLiteral("Redo Set Catalog Sets"));
    EXPECT_TRUE(showsCounts(QStringLiteral("1 shown / 6 items")));
}

// The inspector and the sidebar come and go from the View menu and the Tab key.
TEST_F(InspectorEndToEnd, ThePanelsHideAndShowFromTheViewMenuAndTab)
{
    importMedia(shoot, {QStringLiteral("harbour.jpg")});
    ASSERT_TRUE(window->isMetadataVisible());
    ASSERT_TRUE(window->isNavigationSidebarVisible());
    EXPECT_TRUE(menuItem(QStringLiteral("View"), QStringLiteral("Show Metadata Inspector"))->isChecked());
    choose(QStringLiteral("View"), QStringLiteral("Show Metadata Inspector"));
    EXPECT_FALSE(window->isMetadataVisible());
    EXPECT_FALSE(part(QStringLiteral("metadataPanel"))->isVisible());
    EXPECT_TRUE(window->isNavigationSidebarVisible());
    EXPECT_FALSE(menuItem(QStringLiteral("View"), QStringLiteral("Show Metadata Inspector"))->isChecked());
    choose(QStringLiteral("View"), QStringLiteral("Show Metadata Inspector"));
    EXPECT_TRUE(window->isMetadataVisible());

    window->centralWidget()->setFocus();
    press(Qt::Key_Tab);
    EXPECT_FALSE(window->isMetadataVisible());
    EXPECT_FALSE(window->isNavigationSidebarVisible());
    EXPECT_NE(menuItem(QStringLiteral("View"), QStringLiteral("Show Side Panels")), nullptr);
    choose(QStringLiteral("View"), QStringLiteral("Show Side Panels"));
    EXPECT_TRUE(window->isMetadataVisible());
    EXPECT_TRUE(window->isNavigationSidebarVisible());
    // The inspector shows the item again.
    clickItem(0);
    EXPECT_EQ(inspectorValue(QStringLiteral("PATH")), testing::pathText(shoot / "harbour.jpg"));
}

} // namespace
} // namespace pondlark
