// Edits as a user makes them in the window, each undone and redone from the Edit menu: ratings by
// key, labels, keywords and notes in the inspector (kept through a save and a reopen), smart sets
// and catalog sets, folders on disk, deleting to the Trash and putting back; and the sidecars
// written beside the originals and read back.
#include "support/EndToEndProgram.h"

#include "support/ScopedVariable.h"

#include "sidebar/SmartCatalogSetEditor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QPlainTextEdit>
#include <QToolButton>

namespace pondlark {
namespace {

class EditingEndToEnd : public testing::EndToEndProgram {
protected:
    void SetUp() override
    {
        EndToEndProgram::SetUp();
        writePhotos({QStringLiteral("harbour.jpg"), QStringLiteral("meadow.jpg"), QStringLiteral("street.jpg")});
        importMedia(shoot, {QStringLiteral("harbour.jpg"), QStringLiteral("meadow.jpg"), QStringLiteral("street.jpg")});
    }

};

// How many stars the inspector's rating shows filled.
int shownStars(const testing::EndToEndProgram &program)
{
    int filled = 0;
    for (int star = 1; star <= 5; ++star)
        if (auto *button = program.part<QToolButton>(QStringLiteral("metadata.rating.star%1").arg(star));
            button && button->accessibleDescription() == QStringLiteral("star.fill"))
            ++filled;
    return filled;
}

TEST_F(EditingEndToEnd, RatingsLabelsKeywordsAndNotesUndoAndRedoFromTheEditMenu)
{
    choose(QStringLiteral("Edit"), QStringLiteral("Select All Items"));
    EXPECT_TRUE(showsCounts(QStringLiteral("3 selected / 3 items")));
    press(Qt::Key_4);
    EXPECT_EQ(statusLine(), QStringLiteral("Set 3 items to 4 stars"));
    EXPECT_EQ(shownStars(*this), 4);
    choose(QStringLiteral("Edit"), QStringLiteral("Undo Set Rating"));
    EXPECT_EQ(statusLine(), QStringLiteral("Restored 3 items"));
    EXPECT_EQ(shownStars(*this), 0);
    choose(QStringLiteral("Edit"), QStringLiteral("Redo Set Rating"));
    EXPECT_EQ(shownStars(*this), 4);
    choose(QStringLiteral("Find"), QStringLiteral("Show Rated"));
    EXPECT_TRUE(showsCounts(QStringLiteral("3 selected / 3 shown / 3 items")));
    choose(QStringLiteral("Find"), QStringLiteral("Show All"));

    // One photograph: a label, a keyword and a note in the inspector.
    search(QStringLiteral("harbour"));
    ASSERT_TRUE(showsCounts(QStringLiteral("1 shown / 3 items")));
    clickItem(0);
    auto *label = part<QComboBox>(QStringLiteral("metadata.label.menu"));
    ASSERT_NE(label, nullptr);
    Q_EMIT label->activated(label->findData(QStringLiteral("color:blue")));
    settle();
    EXPECT_EQ(label->currentText(), QStringLiteral("Blue"));
    auto *keywords = part<QPlainTextEdit>(QStringLiteral("metadata.keywords.keywords"));
    ASSERT_NE(keywords, nullptr);
    keywords->setFocus();
    // Pasted: one edit of the field.
    keywords->insertPlainText(QStringLiteral("lighthouse"));
    settle();
    auto *notes = part<QPlainTextEdit>(QStringLiteral("metadata.notes"));
    ASSERT_NE(notes, nullptr);
    notes->setFocus();
    QTest::keyClicks(notes, QStringLiteral("Ferry at dawn"));
    // The note is stored once the typing pauses.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return isEnabled(QStringLiteral("Edit"), QStringLiteral("Undo Set Notes")); }));
    EXPECT_EQ(title(), QStringLiteral("Untitled Catalog*"));

    // Each is found by its words, and undone in turn.
    search(QStringLiteral("lighthouse"));
    EXPECT_TRUE(showsCounts(QStringLiteral("1 shown / 3 items")));
    search(QStringLiteral("ferry"));
    EXPECT_TRUE(showsCounts(QStringLiteral("1 shown / 3 items")));
    choose(QStringLiteral("Edit"), QStringLiteral("Undo Set Notes"));
    EXPECT_TRUE(showsCounts(QStringLiteral("0 shown / 3 items")));
    search(QStringLiteral("lighthouse"));
    EXPECT_TRUE(showsCounts(QStringLiteral("1 shown / 3 items")));
    clickItem(0);
    choose(QStringLiteral("Edit"), QStringLiteral("Undo Set Keywords"));
    EXPECT_TRUE(showsCounts(QStringLiteral("0 shown / 3 items")));
    choose(QStringLiteral("Edit"), QStringLiteral("Redo Set Keywords"));
    EXPECT_TRUE(showsCounts(QStringLiteral("1 shown / 3 items")));
    clickItem(0);
    EXPECT_EQ(keywords->toPlainText(), QStringLiteral("lighthouse"));
    EXPECT_EQ(notes->toPlainText(), QString());
    choose(QStringLiteral("Edit"), QStringLiteral("Redo Set Notes"));
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("Ferry at dawn"));
    EXPECT_EQ(label->currentText(), QStringLiteral("Blue"));

    // Saved and opened again in a fresh window, the catalog holds every edit.
    choose(QStringLiteral("File"), QStringLiteral("Save Catalog"));
    ASSERT_TRUE(testing::answerFilePanel(testing::pathText(folder / "Edits.plk")));
    ASSERT_TRUE(showsStatus([](const QString &text) { return text.startsWith(QStringLiteral("Saved 3 items")); },
                            "a saved catalog"));
    startAfresh();
    choose(QStringLiteral("File"), QStringLiteral("Edits.plk"));
    ASSERT_TRUE(showsCounts(QStringLiteral("3 items")));
    search(QStringLiteral("lighthouse"));
    ASSERT_TRUE(showsCounts(QStringLiteral("1 shown / 3 items")));
    clickItem(0);
    EXPECT_EQ(shownStars(*this), 4);
    EXPECT_EQ(part<QComboBox>(QStringLiteral("metadata.label.menu"))->currentText(), QStringLiteral("Blue"));
    EXPECT_EQ(part<QPlainTextEdit>(QStringLiteral("metadata.keywords.keywords"))->toPlainText(),
              QStringLiteral("lighthouse"));
    EXPECT_EQ(part<QPlainTextEdit>(QStringLiteral("metadata.notes"))->toPlainText(), QStringLiteral("Ferry at dawn"));
    choose(QStringLiteral("Find"), QStringLiteral("Show Labeled"));
    EXPECT_TRUE(showsCounts(QStringLiteral("1 shown / 3 items")));
}

// Delete Selected moves the original to the Trash; Undo puts it back where it was.
TEST_F(EditingEndToEnd, DeletingToTheTrashAndPuttingBack)
{
    testing::ScopedVariable dataHome{"XDG_DATA_HOME", QByteArray::fromStdString((folder / "data").string())};
    search(QStringLiteral("meadow"));
    clickItem(0);
    search(QString());
    choose(QStringLiteral("Action"), QStringLiteral("Delete Selected..."));
    pressAlertButton(QStringLiteral("Delete \"meadow.jpg\"?"), QStringLiteral("Move to Trash"));
        EXPECT_EQ(statusLine(), QStringLiteral("Moved 1 original to Trash and removed 1 item from catalog"));
    EXPECT_TRUE(showsCounts(QStringLiteral("2 items")));
    EXPECT_FALSE(std::filesystem::exists(shoot / "meadow.jpg"));
    EXPECT_TRUE(std::filesystem::exists(folder / "data" / "Trash" / "files" / "meadow.jpg"));

    choose(QStringLiteral("Edit"), QStringLiteral("Undo Delete Catalog Item"));
    EXPECT_EQ(statusLine(), QStringLiteral("Restored 1 catalog items and 1 originals from Trash"));
    EXPECT_TRUE(showsCounts(QStringLiteral("3 items")));
    EXPECT_TRUE(std::filesystem::exists(shoot / "meadow.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder / "data" / "Trash" / "files" / "meadow.jpg"));
}

// A keyword written to a sidecar beside the original comes back from it into the catalog.
TEST_F(EditingEndToEnd, SidecarsAreWrittenAndReadBack)
{
    search(QStringLiteral("harbour"));
    clickItem(0);
    auto *keywords = part<QPlainTextEdit>(QStringLiteral("metadata.keywords.keywords"));
    ASSERT_NE(keywords, nullptr);
    keywords->setFocus();
    keywords->insertPlainText(QStringLiteral("lighthouse"));
    settle();
    choose(QStringLiteral("Metadata"), QStringLiteral("Write Metadata To Sidecars"));
    EXPECT_TRUE(showsStatus([](const QString &text) { return text.startsWith(QStringLiteral("Wrote 1 sidecar")); },
                            "the sidecar written"));
    const auto sidecar = shoot / "harbour.xmp";
    ASSERT_TRUE(std::filesystem::exists(sidecar));
    std::ifstream stream(sidecar);
    const std::string written((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("lighthouse"), std::string::npos) << written;

    // The catalog forgets the keyword; the sidecar still holds it.
    choose(QStringLiteral("Edit"), QStringLiteral("Undo Set Keywords"));
    search(QStringLiteral("lighthouse"));
    EXPECT_TRUE(showsCounts(QStringLiteral("0 shown / 3 items")));
    search(QStringLiteral("harbour"));
    clickItem(0);
    choose(QStringLiteral("Metadata"), QStringLiteral("Read Metadata From Sidecars"));
    EXPECT_TRUE(showsStatus([](const QString &text) { return text == QStringLiteral("Read 1 sidecars, from 1 item"); },
                            "the sidecar read"));
        EXPECT_EQ(keywords->toPlainText(), QStringLiteral("lighthouse"));
    search(QStringLiteral("lighthouse"));
    EXPECT_TRUE(showsCounts(QStringLiteral("1 shown / 3 items")));
}

// A smart set made in its editor from the Find menu shows what its rule matches and follows a later
// rating; its results frozen into a catalog set, and both undone and redone.
TEST_F(EditingEndToEnd, ASmartSetAndItsResultsAsACatalogSetUndoAndRedo)
{
    search(QStringLiteral("harbour"));
    clickItem(0);
    press(Qt::Key_5);
    search(QString());
    choose(QStringLiteral("Find"), QStringLiteral("New Smart Set…"));
    SmartCatalogSetEditor *editor = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
        for (QWidget *shown : QApplication::allWidgets())
            if (auto *candidate = qobject_cast<SmartCatalogSetEditor *>(shown); candidate && candidate->isVisible())
                editor = candidate;
        return editor != nullptr;
    })) << "no smart set editor";
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Smart Set"));
    auto *name = editor->findChild<QLineEdit *>(QStringLiteral("smartSetName"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Best"));
    QComboBox *comparison = editor->ratingComparisonPicker();
    comparison->setCurrentIndex(comparison->findText(QStringLiteral("at least")));
    editor->ratingStepper()->setValue(4);
    for (QPushButton *button : editor->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Add Rule"))
            QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(editor->shownRuleLines(), QStringList{QStringLiteral("Rating atLeast: 4")});
    ASSERT_TRUE(editor->saveButton()->isEnabled());
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    settle();

    // Saved, the set is shown at once and listed in the sidebar.
    EXPECT_EQ(statusLine(), QStringLiteral("Best: 1 matching items"));
    EXPECT_TRUE(showsCounts(QStringLiteral("1 shown / 3 items")));
    auto *sets = part<QListView>(QStringLiteral("smartSetList"));
    ASSERT_NE(sets, nullptr);
    ASSERT_EQ(sets->model()->rowCount(), 1);
    EXPECT_EQ(sets->model()->index(0, 0).data().toString(), QStringLiteral("Best"));

    // Another photograph rated five joins the set.
    choose(QStringLiteral("Find"), QStringLiteral("Show All"));
    search(QStringLiteral("street"));
    clickItem(0);
    press(Qt::Key_5);
    search(QString());
    QTest::mouseClick(sets->viewport(), Qt::LeftButton, {}, sets->visualRect(sets->model()->index(0, 0)).center());
    settle();
    EXPECT_TRUE(showsCounts(QStringLiteral("2 shown / 3 items")));

    // Its results frozen into a catalog set of their own.
    // A blank name is refused and changes nothing.
    choose(QStringLiteral("Find"), QStringLiteral("Save Results as Catalog Set…"));
    pressAlertButton(QStringLiteral("Save Results as Catalog Set"), QStringLiteral("Save"), QStringLiteral(" | "));
    EXPECT_EQ(statusLine(), QStringLiteral("Enter a Catalog Set name."));
    EXPECT_NE(menuItem(QStringLiteral("Edit"), QStringLiteral("Undo Set Rating")), nullptr);
    choose(QStringLiteral("Find"), QStringLiteral("Save Results as Catalog Set…"));
    pressAlertButton(QStringLiteral("Save Results as Catalog Set"), QStringLiteral("Save"), QStringLiteral("Favourites"));
    EXPECT_TRUE(alerts->shown.back().content.informativeText.startsWith(
        QStringLiteral("Freeze these 2 displayed records in their current order.")));
    ASSERT_TRUE(testing::waitUntil([&] { return sidebarRow(QStringLiteral("Favourites")) >= 0; }));
    clickSidebarRow(QStringLiteral("Favourites"));
    EXPECT_TRUE(showsCounts(QStringLiteral("2 shown / 3 items")));
    choose(QStringLiteral("Edit"), QStringLiteral("Undo Save Results as Catalog Set"));
    EXPECT_TRUE(testing::waitUntil([&] { return sidebarRow(QStringLiteral("Favourites")) < 0; }))
        << "the set's row stays after Undo";

    choose(QStringLiteral("Edit"), QStringLiteral("Undo Set Rating"));
    choose(QStringLiteral("Edit"), QStringLiteral("Undo Edit Smart Set"));
    EXPECT_EQ(sets->model()->rowCount(), 0);
    choose(QStringLiteral("Edit"), QStringLiteral("Redo Edit Smart Set"));
    ASSERT_EQ(sets->model()->rowCount(), 1);
    QTest::mouseClick(sets->viewport(), Qt::LeftButton, {}, sets->visualRect(sets->model()->index(0, 0)).center());
    settle();
    EXPECT_TRUE(showsCounts(QStringLiteral("1 shown / 3 items")));
}

// A folder made beside the originals from the sidebar's folder menu, then renamed: each is a step
// on disk that Undo takes back and Redo makes again.
TEST_F(EditingEndToEnd, FoldersOnDiskFromTheSidebarUndoAndRedo)
{
    // The sidebar's folders are counted in the background.
    ASSERT_TRUE(testing::waitUntil([&] { return sidebarRow(QStringLiteral("Shoot")) >= 0; }));
    chooseInSidebarMenu(QStringLiteral("Shoot"), QStringLiteral("New Folder..."));
    ASSERT_FALSE(alerts->shown.empty());
    EXPECT_EQ(alerts->shown.back().content.messageText, QStringLiteral("New Folder"));
    alerts->answer(alertFirstButtonReturn, QStringLiteral("Selects"));
    settle();
    EXPECT_EQ(statusLine(), QStringLiteral("Created folder Selects"));
    EXPECT_TRUE(std::filesystem::is_directory(shoot / "Selects"));
    choose(QStringLiteral("Edit"), QStringLiteral("Undo New Folder"));
    EXPECT_EQ(statusLine(), QStringLiteral("Undid creation of folder Selects"));
    EXPECT_FALSE(std::filesystem::exists(shoot / "Selects"));
    choose(QStringLiteral("Edit"), QStringLiteral("Redo New Folder"));
    EXPECT_EQ(statusLine(), QStringLiteral("Recreated folder Selects"));
    EXPECT_TRUE(std::filesystem::is_directory(shoot / "Selects"));

    chooseInSidebarMenu(QStringLiteral("Shoot"), QStringLiteral("Rename Folder..."));
    ASSERT_EQ(alerts->shown.back().content.messageText, QStringLiteral("Rename Folder"));
    EXPECT_EQ(alerts->shown.back().alert->fieldText, QStringLiteral("Shoot"));
    alerts->answer(alertFirstButtonReturn, QStringLiteral("Shoot 2024"));
    settle();
    EXPECT_EQ(statusLine(), QStringLiteral("Renamed folder Shoot to Shoot 2024"));
    EXPECT_FALSE(std::filesystem::exists(shoot));
    EXPECT_TRUE(std::filesystem::exists(folder / "Shoot 2024" / "harbour.jpg"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Shoot 2024" / "Selects"));
    EXPECT_TRUE(testing::waitUntil([&] { return sidebarRow(QStringLiteral("Shoot 2024")) >= 0; }));
    // The items follow the folder: all still shown with their originals found.
    choose(QStringLiteral("Find"), QStringLiteral("Show All"));
    EXPECT_TRUE(showsCounts(QStringLiteral("3 items")));
    choose(QStringLiteral("Find"), QStringLiteral("Find Missing Items"));
    EXPECT_TRUE(showsCounts(QStringLiteral("0 shown / 3 items")));

    choose(QStringLiteral("Edit"), QStringLiteral("Undo Rename Folder"));
    EXPECT_EQ(statusLine(), QStringLiteral("Undid rename of folder Shoot 2024 to Shoot"));
    EXPECT_TRUE(std::filesystem::exists(shoot / "harbour.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Shoot 2024"));
}

} // namespace
} // namespace pondlark
