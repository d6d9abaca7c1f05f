// The metadata panel in its region over a real window's controllers, driven by clicks and keys:
// the summary and the Selection row, the sections an item's metadata gives, the copy button,
// folding shared by two windows and kept in the settings, the rating and label controls, the
// keyword token lists, and the notes editor's commits, which land on the items they were typed for.
#include "metadata/views/MetadataPanel.h"

#include "app/window/PanelRegionSupport.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogEditFields.h"
#include "editing/CatalogUndoCoordinator.h"
#include "items/BrowserItemMetadata.h"
#include "metadata/MetadataPanelFoldState.h"
#include "metadata/views/MetadataFieldRow.h"
#include "metadata/views/MetadataNotesEditor.h"
#include "metadata/views/MetadataPreviewArea.h"
#include "metadata/views/MetadataRatingAndLabels.h"
#include "metadata/views/MetadataRowsSection.h"
#include "metadata/views/MetadataSectionHeader.h"
#include "metadata/views/MetadataValueText.h"
#include "platform/UndoManager.h"
#include "records/StoredText.h"
#include "support/WaitUntil.h"
#include "support/WheelOverPanel.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::RegionWindow;
using testing::regionItem;
using testing::settle;
using testing::waitUntil;
using testing::expectWheelScrollsPastValueControls;

// Drives the panel with selections, clicks and keys, then checks the shown widgets, the calls its
// controls made and the stored items. PanelWindow wires a region to a window's controllers with
// operations that mostly just write a line into a list; notes go through the real edit controller
// and can be undone. Widgets are found by object name, so a renamed widget fails here. Selections
// and catalog changes reach the panel later, which is why settle() or waitUntil() stands before
// many checks. Folding is shared by the process, so the fixture opens all sections around each
// test.
template <class T = QWidget> T *part(QWidget &root, const QString &name)
{
    return root.findChild<T *>(name);
}

QString rowValue(QWidget &root, const QString &name)
{
    auto *row = part<MetadataFieldRow>(root, name);
    return row ? row->value() : QStringLiteral("<none>");
}

// The inputs of a panel of its own showing one item of a catalog of one.
MetadataPanelInputs singleItemInputs(const BrowserItem &item)
{
    MetadataPanelInputs inputs;
    inputs.itemCount = 1;
    inputs.selectedItemCount = 1;
    inputs.previewWidth = 300;
    // A borrowed pointer to the state shared by the process, so sections folded by an earlier test
    // would be missing from this panel without the fixture's unfolding.
    inputs.foldState = &MetadataPanelFoldState::shared();
    inputs.item = item;
    return inputs;
}

// The folding is one for the process: every test starts unfolded and without the preset.
void unfoldEverything()
{
    MetadataPanelFoldState &fold = MetadataPanelFoldState::shared();
    // Clearing comes first because it brings back the folding saved with the preset, which may
    // fold sections again. The loop then toggles just the folded ones; a toggle of an open section
    // would close it.
    fold.clearPreset();
    for (const MetadataPanelSection section : allMetadataPanelSections)
        if (fold.collapsedSections().contains(section))
            fold.toggle(section);
}

// A window with one region and panel, and a record of what the controls asked for. The operations
// capture this object, so it has to stay where it was built. The region is declared after the
// window, the undo manager and the call list, and so is destroyed before the things its operations
// use.
struct PanelWindow {
    RegionWindow window;
    UndoManager undo;
    std::vector<BrowserItem> items;
    QStringList calls;
    // Counted apart from calls, since notes are really stored: a test can tell one commit from two
    // that leave the same text.
    int notesCommits = 0;
    std::unique_ptr<MainMetadataRegion> region;
    // Borrowed: the region takes over the panel in the constructor.
    MetadataPanel *panel = nullptr;

    explicit PanelWindow(std::vector<BrowserItem> made)
    {
        // The tests take their ids from the items handed back here, not from the ones they passed
        // in.
        items = window.setItems(std::move(made));
        // Edits register with this object's own undo manager, so a test can read the action's
        // name, empty the list or undo a step.
        window.controllers.undo().undoManager = &undo;
        window.select(std::nullopt);
        MetadataRegionOperations operations;
        operations.setRating = [this](int rating) { calls << QStringLiteral("rating %1").arg(rating); };
        operations.applyToSelectedItems = [this](const QString &action, const std::function<void(BrowserItem &)> &change) {
            // The change is run on a default item and what it set is written down as action,
            // colour name and text: "Set Label Blue Blue". No stored item changes, so a refresh
            // afterwards shows the old values again.
            BrowserItem probe;
            change(probe);
            calls << QStringLiteral("%1 %2 %3")
                         .arg(action, probe.colorLabel ? displayName(*probe.colorLabel) : QStringLiteral("none"),
                              probe.labelText.value_or(QStringLiteral("none")));
        };
        operations.setKeywords = [this](const QStringList &words, const QString &) {
            calls << QStringLiteral("keywords ") + words.join(QLatin1Char('|'));
        };
        operations.setHierarchicalKeywords = [this](const QStringList &words, const QString &) {
            calls << QStringLiteral("hierarchy ") + words.join(QLatin1Char('|'));
        };
        operations.setCatalogSets = [this](const QStringList &paths) {
            calls << QStringLiteral("sets ") + paths.join(QLatin1Char('|'));
        };
        operations.setAIOrigin = [this](std::optional<AIOriginAssessment::Kind> kind, const QString &action) {
            calls << action + QStringLiteral(" ") +
                         (kind ? QString::fromUtf8(storedText(*kind)) : QStringLiteral("none"));
        };
        CatalogEditController &edit = window.controllers.edit();
        // The one operation that changes the catalog. The id and the selection are those the notes
        // editor hands over, not the window's current ones, and the tests on where a note lands
        // depend on that.
        operations.setNotes = [this, &edit](const std::optional<QString> &notes, const Uuid &id,
                                            const std::unordered_set<Uuid> &selection) {
            ++notesCommits;
            edit.fields().setNotes(notes, id, selection);
        };
        auto host = std::make_unique<MetadataPanel>();
        // Taken before the move below, after which host is empty.
        panel = host.get();
        region = std::make_unique<MainMetadataRegion>(window.browser(), window.document(), std::move(operations),
                                                      std::move(host), &window.defaults);
        // The preview heights expected in the tests follow from this width: a 4:1 picture is 300 /
        // 4 = 75 high.
        region->setPreviewWidth(300);
        region->resize(300, 1400);
        region->show();
        // Keyboard focus needs an active window, and several tests check what happens when focus
        // leaves a field. The wait's result is dropped, so a platform that does not activate the
        // window does not stop the construction.
        QApplication::setActiveWindow(region.get());
        (void)QTest::qWaitForWindowActive(region.get());
        settle();
    }

    // Finds the item by id in the session, whose copy carries the edits; the items member keeps
    // the state from construction. That older copy is the fallback for an id the session does not
    // have, so that there is an item to refer to. Fetch the reference anew after a change instead
    // of keeping it.
    const BrowserItem &stored(std::size_t index) const
    {
        for (const BrowserItem &item : window.session().items())
            if (item.id == items[index].id)
                return item;
        return items[index];
    }
    QWidget &root() const { return *panel; }
    // A header that does not exist and one that is hidden both count as not shown.
    bool headerShown(MetadataPanelSection section) const
    {
        auto *header = part<MetadataSectionHeader>(*panel, QStringLiteral("metadata.section.") + rawValue(section));
        return header && header->isVisible();
    }
    // Looked up at each call, because folding the Notes section takes the editor away: the result
    // can be null, and a pointer from before the folding must not be used after it.
    QPlainTextEdit *notes() const { return part<QPlainTextEdit>(*panel, QStringLiteral("metadata.notes")); }
};

// Unfolds on both sides of a test: before, so that leftovers of other tests do not matter, and
// after, so that its own folding does not reach tests outside this fixture.
struct MetadataPanelTest : ::testing::Test {
    void SetUp() override { unfoldEverything(); }
    void TearDown() override { unfoldEverything(); }
};

TEST_F(MetadataPanelTest, SummarySelectionRowAndNotesCaption)
{
    PanelWindow w({regionItem("<b>a</b>.jpg"), regionItem("b.jpg"), regionItem("c.jpg")});
    EXPECT_EQ(rowValue(w.root(), "metadata.summary.selection"), QStringLiteral("No selection"));
    EXPECT_EQ(rowValue(w.root(), "metadata.summary.catalogItems"), QStringLiteral("3"));
    EXPECT_EQ(part(w.root(), "metadata.summary.selection")->findChild<QLabel *>()->text(), QStringLiteral("SELECTION"));
    EXPECT_FALSE(part(w.root(), "metadata.selection")->isVisible());
    EXPECT_FALSE(part(w.root(), "metadata.preview")->isVisible());
    // With nothing selected there is no item to describe, so even the sections that need no
    // metadata stay away.
    for (const MetadataPanelSection section : allMetadataPanelSections)
        EXPECT_FALSE(w.headerShown(section));

    w.window.select(w.items[0].id, {w.items[0].id});
    settle();
    EXPECT_FALSE(part(w.root(), "metadata.summary.selection")->isVisible());
    // A title is shown as the text it is, never as markup.
    EXPECT_EQ(rowValue(w.root(), "metadata.selection"), QStringLiteral("<b>a</b>.jpg"));
    EXPECT_EQ(part<MetadataValueText>(*part(w.root(), "metadata.selection"), MetadataFieldRow::valueName)->shownText(),
              QStringLiteral("<b>a</b>.jpg"));
    EXPECT_FALSE(part(w.root(), "metadata.notes.caption")->isVisible());
    // Without loaded metadata: the six sections every item has.
    int shown = 0;
    for (const MetadataPanelSection section : allMetadataPanelSections)
        shown += w.headerShown(section);
    EXPECT_EQ(shown, 6);

    // The first argument is the item shown and edited, the set is the whole selection. The item
    // stays the same here while the selection grows from one to three.
    w.window.select(w.items[0].id, {w.items[0].id, w.items[1].id, w.items[2].id});
    settle();
    EXPECT_EQ(rowValue(w.root(), "metadata.selection"), QStringLiteral("3 selected; editing <b>a</b>.jpg"));
    auto *caption = part<QLabel>(w.root(), "metadata.notes.caption");
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->text(), QStringLiteral("Applies to all 3 selected items."));
}

TEST_F(MetadataPanelTest, SectionsFollowTheLoadedMetadata)
{
    BrowserItem camera = regionItem("camera.jpg");
    BrowserItemMetadata metadata;
    metadata.captureDate = 1000.0;
    // No longitude goes with it, so this item gets Camera from its capture date but no GPS
    // section.
    metadata.gpsLatitude = 10.0;
    camera.metadata = metadata;
    BrowserItem placed = regionItem("placed.jpg");
    // Emptied before reuse; a capture date left from the first item would give the second one a
    // Camera section too.
    metadata = {};
    metadata.gpsLatitude = 10.0;
    metadata.gpsLongitude = 20.0;
    metadata.title = QString();
    placed.metadata = metadata;
    PanelWindow w({camera, placed});

    w.window.select(w.items[0].id);
    settle();
    EXPECT_TRUE(w.headerShown(MetadataPanelSection::camera));
    EXPECT_FALSE(w.headerShown(MetadataPanelSection::description));
    EXPECT_FALSE(w.headerShown(MetadataPanelSection::gps));
    EXPECT_TRUE(w.panel->sectionBody(MetadataPanelSection::camera));

    w.window.select(w.items[1].id);
    settle();
    EXPECT_FALSE(w.headerShown(MetadataPanelSection::camera));
    // The body goes together with the header: sectionBody() gives null for a section that the item
    // does not have.
    EXPECT_FALSE(w.panel->sectionBody(MetadataPanelSection::camera));
    EXPECT_TRUE(w.headerShown(MetadataPanelSection::description));
    EXPECT_TRUE(w.headerShown(MetadataPanelSection::gps));
}

TEST(MetadataFieldRowTest, CopyOnlyRealValuesAndCopyThemWhole)
{
    MetadataFieldRow row;
    row.resize(220, 200);
    row.show();
    auto *copy = part<QToolButton>(row, MetadataFieldRow::copyName);
    // The last argument allows copying. A dash stands for a missing value, so it gets no button
    // even when copying is allowed, and a real value gets none when it is not.
    row.setContent(QStringLiteral("Path"), QStringLiteral("-"), false, true);
    EXPECT_FALSE(copy->isVisibleTo(&row));
    row.setContent(QStringLiteral("Path"), QStringLiteral("shown"), false, false);
    EXPECT_FALSE(copy->isVisibleTo(&row));

    const QString value = QStringLiteral("/a/very/long/path/that/does/not/fit/on/one/line/of/the/row/at/all.jpg");
    row.setContent(QStringLiteral("Path"), value, false, true);
    settle();
    ASSERT_TRUE(copy->isVisibleTo(&row));
    EXPECT_EQ(copy->toolTip(), QStringLiteral("Copy Path"));
    // The row is 220 wide, so the path is cut and ends with an ellipsis. The accessible
    // description and the clipboard still have to carry the whole path.
    const QString shown = row.shownValue();
    EXPECT_NE(shown, value);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    auto *valueText = part<MetadataValueText>(row, MetadataFieldRow::valueName);
    EXPECT_EQ(valueText->accessibleDescription(), value);
    // A screen reader reads the value as shown, as a label's.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(valueText);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), shown);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    // A known text goes in first, so that the check after the click cannot pass on a value the
    // clipboard already held.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), value);
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasHtml());

    // Four lines hold what they can; a value that fits is shown whole.
    EXPECT_EQ(MetadataFieldRow::clampedText(QStringLiteral("a\nb"), row.font(), 200, 4), QStringLiteral("a\nb"));
    // The fifth line does not fit into four, so the fourth keeps its text and takes the ellipsis
    // that tells of the rest.
    const QString cut = MetadataFieldRow::clampedText(QStringLiteral("1\n2\n3\n4\n5"), row.font(), 200, 4);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("1\n2\n3\n4"))) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
}

// Laying out and eliding only what the shown lines reach gives the text the whole value gives:
// own line breaks at and after the last shown line, empty lines, long paragraphs with and without
// spaces, before and after own line breaks, a long list of claims, right-to-left text, characters
// far narrower (combining marks) and wider (ideographs) per code unit than the font's average, and
// direction marks in the cut tail, which elision keeps, and a right-to-left letter or a first
// letter of a script far into a last line that begins with characters of no script of its own
// (whose script, and so font, comes from that letter), also where a right-to-left letter far
// below the shown lines makes the value one layout.
TEST(MetadataFieldRowTest, ClampingTheShownPartAloneGivesTheWholeValuesText)
{
    // Each of the 200 lines ends with a line break, the last one too; the table below holds the
    // text both with that final break and, chopped by one, without it.
    QString claims;
    for (int line = 0; line < 200; ++line)
        claims += QStringLiteral("PNG[%1]/parameters: claimed value %2\n").arg(line).arg(line % 7);
    const QString paragraph = QStringLiteral("a heron at dawn over the marsh ").repeated(100);
    const QString arabic = QString(QChar(0x0645)).repeated(3) + QLatin1Char(' ');
    // The direction characters come after 200 * 5 = 1000 characters of plain text, far beyond what
    // fits a narrow line, so they survive just if the cut part is searched for them.
    const QString marks = QStringLiteral("tail ").repeated(200) + QChar(0x200F) + QStringLiteral("end") +
                          QChar(0x202B) + QStringLiteral("x") + QChar(0x202C);
    const QString values[] = {
        QStringLiteral("1\n2\n3\n4"),   QStringLiteral("1\n2\n3\n4\n"), QStringLiteral("1\n2\n3\n4\n\n"),
        QStringLiteral("a\n\nb\n\n\nc"), claims,                        claims.chopped(1),
        paragraph,                      arabic.repeated(300),            QStringLiteral("1\n2\n3\n") + marks,
        marks,                          QStringLiteral("x").repeated(5000), paragraph + QLatin1Char('\n') + claims,
        QStringLiteral("short\n") + paragraph.repeated(4),
        QStringLiteral("e\u0301\u0302 ").repeated(1500), QString(QChar(0x6C34)).repeated(2000),
        QString(400, QChar(0xFFFD)) + QChar(0x07D2) + paragraph,
        QString(300, QChar(0x23F0)) + QString(40, QChar(0x0D05)),
        QStringLiteral("12\n") + QString(300, QChar(0x2B50)) + QString(40, QChar(0x0915)),
        QStringLiteral("ab\n") + QString(300, QChar(0x23F0)) + QString(40, QChar(0x0D05)) +
            QStringLiteral("\n1\n2\n3\n\u05D0\u05D1"),
    };
    MetadataFieldRow row;
    // Where a text is cut depends on measured widths, so the font is the one that the rows give
    // their value text.
    const QFont font = part<QWidget>(row, MetadataFieldRow::valueName)->font();
    for (const QString &value : values) {
        for (const int width : {40, 120, 240, 900}) {
            for (const int lines : {1, 4}) {
                // The switch is static and outlives this test. It is off just for the reference
                // result and on again before the comparison, which also leaves it on for the tests
                // that follow.
                MetadataFieldRow::setClampsShownPartOnly(false);
                const QString whole = MetadataFieldRow::clampedText(value, font, width, lines);
                MetadataFieldRow::setClampsShownPartOnly(true);
                EXPECT_EQ(MetadataFieldRow::clampedText(value, font, width, lines), whole)
                    << value.left(40).toStdString() << " at " << width << ", " << lines << " lines";
            }
        }
    }
    // The first three claims have to appear whole, each with its line break; the ellipsis may cut
    // into the fourth line alone.
    const QString cut = MetadataFieldRow::clampedText(claims, font, 600, 4);
    EXPECT_TRUE(cut.startsWith(claims.section(QLatin1Char('\n'), 0, 2) + QLatin1Char('\n')));
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    EXPECT_TRUE(MetadataFieldRow::clampedText(marks, font, 120, 1).contains(QChar(0x200F)));
}

TEST_F(MetadataPanelTest, FoldingIsSharedByWindowsAndStored)
{
    // Two separate windows with separate regions: the folding is the state they share, so a click
    // in one has to show in the other.
    PanelWindow first({regionItem("a.jpg")});
    PanelWindow second({regionItem("b.jpg")});
    first.window.select(first.items[0].id);
    second.window.select(second.items[0].id);
    settle();
    auto *keywords = part<MetadataSectionHeader>(first.root(), "metadata.section.keywords");
    EXPECT_EQ(keywords->accessibleDescription(), QStringLiteral("expanded"));
    EXPECT_EQ(keywords->toolTip(), QStringLiteral("Collapse Keywords"));
    // Remembered instead of written as a number, because the height depends on the font. The check
    // below is on the difference of 2 that folding adds.
    const int expandedHeight = keywords->sizeHint().height();

    QTest::mouseClick(keywords, Qt::LeftButton);
    settle();
    EXPECT_EQ(keywords->accessibleDescription(), QStringLiteral("collapsed"));
    EXPECT_EQ(keywords->toolTip(), QStringLiteral("Expand Keywords"));
    EXPECT_EQ(keywords->sizeHint().height(), expandedHeight + 2);
    EXPECT_FALSE(first.panel->sectionBody(MetadataPanelSection::keywords));
    EXPECT_FALSE(second.panel->sectionBody(MetadataPanelSection::keywords));
    EXPECT_EQ(part<MetadataSectionHeader>(second.root(), "metadata.section.keywords")->accessibleDescription(),
              QStringLiteral("collapsed"));
    EXPECT_EQ(UserDefaults::shared().stringListValue(QStringLiteral("metadataPanelCollapsedSections")),
              QStringList{QStringLiteral("keywords")});

    // The section was folded in the first window and is opened from the second; the stored list
    // then becomes empty.
    QTest::mouseClick(part<MetadataSectionHeader>(second.root(), "metadata.section.keywords"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(first.panel->sectionBody(MetadataPanelSection::keywords));
    EXPECT_EQ(UserDefaults::shared().stringListValue(QStringLiteral("metadataPanelCollapsedSections")), QStringList{});

    // Presenting folds all but Notes; the user's folding comes back afterwards, whatever was
    // toggled meanwhile.
    QTest::mouseClick(part<MetadataSectionHeader>(first.root(), "metadata.section.dates"), Qt::LeftButton);
    // Dates was folded just before, which gives the preset a folding to save and to bring back.
    MetadataPanelFoldState::shared().applyNotesOnlyPreset();
    settle();
    for (const MetadataPanelSection section : allMetadataPanelSections) {
        // A section without a header for this item has no body whether folded or not, so checking
        // it would say nothing about the preset.
        if (section != MetadataPanelSection::notes && first.headerShown(section)) {
            EXPECT_FALSE(first.panel->sectionBody(section)) << rawValue(section).toStdString();
        }
    }
    EXPECT_TRUE(second.panel->sectionBody(MetadataPanelSection::notes));
    // Toggled while the preset is on, and so not part of the folding saved before it. After
    // clearing, Dates alone is folded, and File and Keywords are open.
    QTest::mouseClick(part<MetadataSectionHeader>(first.root(), "metadata.section.file"), Qt::LeftButton);
    MetadataPanelFoldState::shared().clearPreset();
    settle();
    EXPECT_FALSE(second.panel->sectionBody(MetadataPanelSection::dates));
    EXPECT_TRUE(second.panel->sectionBody(MetadataPanelSection::file));
    EXPECT_TRUE(second.panel->sectionBody(MetadataPanelSection::keywords));
}

TEST(MetadataPanelFoldStored, UnknownNamesAreIgnored)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("settings.ini")));
    // A repeated name and an unknown one beside it: what loads is a set that holds gps once.
    defaults.setStringList(QStringLiteral("metadataPanelCollapsedSections"),
                           {QStringLiteral("gps"), QStringLiteral("histogram"), QStringLiteral("gps")});
    MetadataPanelFoldState fold(defaults);
    EXPECT_EQ(fold.collapsedSections(), MetadataPanelFoldState::Sections{MetadataPanelSection::gps});

    BrowserItem item = regionItem("a.jpg");
    BrowserItemMetadata metadata;
    // Both coordinates are set so that the GPS section exists. Without them its body would be
    // missing for that reason, and the check on folding would pass for nothing.
    metadata.gpsLatitude = 1.0;
    metadata.gpsLongitude = 2.0;
    item.metadata = metadata;
    MetadataPanel panel;
    MetadataPanelInputs inputs;
    inputs.item = item;
    inputs.foldState = &fold;
    // The overload with inputs fills the panel. The checks after it read descriptions and body
    // pointers, not visibility, so they do not need the panel on the screen.
    panel.show(inputs, {});
    auto *gps = part<MetadataSectionHeader>(panel, "metadata.section.gps");
    EXPECT_EQ(gps->accessibleDescription(), QStringLiteral("collapsed"));
    EXPECT_FALSE(panel.sectionBody(MetadataPanelSection::gps));
    EXPECT_TRUE(panel.sectionBody(MetadataPanelSection::dates));
}

TEST_F(MetadataPanelTest, RatingButtonsAndLabelControl)
{
    BrowserItem item = regionItem("a.jpg", 3);
    item.colorLabel = ColorLabel::grey;
    // A text that names no colour, next to a set colour: the menu follows the colour and shows
    // Gray, while the Custom choice below hands on this text.
    item.labelText = QStringLiteral("Anything");
    PanelWindow w({item});
    w.window.select(w.items[0].id);
    settle();

    // The buttons give their symbol as accessible description, which lets the test read filled and
    // empty stars without comparing pictures.
    const QStringList symbols = [&] {
        QStringList list;
        for (int star = 1; star <= 5; ++star)
            list << part<QToolButton>(w.root(), QStringLiteral("metadata.rating.star%1").arg(star))->accessibleDescription();
        return list;
    }();
    EXPECT_EQ(symbols, QStringList({"star.fill", "star.fill", "star.fill", "star", "star"}));
    auto *clear = part<QToolButton>(w.root(), "metadata.rating.clear");
    EXPECT_EQ(clear->toolTip(), QStringLiteral("Clear Rating"));
    EXPECT_EQ(part<QToolButton>(w.root(), "metadata.rating.star1")->toolTip(), QStringLiteral("1 Star"));
    EXPECT_EQ(part<QToolButton>(w.root(), "metadata.rating.star4")->toolTip(), QStringLiteral("4 Stars"));
    QTest::mouseClick(clear, Qt::LeftButton);
    // The operations only record, so the rating remains 3 for the whole loop. The third star
    // therefore also shows that a click on the current rating sends "rating 3" and does not clear
    // it.
    for (int star = 1; star <= 5; ++star)
        QTest::mouseClick(part<QToolButton>(w.root(), QStringLiteral("metadata.rating.star%1").arg(star)),
                          Qt::LeftButton);
    EXPECT_EQ(w.calls, QStringList({"rating 0", "rating 1", "rating 2", "rating 3", "rating 4", "rating 5"}));
    w.calls.clear();

    auto *menu = part<QComboBox>(w.root(), "metadata.label.menu");
    EXPECT_EQ(menu->currentData().toString(), QStringLiteral("color:grey"));
    EXPECT_EQ(menu->currentText(), QStringLiteral("Gray"));
    const auto choose = [&](const QString &tag) {
        const int index = menu->findData(tag);
        ASSERT_GE(index, 0) << tag.toStdString();
        // A combo box sends activated for a user's choice, not for an index set by code, so the
        // signal is sent by hand. The ASSERT above leaves just this lambda: an unknown tag makes
        // no call, and the list checked below comes out short.
        Q_EMIT menu->activated(index);
    };
    choose(QStringLiteral("color:blue"));
    choose(QStringLiteral("custom"));
    choose(QStringLiteral("none"));
    // Blue sets colour and text, Custom drops the colour but keeps the item's text, and None drops
    // both. All three start from the same stored label, as no call changed the item.
    EXPECT_EQ(w.calls, QStringList({"Set Label Blue Blue", "Set Label none Anything", "Set Label none none"}));
    // No refresh calls anything.
    w.calls.clear();
    w.region->evaluateNow();
    EXPECT_TRUE(w.calls.isEmpty());
}

// The rating's buttons hold the widths their symbols ask for as fixed ones: they take the places
// they take when free, at a roomy and at a too narrow width, before and after other stars.
TEST_F(MetadataPanelTest, AWheelPassingOverTheLabelMenuScrollsThePanelAndSetsNoLabel)
{
    BrowserItem item = regionItem("a.jpg", 3);
    // Gives the menu a value that a wheel turn could change, so that a wrong scroll would leave a
    // line in calls.
    item.colorLabel = ColorLabel::grey;
    PanelWindow w({item});
    w.window.select(w.items[0].id);
    settle();
    // Short enough to scroll, as a panel of a small window is.
    w.region->resize(300, 260);
    settle();
    auto *scroll = part<QScrollArea>(w.root(), "metadata.scroll");
    ASSERT_TRUE(scroll);
    // Hands back the controls it tried. The check after it makes sure that the label menu was
    // among them, since an empty list would also leave calls empty.
    const QList<QWidget *> tried = expectWheelScrollsPastValueControls(*scroll);
    EXPECT_TRUE(tried.contains(part(w.root(), "metadata.label.menu")));
    EXPECT_TRUE(w.calls.isEmpty()) << w.calls.join(u'/').toStdString();
}

TEST_F(MetadataPanelTest, HeldRatingButtonWidthsKeepTheirPlaces)
{
    // Lays out the same panel with held or free widths and writes down each button's place as
    // text, so that a difference between the two lists names the button and the panel width. The
    // switch is static: it is set before the panel is built and is back on when the lambda
    // returns.
    const auto places = [](bool held) {
        MetadataRatingAndLabels::setHoldsSymbolWidths(held);
        MetadataPanel panel;
        MetadataPanelInputs inputs = singleItemInputs(regionItem("a.jpg", 3));
        panel.show();
        QStringList found;
        for (const int width : {300, 90}) {
            panel.resize(width, 1400);
            // The second rating changes the symbols on buttons that already exist, which is where
            // a width held from the first rating could be out of date.
            for (const int rating : {3, 1}) {
                inputs.item->rating = rating;
                panel.show(inputs, {});
                settle();
                QStringList names{QStringLiteral("metadata.rating.clear")};
                for (int star = 1; star <= 5; ++star)
                    names << QStringLiteral("metadata.rating.star%1").arg(star);
                for (const QString &name : names) {
                    auto *button = part<QToolButton>(panel, name);
                    // Mapped to the panel, because a button's own position is relative to its
                    // parent and would miss a shift of the whole row.
                    const QRect place(button->mapTo(&panel, QPoint()), button->size());
                    found << QStringLiteral("%1 at %2: %3,%4 %5x%6")
                                 .arg(name)
                                 .arg(width)
                                 .arg(place.x())
                                 .arg(place.y())
                                 .arg(place.width())
                                 .arg(place.height());
                }
            }
        }
        MetadataRatingAndLabels::setHoldsSymbolWidths(true);
        return found;
    };
    const QStringList free = places(false);
    EXPECT_EQ(places(true), free);
}

TEST_F(MetadataPanelTest, LabelMenuOffersTheCatalogsTexts)
{
    BrowserItem custom = regionItem("a.jpg");
    // Spaces around a text do not reach the menu: this one is offered as "Client A", and its tag
    // is custom:Client A.
    custom.labelText = QStringLiteral(" Client A ");
    BrowserItem tagged = regionItem("b.jpg");
    tagged.labelText = QStringLiteral("Alpha 10");
    BrowserItem coloured = regionItem("c.jpg");
    coloured.labelText = QStringLiteral("  Purple ");
    BrowserItem blank = regionItem("d.jpg");
    blank.labelText = QStringLiteral("   ");
    BrowserItem nine = regionItem("e.jpg");
    nine.labelText = QStringLiteral("Alpha 9");
    PanelWindow w({custom, tagged, coloured, blank, nine});
    w.window.select(w.items[0].id);
    // The catalog's label texts are gathered in the background.
    w.window.browser().noteCatalogChanged();
    // The entries checked below come from this list, so the test stops here if it is still empty
    // when the wait ends.
    ASSERT_TRUE(waitUntil([&] { return !w.window.browser().sessionItems().cachedLabelNames().isEmpty(); }));
    settle();
    auto *menu = part<QComboBox>(w.root(), "metadata.label.menu");
    QStringList entries;
    for (int index = 0; index < menu->count(); ++index)
        entries << menu->itemText(index);
    // None, the seven colours, the catalog's own texts in natural order, then Custom. The item
    // with "Purple" adds no second entry to the colour, and the blank text adds none at all.
    EXPECT_EQ(entries, QStringList({"None", "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray", "Alpha 9",
                                    "Alpha 10", "Client A", "Custom"}));
    EXPECT_EQ(menu->currentData().toString(), QStringLiteral("custom:Client A"));
    w.window.select(w.items[2].id);
    settle();
    EXPECT_EQ(menu->currentData().toString(), QStringLiteral("color:purple"));
    w.window.select(w.items[3].id);
    settle();
    EXPECT_EQ(menu->currentData().toString(), QStringLiteral("none"));
}

TEST_F(MetadataPanelTest, LabelTextKeepsTheTypedFormWhileFocused)
{
    PanelWindow w({regionItem("a.jpg"), regionItem("b.jpg")});
    w.window.select(w.items[0].id);
    settle();
    auto *text = part<QLineEdit>(w.root(), "metadata.label.text");
    EXPECT_EQ(text->placeholderText(), QStringLiteral("Label text"));
    text->setFocus();
    // The space at the end is typed on purpose: the label handed on is the trimmed "red" with its
    // colour, while the field must keep the space or the user could not go on to a second word.
    QTest::keyClicks(text, QStringLiteral("red "));
    EXPECT_EQ(w.calls.last(), QStringLiteral("Set Label Red red"));
    // The recording edit stores nothing: a refresh while focused keeps the typed text, space and all.
    w.region->evaluateNow();
    EXPECT_EQ(text->text(), QStringLiteral("red "));
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(w.calls.last(), QStringLiteral("Set Label none none"));
    // One call for each change of the text: four typed characters and four backspaces, the last of
    // which clears the label.
    EXPECT_EQ(w.calls.size(), 8);
    QTest::keyClicks(text, QStringLiteral("x"));
    // Once focus is gone the field shows the stored label again. The operation stored nothing for
    // the typed "x", so the field becomes empty.
    part<QWidget>(w.root(), "metadata.label.menu")->setFocus();
    EXPECT_EQ(text->text(), QString());
}

TEST_F(MetadataPanelTest, KeywordFieldsHandOnTokenListsAndKeepTheTypedText)
{
    BrowserItem item = regionItem("a.jpg");
    item.keywords = {"harbour"};
    item.people = {"Ana", "Bo"};
    PanelWindow w({item, regionItem("b.jpg")});
    w.window.select(w.items[0].id);
    settle();
    auto *keywords = part<QPlainTextEdit>(w.root(), "metadata.keywords.keywords");
    ASSERT_TRUE(keywords);
    EXPECT_EQ(keywords->toPlainText(), QStringLiteral("harbour"));
    EXPECT_EQ(rowValue(w.root(), "metadata.keywords.people"), QStringLiteral("Ana, Bo"));
    EXPECT_EQ(rowValue(w.root(), "metadata.keywords.categories"), QStringLiteral("-"));
    // The row exists but is hidden, because this item has no loaded metadata.
    EXPECT_FALSE(part(w.root(), "metadata.keywords.embeddedKeywords")->isVisible());
    EXPECT_FALSE(part(w.root(), "metadata.keywords.people")->findChild<QToolButton *>()->isVisible());

    keywords->setFocus();
    keywords->moveCursor(QTextCursor::End);
    // The second "sun" repeats "Sun" in another case and the semicolon ends an empty piece, so the
    // list handed on is harbour and Sun. The editor itself keeps what was typed.
    QTest::keyClicks(keywords, QStringLiteral(", Sun ,sun;"));
    EXPECT_EQ(w.calls.last(), QStringLiteral("keywords harbour|Sun"));
    // Return puts a line break into the text, and a line break separates tokens just as a comma
    // does.
    QTest::keyClick(keywords, Qt::Key_Return);
    QTest::keyClicks(keywords, QStringLiteral("moon"));
    EXPECT_EQ(w.calls.last(), QStringLiteral("keywords harbour|Sun|moon"));
    // A refresh while typing leaves the text and the caret alone.
    const int caret = keywords->textCursor().position();
    w.region->evaluateNow();
    EXPECT_EQ(keywords->toPlainText(), QStringLiteral("harbour, Sun ,sun;\nmoon"));
    EXPECT_EQ(keywords->textCursor().position(), caret);

    auto *sets = part<QPlainTextEdit>(w.root(), "metadata.keywords.catalogSets");
    sets->setFocus();
    QTest::keyClicks(sets, QStringLiteral("Trips|2024"));
    EXPECT_EQ(w.calls.last(), QStringLiteral("sets Trips|2024"));
    auto *hierarchy = part<QPlainTextEdit>(w.root(), "metadata.keywords.hierarchy");
    EXPECT_EQ(hierarchy->placeholderText(), QStringLiteral("Hierarchy"));
    hierarchy->setFocus();
    // Separators without a token give an empty list, and the panel still hands it on, so nothing
    // follows the word in the record. Without that call a list could not be emptied by typing.
    QTest::keyClicks(hierarchy, QStringLiteral(" ;"));
    EXPECT_EQ(w.calls.last(), QStringLiteral("hierarchy "));

    // With focus gone the stored list shows again (the recording edit stored nothing).
    EXPECT_EQ(keywords->toPlainText(), QStringLiteral("harbour"));
}

TEST_F(MetadataPanelTest, EmbeddedKeywordsShowWithLoadedMetadata)
{
    BrowserItem item = regionItem("a.jpg");
    BrowserItemMetadata metadata;
    // These are the keywords of the metadata, apart from the item's own ones that the editable
    // field shows.
    metadata.keywords = {"from", "file"};
    item.metadata = metadata;
    PanelWindow w({item});
    w.window.select(w.items[0].id);
    settle();
    EXPECT_TRUE(part(w.root(), "metadata.keywords.embeddedKeywords")->isVisible());
    EXPECT_EQ(rowValue(w.root(), "metadata.keywords.embeddedKeywords"), QStringLiteral("from, file"));
}

TEST_F(MetadataPanelTest, NotesCommitOnceAfterThePauseAndKeepTheCaretOnTheEcho)
{
    PanelWindow w({regionItem("a.jpg"), regionItem("b.jpg")});
    w.window.select(w.items[0].id, {w.items[0].id});
    settle();
    QPlainTextEdit *notes = w.notes();
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->accessibleName(), QStringLiteral("Notes"));
    EXPECT_TRUE(part(w.root(), "metadata.notes.placeholder")->isVisible());
    MetadataNotesDraft &draft = w.panel->notesEditor()->draft();
    EXPECT_EQ(draft.idleTimer().interval(), 800);
    EXPECT_TRUE(draft.idleTimer().isSingleShot());

    notes->setFocus();
    QTest::keyClicks(notes, QStringLiteral("  hello  "));
    // Typing alone stores nothing; it starts the pause of 800 milliseconds, after which the draft
    // is committed once.
    EXPECT_FALSE(w.stored(0).notes);
    EXPECT_TRUE(draft.idleTimer().isActive());
    ASSERT_TRUE(waitUntil([&] { return w.stored(0).notes.has_value(); }));
    EXPECT_EQ(w.notesCommits, 1);
    // The outer spaces are kept: notes are stored as typed and not trimmed as tokens are.
    EXPECT_EQ(*w.stored(0).notes, QStringLiteral("  hello  "));
    EXPECT_EQ(w.undo.undoActionName(), QStringLiteral("Set Notes"));

    // The catalog's echo of the commit keeps the draft and the caret.
    notes->moveCursor(QTextCursor::Start);
    // One step to the right of the start, because setting the text anew would put the caret back
    // at 0 and show up in the check below.
    QTest::keyClick(notes, Qt::Key_Right);
    settle();
    w.region->evaluateNow();
    EXPECT_EQ(notes->textCursor().position(), 1);
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("  hello  "));
    EXPECT_FALSE(draft.isPending());

    // Back to the committed text within the pause: nothing to store.
    w.undo.removeAllActions();
    notes->moveCursor(QTextCursor::End);
    // The text ends with a space, so removing one character and typing a space gives the committed
    // text again. The commit compares the texts and has nothing to store, although keys were
    // pressed.
    QTest::keyClick(notes, Qt::Key_Backspace);
    QTest::keyClick(notes, Qt::Key_Space);
    draft.commitDraft();
    EXPECT_FALSE(w.undo.canUndo());

    // Focus leaving commits at once; the cancelled pause commits nothing afterwards.
    QTest::keyClicks(notes, QStringLiteral("!"));
    part<QWidget>(w.root(), "metadata.label.text")->setFocus();
    // Checked without settle(): the commit happens while focus is leaving, and it stops the timer
    // that would otherwise have fired later.
    EXPECT_EQ(*w.stored(0).notes, QStringLiteral("  hello  !"));
    EXPECT_FALSE(draft.idleTimer().isActive());
}

TEST_F(MetadataPanelTest, AnUndoWhileTypingReplacesTheDraft)
{
    PanelWindow w({regionItem("a.jpg")});
    w.window.select(w.items[0].id);
    settle();
    // The pause is held: only the undo can end the draft of " more".
    w.panel->notesEditor()->draft().idleTimer().setInterval(std::chrono::hours(1));
    QPlainTextEdit *notes = w.notes();
    notes->setFocus();
    QTest::keyClicks(notes, QStringLiteral("first"));
    // Ends the first draft by hand, as the timer is held. This leaves one undo step, from no notes
    // to "first".
    w.panel->notesEditor()->draft().commitDraft();
    settle();
    QTest::keyClicks(notes, QStringLiteral(" more"));
    w.undo.undo();
    settle();
    // The undo takes the stored text back to no notes, and the draft "first more" has to give way
    // to it. A draft left pending would be stored after the pause and would overrule the undo.
    EXPECT_EQ(notes->toPlainText(), QString());
    EXPECT_FALSE(w.stored(0).notes);
    EXPECT_FALSE(w.panel->notesEditor()->draft().isPending());
}

TEST_F(MetadataPanelTest, BlankStoredNotesBecomeNoNotesAfterThePause)
{
    BrowserItem blank = regionItem("a.jpg");
    blank.notes = QStringLiteral("  \n ");
    PanelWindow w({blank, regionItem("b.jpg")});
    // Another item first, so that the notes editor is there and its pause can be held.
    w.window.select(w.items[1].id);
    settle();
    MetadataNotesDraft &draft = w.panel->notesEditor()->draft();
    draft.idleTimer().setInterval(std::chrono::hours(1));
    w.window.select(w.items[0].id);
    settle();
    // Spaces are text: the placeholder stays away.
    EXPECT_FALSE(part(w.root(), "metadata.notes.placeholder")->isVisible());
    // Showing the item is enough to start the pause, without a key pressed, because its blank text
    // is to become no notes.
    EXPECT_TRUE(draft.idleTimer().isActive());
    EXPECT_EQ(w.notesCommits, 0) << "nothing is stored while the pause lasts";
    EXPECT_EQ(w.stored(0).notes, blank.notes);
    // The pause ends.
    draft.idleTimer().start(0);
    ASSERT_TRUE(waitUntil([&] { return !w.stored(0).notes.has_value(); }));
    EXPECT_EQ(w.notesCommits, 1);
}

// A note being typed belongs to the items selected while it was typed, whatever the click that
// ends it selects.
TEST_F(MetadataPanelTest, ANoteLandsOnTheItemsItWasTypedFor)
{
    PanelWindow w({regionItem("a.jpg"), regionItem("b.jpg"), regionItem("c.jpg")});
    // Selects, then types over the whole text, so that the expected note is exactly the given one
    // whatever was stored before. It leaves the draft pending: the selection made after it is what
    // has to end the draft.
    const auto typeFor = [&](std::optional<Uuid> shown, std::unordered_set<Uuid> selection, const QString &text) {
        w.window.select(shown, std::move(selection));
        settle();
        QPlainTextEdit *notes = w.notes();
        notes->setFocus();
        notes->selectAll();
        QTest::keyClicks(notes, text);
    };

    // Typed for a alone, then b clicked: the note is a's only.
    typeFor(w.items[0].id, {w.items[0].id}, QStringLiteral("one"));
    w.window.select(w.items[1].id, {w.items[1].id});
    settle();
    EXPECT_EQ(w.stored(0).notes, QStringLiteral("one"));
    EXPECT_FALSE(w.stored(1).notes);
    // The editor now shows the second item, which has no notes; the text typed for the first must
    // not be left in it.
    EXPECT_EQ(w.notes()->toPlainText(), QString());

    // Typed for a, then the selection extended to a and c: still a's only.
    typeFor(w.items[0].id, {w.items[0].id}, QStringLiteral("two"));
    // Two steps, as the selection may grow before the shown item changes. Neither may give the
    // pending draft the wider selection, so c stays without a note.
    w.window.select(w.items[0].id, {w.items[0].id, w.items[2].id});
    w.window.select(w.items[2].id, {w.items[0].id, w.items[2].id});
    settle();
    EXPECT_EQ(w.stored(0).notes, QStringLiteral("two"));
    EXPECT_FALSE(w.stored(2).notes);

    // Typed for a and b together, then c clicked: both get it, c does not.
    typeFor(w.items[0].id, {w.items[0].id, w.items[1].id}, QStringLiteral("three"));
    // The selection at commit time is c alone, while the draft still carries the set of a and b
    // that it began with.
    w.window.select(w.items[2].id, {w.items[2].id});
    settle();
    EXPECT_EQ(w.stored(0).notes, QStringLiteral("three"));
    EXPECT_EQ(w.stored(1).notes, QStringLiteral("three"));
    EXPECT_FALSE(w.stored(2).notes);

    // Nothing selected any more: the draft still reaches its item.
    typeFor(w.items[2].id, {w.items[2].id}, QStringLiteral("four"));
    // Clearing the selection leaves no item to show, so the draft has to be committed with the id
    // it kept for itself.
    w.window.select(std::nullopt);
    settle();
    EXPECT_EQ(w.stored(2).notes, QStringLiteral("four"));
    EXPECT_EQ(w.stored(0).notes, QStringLiteral("three"));
}

TEST_F(MetadataPanelTest, FoldingOrHidingTheNotesKeepsTheDraft)
{
    PanelWindow w({regionItem("a.jpg")});
    w.window.select(w.items[0].id);
    settle();
    w.notes()->setFocus();
    QTest::keyClicks(w.notes(), QStringLiteral("folded"));
    QTest::mouseClick(part<MetadataSectionHeader>(w.root(), "metadata.section.notes"), Qt::LeftButton);
    // Stored at once, without settle(): the editor goes away with the section, so a commit left to
    // the pause would have nothing to take the text from.
    EXPECT_EQ(w.stored(0).notes, QStringLiteral("folded"));
    EXPECT_FALSE(w.notes());

    QTest::mouseClick(part<MetadataSectionHeader>(w.root(), "metadata.section.notes"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(w.notes());
    EXPECT_EQ(w.notes()->toPlainText(), QStringLiteral("folded"));
    w.notes()->setFocus();
    // The editor is a new one filled from the stored notes, with its caret at the start. Without
    // this step " hidden" would be typed in front of "folded".
    w.notes()->moveCursor(QTextCursor::End);
    QTest::keyClicks(w.notes(), QStringLiteral(" hidden"));
    w.region->hide();
    // Hiding the region commits at once too, again without waiting for the pause.
    EXPECT_EQ(w.stored(0).notes, QStringLiteral("folded hidden"));
}

// An item whose provenance import holds two generator claims that disagree, from different places
// in the file, and one diagnostic. Together they give the conflict row its two lines. The 400 by
// 100 pixels make the picture 4:1, which the preview test needs for its height of 75.
BrowserItem provenanceRichItem()
{
    BrowserItem item = regionItem("heron.png");
    BrowserItemMetadata metadata;
    metadata.aiPrompt = QStringLiteral("a heron at dawn, long exposure");
    metadata.digitalSourceType = QStringLiteral("TRAINEDALGORITHMICMEDIA");
    AIProvenanceImport import;
    import.observations = {
        {AIProvenanceImport::Field::generator, "ComfyUI", "PNG/tEXt/prompt", AIProvenanceImport::Basis::embedded,
         AIProvenanceImport::Scope::currentImage},
        {AIProvenanceImport::Field::generator, "Other", "XMP/xmp:CreatorTool", AIProvenanceImport::Basis::embedded,
         AIProvenanceImport::Scope::currentImage},
    };
    import.diagnostics = {"Truncated prompt at PNG/tEXt/prompt"};
    metadata.provenanceImport = import;
    metadata.pixelWidth = 400;
    metadata.pixelHeight = 100;
    item.metadata = metadata;
    return item;
}

// Gives an empty list when the section is folded or not shown, since sectionBody() is then null
// and the cast passes null on, and also when the body is of another type than a plain list of
// rows.
std::vector<MetadataFieldRow *> sectionRows(MetadataPanel &panel, MetadataPanelSection section)
{
    auto *body = dynamic_cast<MetadataRowsSection *>(panel.sectionBody(section));
    return body ? body->shownRows() : std::vector<MetadataFieldRow *>{};
}

TEST_F(MetadataPanelTest, ProvenanceRowsAreReusedAndTheCorrectionReportsItsChoice)
{
    BrowserItem plain = regionItem("plain.jpg");
    plain.metadata = BrowserItemMetadata{};
    PanelWindow w({provenanceRichItem(), plain});
    w.window.select(w.items[0].id);
    settle();
    std::vector<MetadataFieldRow *> rows = sectionRows(*w.panel, MetadataPanelSection::sourceAndProvenance);
    ASSERT_GT(rows.size(), 20u);
    EXPECT_EQ(rows[0]->value(), QStringLiteral("Imported file"));
    // Found by its caption, the row's first label, which holds its text in capitals. The conflict
    // row stands somewhere among more than twenty, so no index is relied on.
    const auto conflict = std::find_if(rows.begin(), rows.end(), [](MetadataFieldRow *row) {
        return row->findChild<QLabel *>()->text() == QStringLiteral("CONFLICTING GENERATOR");
    });
    ASSERT_NE(conflict, rows.end());
    EXPECT_EQ((*conflict)->value(), QStringLiteral("PNG/tEXt/prompt: ComfyUI\nXMP/xmp:CreatorTool: Other"));

    auto *body = dynamic_cast<MetadataRowsSection *>(w.panel->sectionBody(MetadataPanelSection::sourceAndProvenance));
    ASSERT_TRUE(body->correctionControl() && body->correctionControl()->isVisible());
    // Clicks the buttons in the order in which they are children of the control, and the expected
    // calls follow that order. The last one clears the correction and is recorded as "none".
    for (QToolButton *button : body->correctionControl()->findChildren<QToolButton *>())
        QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(w.calls, (QStringList{"Set AI Origin generated", "Set AI Origin edited", "Set AI Origin nonAI",
                                    "Set AI Origin none"}));

    // The next item's rows are the same widgets with new texts; the group and its controls go.
    MetadataFieldRow *first = rows[0];
    w.window.select(w.items[1].id);
    settle();
    rows = sectionRows(*w.panel, MetadataPanelSection::sourceAndProvenance);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], first);
    EXPECT_FALSE(body->correctionControl()->isVisible());
    EXPECT_EQ(sectionRows(*w.panel, MetadataPanelSection::file).back()->value(), QStringLiteral("-"));
}

// The rows of a provenance-rich item shown through the rows' own value text and through the
// selectable labels it replaces: the same texts, cut alike.
QStringList shownRowTexts(bool drawsValueItself)
{
    BrowserItem item = provenanceRichItem();
    BrowserItemMetadata metadata = *item.metadata;
    metadata.aiPrompt = QStringLiteral("a heron at dawn over the marsh, long exposure, ").repeated(6);
    AIProvenanceImport import = *metadata.provenanceImport;
    // Odd claims name a generator and even ones a seed, and the values repeat after seven, so
    // several places share a value while others disagree. This gives long rows of several lines,
    // some of which have to be cut.
    for (int claim = 0; claim < 24; ++claim)
        import.observations.push_back(
            {claim % 2 ? AIProvenanceImport::Field::generator : AIProvenanceImport::Field::seed,
             "claimed value " + std::to_string(claim % 7) + " of a length that wraps at the panel's width",
             "PNG[" + std::to_string(claim) + "]/parameters", AIProvenanceImport::Basis::embedded,
             AIProvenanceImport::Scope::currentImage});
    metadata.provenanceImport = import;
    item.metadata = metadata;
    // A static switch, set before the panel builds its rows and turned on again once they are laid
    // out, so that later tests get rows that draw their value themselves.
    MetadataFieldRow::setDrawsValueItself(drawsValueItself);
    MetadataPanel panel;
    const MetadataPanelInputs inputs = singleItemInputs(item);
    // Tall enough for every row, so that no scroll bar takes from the width.
    panel.resize(300, 6000);
    // The plain show() is the widget's own; the call after it is the panel's overload, which fills
    // it with the item.
    panel.show();
    panel.show(inputs, {});
    settle();
    MetadataFieldRow::setDrawsValueItself(true);
    QStringList texts;
    for (const MetadataPanelSection section : allMetadataPanelSections)
        for (MetadataFieldRow *row : sectionRows(panel, section))
            texts << row->shownValue();
    return texts;
}

TEST_F(MetadataPanelTest, RowsShowTheSameTextsAsThroughSelectableLabels)
{
    const QStringList labels = shownRowTexts(false);
    // Guards the comparison below: two empty or uncut lists would be equal too, so there must be
    // more than 40 rows and at least two that end with an ellipsis.
    ASSERT_GT(labels.size(), 40);
    EXPECT_GE(std::count_if(labels.begin(), labels.end(), [](const QString &text) { return text.endsWith(QChar(0x2026)); }),
              2);
    EXPECT_EQ(shownRowTexts(true), labels);
}

TEST_F(MetadataPanelTest, PreviewFramesTheItemAndItsHeaderFoldsAndIsStored)
{
    PanelWindow w({provenanceRichItem()});
    w.window.select(w.items[0].id);
    settle();
    MetadataPreviewArea *area = w.panel->previewArea();
    ASSERT_TRUE(area->previewImage());
    EXPECT_EQ(area->previewImage()->height(), 75); // 300 points at 4:1
    EXPECT_EQ(area->header()->toolTip(), QStringLiteral("Collapse Preview"));
    const int unfoldedHeight = area->header()->sizeHint().height();

    QTest::mouseClick(area->header(), Qt::LeftButton);
    settle();
    // The second argument is the fallback for a missing key. It is the opposite of the expected
    // value here and after the second click, so a setting that was not stored fails the check.
    EXPECT_FALSE(w.window.defaults.boolValue(QString::fromLatin1(MainMetadataRegion::previewExpandedKey), true));
    EXPECT_FALSE(area->previewImage());
    EXPECT_EQ(area->header()->toolTip(), QStringLiteral("Expand Preview"));
    EXPECT_EQ(area->header()->sizeHint().height(), unfoldedHeight + 2);
    QTest::mouseClick(area->header(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(w.window.defaults.boolValue(QString::fromLatin1(MainMetadataRegion::previewExpandedKey), false));
    EXPECT_TRUE(area->previewImage());
}

TEST(MetadataPreviewImageTest, AMeasurementForAnItemNoLongerShownIsDropped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    QImage(200, 50, QImage::Format_RGB32).save(path);
    BrowserItem measured = regionItem("wide.png");
    measured.fileURL = QUrl::fromLocalFile(path);
    BrowserItem known = regionItem("known.jpg");
    BrowserItemMetadata metadata;
    metadata.pixelWidth = 4000;
    metadata.pixelHeight = 3000;
    known.metadata = metadata;

    MetadataPreviewImage view;
    view.show();
    // The signal's argument tells whether the measurement was used: true for the first item, false
    // for the one that is replaced while its measurement runs.
    QSignalSpy finished(&view, &MetadataPreviewImage::measurementFinished);
    view.setItem(measured, 300);
    EXPECT_EQ(view.height(), 200); // 1.5 while the measurement runs
    ASSERT_TRUE(finished.wait(testing::eventTimeoutMilliseconds));
    EXPECT_TRUE(finished.takeFirst().at(0).toBool());
    EXPECT_EQ(view.resolvedAspectRatio(), 4.0);
    // The file is 200 by 50, so the measured ratio is 4 and the height goes from 200 to 300 / 4 =
    // 75.
    EXPECT_EQ(view.height(), 75);

    BrowserItem again = measured;
    // A new id makes the same file another item for the view, so a second measurement starts
    // instead of the first result being kept.
    again.id = Uuid::random();
    view.setItem(again, 300);
    // Replaces the item before the event loop has run, so the measurement cannot have been
    // delivered yet. This item's size is known from its metadata, and its height is 300 * 3000 /
    // 4000 = 225 at once.
    view.setItem(known, 300);
    EXPECT_EQ(view.height(), 225);
    ASSERT_TRUE(finished.wait(testing::eventTimeoutMilliseconds));
    EXPECT_FALSE(finished.takeFirst().at(0).toBool());
    // The late result would have been 4.0 and a height of 75; the shown item's own ratio has to
    // stay.
    EXPECT_DOUBLE_EQ(*view.resolvedAspectRatio(), 4000.0 / 3000.0);
    EXPECT_EQ(view.height(), 225);
}

} // namespace
} // namespace pondlark
