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
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::screenshot;

// Renders the panel in a real xcb window and compares sampled greys, a row's text colour and
// widget edges with the palette and the pane's width. Each test builds an item and its inputs on a
// temporary settings file, hands them to the panel, shows it and takes a picture. Sampling goes in
// two steps: a point in a child widget is mapped to the window, then scaled to device pixels. The
// two palette tests put the light appearance back at the end, because it is set by a static call
// and not on the panel.
int greyAt(const QImage &image, QPoint point)
{
    // Callers pass logical coordinates, while the picture holds device pixels: at a ratio of 2 the
    // point (280, 20) is read at (560, 40).
    return qGray(image.pixel(point * image.devicePixelRatio()));
}

// The inputs keep a pointer to the fold state, so the caller's object has to outlive them and
// every panel that is shown with them.
MetadataPanelInputs oneItemInputs(const BrowserItem &item, MetadataPanelFoldState &fold, int width)
{
    MetadataPanelInputs inputs;
    inputs.item = item;
    inputs.itemCount = 40;
    inputs.selectedItemCount = 1;
    inputs.previewWidth = width;
    inputs.foldState = &fold;
    return inputs;
}

// The panel is itself the top-level window in these tests, so window coordinates are also logical
// coordinates in its picture.
QPoint inWindow(const QWidget &widget, QPoint point)
{
    return widget.mapTo(widget.window(), point);
}

TEST(MetadataPanelScreenshots, AnItemInTheLightAndTheDarkPalette)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir folder;
    // The settings live in the temporary folder, so the fold state starts from a fresh file. The
    // folder is declared first and so destroyed last, after the objects that work on the file in
    // it.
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

    // One panel serves both passes, so the dark pass also checks that a panel already drawn in
    // light takes on the new palette.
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
        // The two-argument call hands over the content, the plain one after it puts the window on
        // the display. The appearance is applied before both, so the picture is taken with the
        // palette of this pass.
        panel.show(inputs, {});
        panel.show();
        const QString name = QStringLiteral("metadata-panel-%1").arg(QString::fromLatin1(mode.name));
        const QImage image = screenshot(panel, name);
        // The samples below reach x = 280, so a narrower picture would be read outside its bounds.
        // A display with a higher pixel ratio gives a wider one, hence at least and not exactly
        // 300.
        ASSERT_GE(image.width(), 300);

        // Beside the title: the panel's grey.
        EXPECT_NEAR(greyAt(image, QPoint(280, 20)), qGray(SidebarBackgroundColor().resolve(mode.dark).rgb()),
                    3)
            << name.toStdString();
        // Inside the notes field, right of its text: the well's grey.
        auto *notes = panel.findChild<QPlainTextEdit *>(QStringLiteral("metadata.notes"));
        ASSERT_TRUE(notes);
        // Twelve pixels in from the bottom right corner misses both the frame and the short note,
        // which starts at the top left.
        const QPoint well = inWindow(*notes, QPoint(notes->width() - 12, notes->height() - 12));
        EXPECT_NEAR(greyAt(image, well), qGray(AppPalette::well().resolve(mode.dark).rgb()), 3)
            << name.toStdString();
        // The middle of a filled star is drawn in the value colour, of a hollow one it is not.
        const auto centre = [&](int star) {
            auto *button = panel.findChild<QToolButton *>(QStringLiteral("metadata.rating.star%1").arg(star));
            return greyAt(image, inWindow(*button, button->rect().center()));
        };
        const int ink = qGray(AppPalette::primaryText().resolve(mode.dark).rgb());
        // With a rating of 3, star 3 is the last filled one and star 4 the first hollow one. Both
        // are held against the same limit of 40 grey steps, so two stars drawn alike cannot pass
        // both checks.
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
    // Two observations name different values for the same field, with the same basis and the same
    // scope, so neither outranks the other on those grounds. This is the disagreement whose row
    // colour is checked below.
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
    const MetadataPanelInputs inputs = oneItemInputs(item, fold, 320);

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
        // Twenty pixels in from the right edge, as in the narrower panel of the test above.
        EXPECT_NEAR(greyAt(image, QPoint(300, 20)), qGray(SidebarBackgroundColor().resolve(dark).rgb()), 3)
            << name.toStdString();
        // The cast gives null when the section's body is of another type, and the assertion then
        // ends the test before the rows are read.
        auto *body =
            dynamic_cast<MetadataRowsSection *>(panel.sectionBody(MetadataPanelSection::sourceAndProvenance));
        ASSERT_TRUE(body);
        // The disagreeing claims are drawn in a warm colour: more red than blue.
        for (MetadataFieldRow *row : body->shownRows()) {
            if (row->findChild<QLabel *>()->text() != QStringLiteral("CONFLICTING GENERATOR"))
                continue;
            // The colour comes from the value widget's palette and not from the picture, where the
            // smoothed edges of thin letters would blend it with the background.
            const QColor ink = row->findChild<QWidget *>(QLatin1String(MetadataFieldRow::valueName))
                                   ->palette()
                                   .color(QPalette::WindowText);
            // A neutral grey has equal red and blue and fails: 200 is not greater than 200 + 100.
            // The margin holds in both palettes, so the warning colour has to stay warm in each.
            EXPECT_GT(ink.red(), ink.blue() + 100) << name.toStdString();
        }
    }
    PondlarkAppearance::apply(PondlarkAppearanceMode::light);
}

// Every shown widget of the panel, its right edge in the panel's coordinates.
std::vector<std::pair<QString, int>> overhangs(QWidget &panel)
{
    // The result holds the offenders alone, each with its class and object name for the failure
    // message. Widgets hidden within the panel are skipped, as their geometry need not be up to
    // date.
    std::vector<std::pair<QString, int>> found;
    for (QWidget *child : panel.findChildren<QWidget *>()) {
        if (!child->isVisibleTo(&panel) || child->inherits("QScrollBar"))
            continue;
        // This is the first column past the widget, not its last one. In a panel 280 wide, a child
        // at x = 10 with a width of 270 ends at 280 and fits, while a width of 271 gives 281 and
        // is reported. Mapping does not clip, so a widget cut off by the scroll area is found too.
        const int right = child->mapTo(&panel, QPoint(child->width(), 0)).x();
        if (right > panel.width())
            found.emplace_back(QString::fromLatin1(child->metaObject()->className()) + QLatin1Char(' ') +
                                   child->objectName(),
                               right);
    }
    return found;
}

TEST(MetadataPanelScreenshots, LongValuesAndTheCorrectionButtonsStayInsideThePane)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("settings.ini")));
    MetadataPanelFoldState fold(defaults);
    for (const MetadataPanelSection section : {MetadataPanelSection::notes, MetadataPanelSection::keywords,
                                               MetadataPanelSection::dates, MetadataPanelSection::file})
        fold.toggle(section);

    BrowserItem item;
    item.id = Uuid::random();
    item.title = QStringLiteral("a-rather-long-file-name-from-the-generator-0001-final-final.png");
    item.colorLabel = ColorLabel::purple;
    item.labelText = QStringLiteral("Shortlist for the spring catalogue, second round");
    BrowserItemMetadata metadata;
    metadata.aiGenerator = QStringLiteral("ComfyUI");
    metadata.aiMetadataSource = QStringLiteral("PNG text chunk 'prompt' and 'workflow' (ComfyUI graph, 48 nodes)");
    AIOriginAssessment assessment;
    assessment.kind = AIOriginAssessment::Kind::generated;
    assessment.detectorVersion = "community-forensics-vit-small-patch16-224-2025-03-01-quantised";
    assessment.evidence.unsignedEvidence = {"Model: ComfyUI KSampler with an extremely long checkpoint name",
                                            "Software: ComfyUI"};
    metadata.aiOriginAssessment = assessment;
    AIProvenanceImport import;
    import.observations = {{AIProvenanceImport::Field::generator, "ComfyUI", "PNG[1]/prompt",
                            AIProvenanceImport::Basis::validatedClaim, AIProvenanceImport::Scope::currentImage}};
    metadata.provenanceImport = import;
    item.metadata = metadata;
    MetadataPanelInputs inputs = oneItemInputs(item, fold, 280);
    inputs.isPreviewExpanded = false;

    // The inspector's default width and its narrowest.
    for (const int width : {280, 240}) {
        // A new panel for each width, so no layout from the wider pass carries over into the
        // narrower one.
        MetadataPanel panel;
        panel.setWindowFlag(Qt::FramelessWindowHint);
        panel.move(0, 0);
        // As the window's metadata region frames it.
        panel.setFixedWidth(width);
        // Short enough for the vertical scroll bar, which takes its width off the content's.
        panel.resize(width, 900);
        inputs.previewWidth = width;
        panel.show(inputs, {});
        panel.show();
        const QString name = QStringLiteral("metadata-panel-width-%1").arg(width);
        const QImage image = screenshot(panel, name);
        // Exact here, unlike in the palette tests: the edge checks below mean something only if
        // the window really has the width under test.
        ASSERT_EQ(image.width(), width * image.devicePixelRatio());

        auto *scroll = panel.findChild<QScrollArea *>(QStringLiteral("metadata.scroll"));
        ASSERT_TRUE(scroll);
        // The viewport is the panel less the vertical scroll bar, so content as wide as the panel
        // would be too wide here.
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width()) << width;
        // Adds a failure for each widget instead of stopping, so one run names all that stick out.
        for (const auto &[widget, right] : overhangs(panel))
            ADD_FAILURE() << widget.toStdString() << " ends at " << right << " in a panel " << width << " wide";

        // The four buttons, the label menu and its text field are whole across the scroll view.
        const QRect shown = scroll->viewport()->rect();
        // Stricter than the check against the panel, which would accept a button lying under the
        // scroll bar. Only left and right are compared, since content below the fold can be
        // scrolled to. Both right edges are last columns: in a viewport 226 wide, a widget at x =
        // 6 with a width of 220 ends at 225 and passes.
        const auto inside = [&](QWidget *widget) {
            const QRect scrolled(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
            return scrolled.left() >= shown.left() && scrolled.right() <= shown.right();
        };
        auto *correction = panel.findChild<QWidget *>(QStringLiteral("metadata.aiOriginCorrection"));
        ASSERT_TRUE(correction);
        const auto buttons = correction->findChildren<QToolButton *>();
        ASSERT_EQ(buttons.size(), 4);
        for (QToolButton *button : buttons) {
            EXPECT_TRUE(inside(button)) << button->text().toStdString() << " at " << width;
            // A button squeezed to fit would pass the check above with its text cut, so it must
            // also keep the width it asks for.
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
        EXPECT_TRUE(inside(panel.findChild<QComboBox *>(QStringLiteral("metadata.label.menu")))) << width;
        auto *labelText = panel.findChild<QLineEdit *>(QStringLiteral("metadata.label.text"));
        EXPECT_TRUE(inside(labelText)) << width;
        // A line edit scrolls to keep its cursor in view, and setting a text leaves the cursor at
        // the end, which would show the tail of a long label.
        EXPECT_EQ(labelText->cursorPosition(), 0) << "a long label shows its start";

        // The long values are cut with an ellipsis to the pane, not run past it.
        auto *body = dynamic_cast<MetadataRowsSection *>(panel.sectionBody(MetadataPanelSection::sourceAndProvenance));
        ASSERT_TRUE(body);
        for (MetadataFieldRow *row : body->shownRows()) {
            // Rows are picked by their full value, which stays whole while the shown value is
            // shortened. Other rows, such as the short generator name, may fit and so are not held
            // to an ellipsis.
            if (row->value() != QString::fromStdString(*assessment.detectorVersion) &&
                row->value() != *metadata.aiMetadataSource)
                continue;
            EXPECT_TRUE(row->shownValue().endsWith(QChar(0x2026))) << row->shownValue().toStdString();
        }
    }
}

} // namespace
} // namespace pondlark
