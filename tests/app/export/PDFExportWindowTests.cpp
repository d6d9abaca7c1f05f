// The PDF and Print windows: one new window per request, independent of each other and removed
// from the open presenters when closed; the dialog's steppers, entry list, preview and buttons
// follow the model.
#include "export/PDFExportDialog.h"
#include "export/PDFExportPresenter.h"
#include "export/PDFOutputPreview.h"

#include "PDFReadBack.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::settleBackgroundWork;
using testing::waitUntil;

// Opens real export windows through the presenter and works them by their widgets, as a user
// would. Widgets are found by object name and buttons by their text, so both belong to what these
// tests fix. Opening a window starts its first check, and a test waits for the model to settle
// before it compares the widgets with the model. The open presenters are held in one map for the
// whole process, which is why each test has to leave it empty.
class PDFExportWindowTests : public ::testing::Test {
protected:
    testing::TemporaryDirectory folder;

    // Loops over a copy of the map, since closing a window removes its entry and would invalidate
    // an iterator into the map itself.
    void TearDown() override
    {
        // Each test closes what it opened; a window left open would leak into the next one.
        for (const auto &[id, presenter] : std::unordered_map(PDFExportPresenter::openPresenters()))
            presenter->window()->close();
        // Lets jobs of the closed windows finish here and not during the next test.
        settleBackgroundWork();
    }

    // A readable JPEG original, or with its file removed an unavailable one that keeps a cached preview.
    BrowserItem picture(const char *name, bool readable = true)
    {
        const QString file = QString::fromStdString((folder.path() / name).string());
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(QImageWriter(file, "jpeg").write(image));
        BrowserItem item;
        item.id = Uuid::random();
        item.title = QString::fromLatin1(name);
        item.fileURL = OptionalFileURL::fromLocalFile(file);
        // The file's own bytes become the preview before it is deleted, so the preview is a valid
        // JPEG.
        if (!readable) {
            QFile original(file);
            EXPECT_TRUE(original.open(QIODevice::ReadOnly));
            item.thumbnailData = original.readAll();
            // Closed before removal, because some platforms refuse to delete an open file.
            original.close();
            QFile::remove(file);
        }
        return item;
    }

    // Both sources hold the same items and differ in id and name, so a test can tell which one the
    // window chose. The order matters: the first is the one shown on opening.
    static std::vector<CollectionExportSource> sourcesOf(std::vector<BrowserItem> items)
    {
        CollectionExportSource current;
        current.id = QStringLiteral("current");
        current.name = QStringLiteral("Trip");
        current.items = std::move(items);
        CollectionExportSource selection = current;
        selection.id = QStringLiteral("selection");
        selection.name = QStringLiteral("the selection");
        return {current, selection};
    }

    static bool settled(const PDFExportPresenter &presenter)
    {
        return waitUntil([&] { return !presenter.model().running(); });
    }

    // The template type must fit the widget's class as well as its name. The reference belongs to
    // the window, so use it only while that window is open.
    template <class Widget> static Widget &child(const PDFExportPresenter &presenter, const char *name)
    {
        auto *widget = presenter.window()->findChild<Widget *>(QString::fromLatin1(name));
        EXPECT_TRUE(widget) << name;
        return *widget;
    }

    // Returns the first button with this text. Without a match the failure is recorded, and
    // another button is returned merely to satisfy the return type.
    static QPushButton &button(const PDFExportPresenter &presenter, const QString &title)
    {
        for (QPushButton *candidate : presenter.window()->findChildren<QPushButton *>())
            if (candidate->text() == title)
                return *candidate;
        ADD_FAILURE() << title.toStdString();
        return *presenter.window()->findChild<QPushButton *>();
    }

    // Reads the labels on screen and not the model, so it also covers the step from plan to
    // widgets.
    static QStringList entryLines(const PDFExportPresenter &presenter)
    {
        QStringList lines;
        for (const QLabel *label : child<QScrollArea>(presenter, "entries").widget()->findChildren<QLabel *>())
            lines.append(label->text());
        return lines;
    }
};

TEST_F(PDFExportWindowTests, EveryRequestOpensItsOwnWindow)
{
    // Without a source there is nothing to export: no window is made and nothing is registered.
    EXPECT_EQ(PDFExportPresenter::open({}), nullptr);
    EXPECT_TRUE(PDFExportPresenter::openPresenters().empty());

    const auto sources = sourcesOf({picture("a.jpg"), picture("b.jpg")});
    PDFExportPresenter *first = PDFExportPresenter::open(sources);
    // The same sources again, to show that a second request does not reuse the first window.
    PDFExportPresenter *second = PDFExportPresenter::open(sources);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->window(), second->window());
    EXPECT_EQ(PDFExportPresenter::openPresenters().size(), 2U);
    EXPECT_EQ(PDFExportPresenter::openPresenters().at(first->id()), first);
    EXPECT_EQ(first->window()->windowTitle(), QStringLiteral("PDF and Print"));
    ASSERT_TRUE(settled(*first) && settled(*second));

    // The window opens on the first source, whatever the list holds after it.
    const QComboBox &source = child<QComboBox>(*first, "source");
    ASSERT_EQ(source.count(), 2);
    EXPECT_EQ(source.itemText(1), QStringLiteral("the selection"));
    EXPECT_EQ(source.currentIndex(), 0);
    ASSERT_TRUE(first->model().data());
    EXPECT_EQ(first->window()->dialog().preview().data(), first->model().data());
    // Two pictures fit on one sheet of the starting grid, 3 columns by 4 rows.
    EXPECT_EQ(first->window()->dialog().preview().document().pageCount(), 1);

    // A 1 × 1 grid puts each of the two pictures on its own page, while the first window stays at
    // 3 columns.
    child<QSpinBox>(*second, "columns").setValue(1);
    child<QSpinBox>(*second, "rows").setValue(1);
    ASSERT_TRUE(settled(*second));
    EXPECT_EQ(second->window()->dialog().preview().document().pageCount(), 2);
    EXPECT_EQ(first->model().columns(), 3);

    // Cancel closes its own window only; the other keeps its settings and preview.
    const QByteArray shown = *second->model().data();
    button(*first, QStringLiteral("Cancel")).click();
    // The window is gone at once, but the presenter can still be asked here; it is deleted later
    // from the event loop, so first is not used after the next settling.
    EXPECT_FALSE(first->window());
    EXPECT_EQ(PDFExportPresenter::openPresenters().size(), 1U);
    EXPECT_EQ(PDFExportPresenter::openPresenters().count(second->id()), 1U);
    settleBackgroundWork();
    EXPECT_EQ(second->model().rows(), 1);
    EXPECT_EQ(second->window()->dialog().preview().data(), shown);

    second->window()->close();
    EXPECT_TRUE(PDFExportPresenter::openPresenters().empty());
}

TEST_F(PDFExportWindowTests, OneEntryPerPageKeepsTheGridForTheWayBack)
{
    PDFExportPresenter *presenter = PDFExportPresenter::open(sourcesOf({picture("a.jpg")}));
    ASSERT_TRUE(presenter);
    QSpinBox &columns = child<QSpinBox>(*presenter, "columns");
    QSpinBox &rows = child<QSpinBox>(*presenter, "rows");
    // Changed from the starting 3 before the layout switch, so a reset to the default on the way
    // back would show.
    columns.setValue(5);
    EXPECT_EQ(columns.text(), QStringLiteral("Columns: 5"));
    QComboBox &layout = child<QComboBox>(*presenter, "layout");
    // findText() gives -1 for an unknown text, which would clear the choice; the layout
    // expectation below catches that.
    layout.setCurrentIndex(layout.findText(QStringLiteral("One entry per page")));
    EXPECT_EQ(presenter->model().layout(), PDFExportRequest::Layout::presentation);
    // One entry per page leaves the grid without effect, whereas margins and captions still apply.
    EXPECT_FALSE(columns.isEnabled());
    EXPECT_FALSE(rows.isEnabled());
    EXPECT_TRUE(child<QLineEdit>(*presenter, "margins").isEnabled());
    EXPECT_TRUE(child<QComboBox>(*presenter, "captions").isEnabled());
    layout.setCurrentIndex(layout.findText(QStringLiteral("Contact sheet")));
    EXPECT_TRUE(columns.isEnabled());
    // 5 is the value set before the switch and 4 the untouched starting value.
    EXPECT_EQ(columns.value(), 5);
    EXPECT_EQ(rows.value(), 4);
    ASSERT_TRUE(settled(*presenter));
    // The kept number also reaches the request that was checked, not just the spin box.
    EXPECT_EQ(presenter->model().plan()->request.columns, 5);
}

TEST_F(PDFExportWindowTests, MarginsAreReadInTheUsersLocaleAndCheckedByTheModel)
{
    PDFExportPresenter *presenter = PDFExportPresenter::open(sourcesOf({picture("a.jpg")}));
    ASSERT_TRUE(presenter);
    QLineEdit &margins = child<QLineEdit>(*presenter, "margins");
    EXPECT_EQ(margins.text(), QStringLiteral("36"));
    struct Row {
        double typed;
        bool accepted;
    };
    // Refused and accepted values alternate, so each accepted one shows recovery from a refusal,
    // and -1 shows that the document of the 96 before it is dropped.
    for (const Row row : {Row{96.5, false}, Row{96, true}, Row{-1, false}, Row{12.5, true}}) {
        // Written with the field's own locale: where the decimal sign is a comma, 12.5 is typed as
        // 12,5.
        margins.setText(margins.locale().toString(row.typed));
        // setText() does not emit this signal, so the end of typing is announced by hand.
        Q_EMIT margins.editingFinished();
        ASSERT_TRUE(settled(*presenter));
        // The model takes over even a refused number such as -1; it is the check that turns it
        // down, not the field.
        EXPECT_EQ(presenter->model().margins(), row.typed);
        EXPECT_EQ(presenter->model().data().has_value(), row.accepted) << row.typed;
        if (!row.accepted) {
            EXPECT_EQ(child<QLabel>(*presenter, "message").text(),
                      QStringLiteral("Use 1–8 rows and columns and margins from 0–96 points."));
        }
    }
    // Text that is no number leaves the margins as they were.
    margins.setText(QStringLiteral("wide"));
    Q_EMIT margins.editingFinished();
    // The field returns to the last number, 12.5, and no new check is started for the unreadable
    // text.
    EXPECT_EQ(margins.text(), margins.locale().toString(12.5));
    EXPECT_FALSE(presenter->model().running());
}

TEST_F(PDFExportWindowTests, EntryListPreviewAndButtonsFollowThePlan)
{
    PDFExportPresenter *presenter = PDFExportPresenter::open(sourcesOf({picture("a.jpg"), picture("lost.jpg", false)}));
    ASSERT_TRUE(presenter);
    ASSERT_TRUE(settled(*presenter));
    const QScrollArea &entries = child<QScrollArea>(*presenter, "entries");
    // These references are used after several checks, so the dialog has to keep its buttons and
    // not rebuild them.
    QPushButton &print = button(*presenter, QStringLiteral("Print…"));
    QPushButton &save = button(*presenter, QStringLiteral("Save PDF…"));
    EXPECT_FALSE(entries.isHidden());
    EXPECT_EQ(entryLines(*presenter), QStringList{QStringLiteral("lost.jpg: ") + PDFExportWriter::unavailableIssue});
    // a.jpg could be drawn, yet one blocked entry holds back the whole document.
    EXPECT_EQ(presenter->window()->dialog().preview().document().pageCount(), 0);
    EXPECT_FALSE(print.isEnabled());
    EXPECT_FALSE(save.isEnabled());

    // Ticking the box starts a check of its own; the entry stays in the list, now as a cached
    // preview and no longer as a problem.
    child<QCheckBox>(*presenter, "cachedPreviews").setChecked(true);
    ASSERT_TRUE(settled(*presenter));
    EXPECT_EQ(entryLines(*presenter), QStringList{QStringLiteral("lost.jpg: Cached preview")});
    EXPECT_EQ(presenter->window()->dialog().preview().document().pageCount(), 1);
    EXPECT_TRUE(print.isEnabled());
    int printDialogs = 0;
    // The count is never below zero after the increment, so this always answers false, like a
    // cancelled dialog, while still recording the call.
    presenter->model().setPrintDialogRunner([&](QPrinter &) { return ++printDialogs < 0; });
    print.click();
    EXPECT_EQ(printDialogs, 1);

    // While a save runs the way out is shut and the progress shows; the settings stay usable.
    const QString target = QString::fromStdString((folder.path() / "Trip.pdf").string());
    presenter->model().setSaveChooser([&](const QString &name) {
        EXPECT_EQ(name, QStringLiteral("Trip.pdf"));
        return PDFExportModel::SaveChoice{target, false};
    });
    // The click returns with the save still running, so the expectations up to the next wait see
    // the dialog in the middle of it.
    save.click();
    EXPECT_FALSE(save.isEnabled());
    EXPECT_FALSE(print.isEnabled());
    EXPECT_FALSE(child<QProgressBar>(*presenter, "progress").isHidden());
    EXPECT_TRUE(button(*presenter, QStringLiteral("Recheck")).isEnabled());
    EXPECT_TRUE(child<QSpinBox>(*presenter, "rows").isEnabled());
    ASSERT_TRUE(settled(*presenter));
    EXPECT_EQ(child<QLabel>(*presenter, "message").text(), QStringLiteral("Created Trip.pdf."));
    EXPECT_TRUE(child<QProgressBar>(*presenter, "progress").isHidden());
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), *presenter->model().data());

    button(*presenter, QStringLiteral("Recheck")).click();
    // A recheck disables printing immediately, before its outcome is known.
    EXPECT_TRUE(presenter->model().checking());
    EXPECT_FALSE(print.isEnabled());
    ASSERT_TRUE(settled(*presenter));

    // Neither blocked entries nor cached previews: no list.
    PDFExportPresenter *plain = PDFExportPresenter::open(sourcesOf({picture("b.jpg")}));
    // The && keeps a null presenter from being dereferenced.
    ASSERT_TRUE(plain && settled(*plain));
    EXPECT_TRUE(child<QScrollArea>(*plain, "entries").isHidden());
}

TEST_F(PDFExportWindowTests, ClosingDuringACheckDropsItsOutcome)
{
    std::vector<BrowserItem> items;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        items.push_back(picture(name));
    PDFExportPresenter *presenter = PDFExportPresenter::open(sourcesOf(items));
    ASSERT_TRUE(presenter);
    EXPECT_TRUE(presenter->model().running());
    // Turns null when the presenter is deleted, which the raw pointer could not show.
    QPointer<PDFExportPresenter> weak(presenter);
    presenter->window()->close();
    // The presenter leaves the map at once, but its deletion needs the event loop, hence the
    // settling before the last expectation.
    EXPECT_TRUE(PDFExportPresenter::openPresenters().empty());
    settleBackgroundWork();
    EXPECT_FALSE(weak);
}

// Needs no window or files: the lines are computed from a plan alone.
TEST(PDFExportEntryLines, BlockedAndCachedRecordsInRecordOrder)
{
    // Sets just the three fields these cases vary: the title, the preview flag and the issue.
    const auto record = [](const char *title, bool usesPreview, std::optional<QString> issue) {
        PDFExportRecord made;
        made.item.title = QString::fromLatin1(title);
        made.usesPreview = usesPreview;
        made.issue = std::move(issue);
        return made;
    };
    PDFExportPreflight plan;
    // Cached and blocked records are mixed, so listing one kind before the other would fail.
    // Records drawn from their originals give no line.
    plan.records = {record("Drawn", false, std::nullopt), record("Cached", true, std::nullopt),
                    record("Blocked", false, QStringLiteral("Unreadable.")), record("Drawn twice", false, std::nullopt),
                    record("Cached again", true, std::nullopt)};
    EXPECT_EQ(pdfExportEntryLines(plan), (QStringList{QStringLiteral("Cached: Cached preview"),
                                                     QStringLiteral("Blocked: Unreadable."),
                                                     QStringLiteral("Cached again: Cached preview")}));
    // No plan yet gives an empty list, the same as a plan in which every original can be drawn.
    EXPECT_TRUE(pdfExportEntryLines(std::nullopt).isEmpty());
    plan.records = {record("Drawn", false, std::nullopt)};
    EXPECT_TRUE(pdfExportEntryLines(plan).isEmpty());
}

} // namespace
} // namespace pondlark
