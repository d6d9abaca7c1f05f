// The search field's events, typed with QTest: a draft until Return, Escape back to the committed
// text, the clear button, and every way the window's query, its assignment revision or its session
// can change underneath what the user is typing.
#include "window/ToolbarSearchField.h"

#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace pondlark {
namespace {

// The window side: the query binding, the inputs it hands on, and what the field told it.
struct SearchHost {
    // The host's own copy. A change here reaches the field only when it is handed over with
    // setInputs.
    ToolbarSearchInputs inputs;
    // Each query the field sent, in order. Clearing adds an empty string, so an empty query
    // differs from no write at all.
    QStringList writes;
    int submissions = 0;
    std::vector<bool> focusReports;
    // Declared before its child widgets so that it is destroyed after them. Otherwise the window
    // would delete elsewhere, which is a member and was not allocated with new.
    QWidget window;
    QLineEdit elsewhere;
    // The last member, so it is destroyed first. The focus report it may send while going away
    // then still finds focusReports alive.
    std::unique_ptr<ToolbarSearchField> field;

    explicit SearchHost(const QString &query = {})
    {
        // The inputs have to be complete before the field is constructed from them below.
        inputs.query = query;
        inputs.sessionID = Uuid::random();
        auto *layout = new QVBoxLayout(&window);
        field = std::make_unique<ToolbarSearchField>(inputs, actions(), &window);
        layout->addWidget(field.get());
        elsewhere.setParent(&window);
        layout->addWidget(&elsewhere);
        window.show();
        // Keyboard focus needs an active window. The result of the wait is discarded, so a window
        // that does not become active shows up only in the tests' focus checks.
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowActive(&window);
    }

    // The callbacks capture the host and look up the field only when they run, so this can be
    // called while the field is still being constructed.
    ToolbarSearchActions actions()
    {
        return {[this](const QString &query) {
                    writes << query;
                    inputs.query = query;
                    // Hands the new query straight back, as a binding would, while the field is
                    // still inside its own callback. The revision is not raised, so the field sees
                    // its own write as the committed query.
                    field->setInputs(inputs);
                },
                [this] { ++submissions; }, [this](bool focused) { focusReports.push_back(focused); }};
    }

    // The window assigns the query itself, as going back or a command that clears the search does.
    void assign(const QString &query, bool raiseRevision)
    {
        inputs.query = query;
        if (raiseRevision)
            ++inputs.queryAssignmentRevision;
        field->setInputs(inputs);
    }

    QLineEdit *edit() const { return field->lineEdit(); }
    QString shown() const { return edit()->text(); }
    // Asks for visibility relative to the field, so the answer does not depend on the window being
    // on screen.
    bool clearShown() const { return field->clearButton()->isVisibleTo(field.get()); }

    void focus()
    {
        // With this reason a line edit does not select its text, as it would on Tab, so typed
        // characters extend the existing text instead of replacing it.
        edit()->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
};

TEST(ToolbarSearchField, TypingChangesOnlyTheDraftAndReturnSubmitsIt)
{
    SearchHost host;
    EXPECT_FALSE(host.clearShown());
    host.focus();
    ASSERT_TRUE(host.edit()->hasFocus());
    EXPECT_EQ(host.focusReports, std::vector<bool>{true});

    QTest::keyClicks(host.edit(), QStringLiteral("heron"));
    // The typed text sits in the draft only; the committed query is still empty until Return.
    EXPECT_TRUE(host.writes.isEmpty());
    EXPECT_EQ(host.field->submission().draft, QStringLiteral("heron"));
    EXPECT_EQ(host.field->submission().committed, QString());
    EXPECT_TRUE(host.clearShown());

    QTest::keyClick(host.edit(), Qt::Key_Return);
    EXPECT_EQ(host.writes, QStringList{QStringLiteral("heron")});
    EXPECT_EQ(host.submissions, 1);
    EXPECT_EQ(host.field->submission().committed, QStringLiteral("heron"));
    EXPECT_EQ(host.shown(), QStringLiteral("heron"));
    EXPECT_FALSE(host.edit()->hasFocus());
    EXPECT_FALSE(host.field->isSearchFocused());
    // The submission's own report, then the focus state's change.
    EXPECT_EQ(host.focusReports, (std::vector<bool>{true, false, false}));
}

TEST(ToolbarSearchField, ReturnWithAnEmptyDraftClearsTheQueryAndStillSubmits)
{
    SearchHost host(QStringLiteral("gull"));
    host.focus();
    // Selecting everything lets a single Backspace empty the draft.
    host.edit()->selectAll();
    QTest::keyClick(host.edit(), Qt::Key_Backspace);
    EXPECT_EQ(host.field->submission().draft, QString());
    EXPECT_TRUE(host.writes.isEmpty());
    QTest::keyClick(host.edit(), Qt::Key_Return);
    // One write holding an empty query, not an empty list: Return submits even when there is
    // nothing to search for.
    EXPECT_EQ(host.writes, QStringList{QString()});
    EXPECT_EQ(host.submissions, 1);
}

TEST(ToolbarSearchField, TheQueryStaysTheUsersTextToTheLetter)
{
    SearchHost host;
    host.focus();
    // Quotes, a semicolon, wildcards and a backslash have to arrive as typed, so the field may not
    // trim or escape anything.
    const QString text = QStringLiteral("'; DROP TABLE items; -- \"x\" %_ \\");
    QTest::keyClicks(host.edit(), text);
    QTest::keyClick(host.edit(), Qt::Key_Return);
    EXPECT_EQ(host.writes, QStringList{text});
}

TEST(ToolbarSearchField, EscapeGoesBackToTheCommittedTextAndIsTakenBeforeShortcuts)
{
    SearchHost host(QStringLiteral("tern"));
    int shortcutFired = 0;
    // A shortcut on the whole window would fire on Escape unless the focused field claims the key
    // first.
    QShortcut escape(QKeySequence(Qt::Key_Escape), &host.window);
    QObject::connect(&escape, &QShortcut::activated, [&shortcutFired] { ++shortcutFired; });
    host.focus();

    // Escape is claimed even when the draft equals the committed text and there is nothing to
    // undo.
    QTest::keyClick(host.edit(), Qt::Key_Escape);
    EXPECT_EQ(host.shown(), QStringLiteral("tern"));

    QTest::keyClicks(host.edit(), QStringLiteral(" colony"));
    EXPECT_EQ(host.shown(), QStringLiteral("tern colony"));
    QTest::keyClick(host.edit(), Qt::Key_Escape);
    EXPECT_EQ(host.shown(), QStringLiteral("tern"));
    EXPECT_EQ(host.field->submission().draft, QStringLiteral("tern"));
    EXPECT_TRUE(host.edit()->hasFocus());
    EXPECT_TRUE(host.writes.isEmpty());
    EXPECT_EQ(host.submissions, 0);
    EXPECT_EQ(shortcutFired, 0);
}

TEST(ToolbarSearchField, AQueryChangedElsewhereReplacesTheDraft)
{
    SearchHost host(QStringLiteral("committed"));
    host.focus();
    QTest::keyClicks(host.edit(), QStringLiteral(" typing"));
    // Going back to a browser state whose query differs.
    host.assign(QStringLiteral("from history"), true);
    EXPECT_EQ(host.shown(), QStringLiteral("from history"));
    // Escape now returns to the new query; the earlier committed text is no longer kept.
    QTest::keyClick(host.edit(), Qt::Key_Escape);
    EXPECT_EQ(host.shown(), QStringLiteral("from history"));
    // A changed query without a raised revision replaces it too.
    QTest::keyClicks(host.edit(), QStringLiteral(" more"));
    host.assign(QStringLiteral("other"), false);
    EXPECT_EQ(host.shown(), QStringLiteral("other"));
    EXPECT_TRUE(host.writes.isEmpty());
}

TEST(ToolbarSearchField, TheSameQueryAssignedAgainReplacesTheDraftOnlyWithARaisedRevision)
{
    SearchHost host(QStringLiteral("C"));
    host.focus();
    QTest::keyClicks(host.edit(), QStringLiteral("A"));
    // Query and revision are both unchanged, so this is an ordinary update and must not disturb
    // the typing. The raised revision below marks a real assignment, and CA goes back to C.
    host.assign(QStringLiteral("C"), false);
    EXPECT_EQ(host.shown(), QStringLiteral("CA"));
    host.assign(QStringLiteral("C"), true);
    EXPECT_EQ(host.shown(), QStringLiteral("C"));
    EXPECT_EQ(host.field->submission().committed, QStringLiteral("C"));
}

TEST(ToolbarSearchField, ANewSessionWithTheSameQueryReplacesTheDraft)
{
    SearchHost host(QStringLiteral("owl"));
    host.focus();
    QTest::keyClicks(host.edit(), QStringLiteral("s"));
    // Only the session changes; query and revision stay the same. assign() cannot express that, so
    // the inputs are handed over directly.
    host.inputs.sessionID = Uuid::random();
    host.field->setInputs(host.inputs);
    EXPECT_EQ(host.shown(), QStringLiteral("owl"));
    EXPECT_EQ(host.field->submission().sessionID, host.inputs.sessionID);
}

TEST(ToolbarSearchField, TheClearButtonEmptiesDraftAndQueryAndLeavesFocusAlone)
{
    SearchHost host(QStringLiteral("egret"));
    EXPECT_TRUE(host.clearShown());
    host.focus();
    QTest::keyClicks(host.edit(), QStringLiteral("s"));
    QTest::mouseClick(host.field->clearButton(), Qt::LeftButton);
    // Clearing writes the empty query at once, without Return, and does not count as a submission.
    EXPECT_EQ(host.writes, QStringList{QString()});
    EXPECT_EQ(host.shown(), QString());
    EXPECT_EQ(host.field->submission().committed, QString());
    EXPECT_FALSE(host.clearShown());
    EXPECT_TRUE(host.edit()->hasFocus());
    EXPECT_EQ(host.submissions, 0);
    EXPECT_EQ(host.focusReports, std::vector<bool>{true});

    // With the query already empty, clearing a draft empties it.
    QTest::keyClicks(host.edit(), QStringLiteral("x"));
    EXPECT_TRUE(host.clearShown());
    // The written query equals the one already committed, and such an update leaves a draft in
    // place. The field therefore has to empty the draft itself.
    QTest::mouseClick(host.field->clearButton(), Qt::LeftButton);
    EXPECT_EQ(host.shown(), QString());
    EXPECT_FALSE(host.clearShown());
    // The second clear is written as well, although the query was already empty.
    EXPECT_EQ(host.writes, (QStringList{QString(), QString()}));
}

TEST(ToolbarSearchField, FocusInAndOutAreReportedAndARemovedFieldReportsFalse)
{
    SearchHost host;
    host.focus();
    host.elsewhere.setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    host.focus();
    EXPECT_EQ(host.focusReports, (std::vector<bool>{true, false, true}));
    // Destroys the field while it has focus, which must add a final false. The host's helpers use
    // the field and cannot be called after this.
    host.field.reset();
    EXPECT_EQ(host.focusReports, (std::vector<bool>{true, false, true, false}));
}

TEST(ToolbarSearchField, IsAFramelessFieldOfFixedSize)
{
    SearchHost host(QStringLiteral("q"));
    // The size holds although the field sits in a layout inside a shown window.
    EXPECT_EQ(host.field->size(), QSize(240, 28));
    EXPECT_FALSE(host.edit()->hasFrame());
    EXPECT_EQ(host.edit()->placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(host.field->clearButton()->toolTip(), QStringLiteral("Clear Search"));
    // Not taking focus is what lets a click on this button leave the cursor in the text.
    EXPECT_EQ(host.field->clearButton()->focusPolicy(), Qt::NoFocus);
}

} // namespace
} // namespace pondlark
