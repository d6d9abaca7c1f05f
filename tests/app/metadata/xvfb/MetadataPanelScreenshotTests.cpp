// Screenshots of the metadata panel on a virtual X display, showing an item with notes, a rating,
// a label and keywords, in the light and the dark palette: the panel's grey, the notes well and
// the filled stars are read off the pictures, which are kept in the build tree.
#include "appearance/AppPalette.h"
#include "items/BrowserItemMetadata.h"
#include "metadata/MetadataPanelFoldState.h"
#include "metadata/views/MetadataFieldRow.h"
#include "metadata/views/MetadataPanel.h"
#include "metadata/views/MetadataRowsSection.h"
#include "shell/PondlarkAppearance.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::screenshot;

int greyAt(const QImage &image, QPoint point)
{
    return qGray(image.pixel(point * image.devicePixelRatio()));
}

QPoint inWindow(const QWidget &widget, QPoint point)
{
    return widget.mapTo(widget.window(), point);
}

TEST(MetadataPanelScreenshots, AnItemInTheLightAndTheDarkPalette)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("settings.ini")));
    MetadataPanelFoldState fold(defaults);
    fold.toggle(MetadataPanelSection::dates);

    BrowserItem item;
    item.id = Uuid::random();
    item.title = QStringLiteral("harbour-at-dusk.jpg");
    item.rating = 3;
    item.colorLabel = ColorLabel::blue;
    item.labelText = QStringLiteral("Blue");
    item.keywords = {QStringLiteral("harbour"), QStringLiteral("dusk"), QStringLiteral("boats")};
    item.people = {QStringLiteral("Ana")};
    item.notes = QStringLiteral("Print this one for the hallway.");
    BrowserItemMetadata metadata;
    metadata.captureDate = 1.7e9;
    metadata.keywords = {QStringLiteral("harbour")};
    item.metadata = metadata;

    MetadataPanelInputs inputs;
    inputs.item = item;
    inputs.itemCount = 40;
    inputs.selectedItemCount = 3;
    inputs.labelNames = {QStringLiteral("Client A")};
    inputs.previewWidth = 300;
    inputs.foldState = &fold;

    MetadataPanel panel;
    panel.setWindowFlag(Qt::FramelessWindowHint);
    panel.move(0, 0);
    panel.resize(300, 980);

    struct Mode {
        PondlarkAppearanceMode mode;
        const char *name;
        bool dark;
    };
    for (const Mode &mode : {Mode{PondlarkAppearanceMode::light, "light", false},
                             Mode{PondlarkAppearanceMode::dark, "dark", true}}) {
        PondlarkAppearance::apply(mode.mode);
        panel.show(inputs, {});
        panel.show();
        const QString name = QStringLiteral("metadata-panel-%1").arg(QString::fromLatin1(mode.name));
        const QImage image = screenshot(panel, name);
        ASSERT_GE(image.width(), 300);

        // Beside the title: the panel's grey.
        EXPECT_NEAR(greyAt(image, QPoint(280, 20)), qGray(SidebarBackgroundColor().resolve(mode.dark).rgb()),
                    3)
            << name.toStdString();
        // Inside the notes field, right of its text: the well's grey.
        auto *notes = panel.findChild<QPlainTextEdit *>(QStringLiteral("metadata.notes"));
        ASSERT_TRUE(notes);
        const QPoint well = inWindow(*notes, QPoint(notes->width() - 12, notes->height() - 12));
        EXPECT_NEAR(greyAt(image, well), qGray(AppPalette::well().resolve(mode.dark).rgb()), 3)
            << name.toStdString();
        // The middle of a filled star is drawn in the value colour, of a hollow one it is not.
        const auto centre = [&](int star) {
            auto *button = panel.findChild<QToolButton *>(QStringLiteral("metadata.rating.star%1").arg(star));
            return greyAt(image, inWindow(*button, button->rect().center()));
        };
        const int ink = qGray(AppPalette::primaryText().resolve(mode.dark).rgb());
        EXPECT_NEAR(centre(3), ink, 40) << name.toStdString();
        EXPECT_GT(std::abs(centre(4) - ink), 40) << name.toStdString();
    }
    PondlarkAppearance::apply(PondlarkAppearanceMode::light);
}

TEST(MetadataPanelScreenshots, AProvenanceRichItemInTheLightAndTheDarkPalette)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("settings.ini")));
    MetadataPanelFoldState fold(defaults);
    for (const MetadataPanelSection section :
         {MetadataPanelSection::notes, MetadataPanelSection::ratingAndLabels, MetadataPanelSection::keywords,
          MetadataPanelSection::dates, MetadataPanelSection::file})
        fold.toggle(section);

    BrowserItem item;
    item.id = Uuid::random();
    item.title = QStringLiteral("heron-at-dawn.png");
    BrowserItemMetadata metadata;
    metadata.aiPrompt = QStringLiteral("a grey heron at dawn, mist over the reeds, long exposure");
    metadata.aiGenerator = QStringLiteral("ComfyUI");
    metadata.digitalSourceType =
        QStringLiteral("http://cv.iptc.org/newscodes/digitalsourcetype/trainedAlgorithmicMedia");
    metadata.pixelWidth = 1600;
    metadata.pixelHeight = 900;
    AIProvenanceImport import;
    import.observations = {
        {AIProvenanceImport::Field::generator, "ComfyUI", "PNG/tEXt/prompt",
         AIProvenanceImport::Basis::embedded, AIProvenanceImport::Scope::currentImage},
        {AIProvenanceImport::Field::generator, "Darkroom 3", "XMP/xmp:CreatorTool",
         AIProvenanceImport::Basis::embedded, AIProvenanceImport::Scope::currentImage},
    };
    import.diagnostics = {"Truncated prompt at PNG/tEXt/prompt"};
    metadata.provenanceImport = import;
    item.metadata = metadata;

    MetadataPanelInputs inputs;
    inputs.item = item;
    inputs.itemCount = 40;
    inputs.selectedItemCount = 1;
    inputs.previewWidth = 320;
    inputs.foldState = &fold;

    MetadataPanel panel;
    panel.setWindowFlag(Qt::FramelessWindowHint);
    panel.move(0, 0);
    panel.resize(320, 1400);
    for (const bool dark : {false, true}) {
        PondlarkAppearance::apply(dark ? PondlarkAppearanceMode::dark : PondlarkAppearanceMode::light);
        panel.show(inputs, {});
        panel.show();
        const QString name = QStringLiteral("metadata-panel-provenance-%1").arg(dark ? "dark" : "light");
        const QImage image = screenshot(panel, name);
        ASSERT_GE(image.width(), 320);
        EXPECT_NEAR(greyAt(image, QPoint(300, 20)), qGray(SidebarBackgroundColor().resolve(dark).rgb()), 3)
            << name.toStdString();
        auto *body =
            dynamic_cast<MetadataRowsSection *>(panel.sectionBody(MetadataPanelSection::sourceAndProvenance));
        ASSERT_TRUE(body);
        // The disagreeing claims are drawn in a warm colour: more red than blue.
        for (MetadataFieldRow *row : body->shownRows()) {
            if (row->findChild<QLabel *>()->text() != QStringLiteral("CONFLICTING GENERATOR"))
                continue;
            const QColor ink = row->findChild<QWidget *>(QLatin1String(MetadataFieldRow::valueName))
                                   ->palette()
                                   .color(QPalette::WindowText);
            EXPECT_GT(ink.red(), ink.blue() + 100) << name.toStdString();
        }
    }
    PondlarkAppearance::apply(PondlarkAppearanceMode::light);
}

} // namespace
} // namespace pondlark
