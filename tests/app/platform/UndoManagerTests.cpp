// The window's undo manager over fake handlers: what forms one step (an explicit group, else one
// turn of the event loop, registrations while undoing or redoing), the order a step runs in, what
// is left to redo, removals (also while a step runs), no re-entry and the unbounded chain.
#include "platform/UndoManager.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pondlark {
namespace {

// A value whose every change registers the change back, as every edit of the catalog does.
struct Value {
    // Declared first and so destroyed last: the targets below go while the manager still exists.
    UndoManager undo;
    QObject target;
    QObject otherTarget;
    int value = 0;
    // The value each handler put back, in the order the handlers ran, so a case can check the
    // order and not only where the value ended.
    std::vector<int> ran;

    // The handler calls this method again, so running it registers its own inverse. From 0, set(1)
    // registers "back to 0"; the undo runs that, which puts 0 back and registers "back to 1" for
    // the redo. The target is passed along, so an inverse belongs to the same target as the change
    // it reverses.
    void set(int next, const QObject *by = nullptr)
    {
        // Read before the assignment, since the handler keeps a copy: taken afterwards, it would
        // restore the new value.
        const int previous = value;
        value = next;
        undo.registerUndo(by ? by : &target, [this, previous, by] {
            ran.push_back(previous);
            set(previous, by);
        });
    }
    // One command: its own group, whatever the event loop does.
    void command(int next, const QString &name)
    {
        // Open until the method returns, so the change and its name land in the same step.
        const UndoGroupScope group(&undo);
        set(next);
        undo.setActionName(name);
    }
    // Running the event loop ends the current turn, and with it the step that ungrouped
    // registrations were gathering in.
    static void turn() { QCoreApplication::processEvents(); }
};

struct Case {
    const char *name;
    std::function<void(Value &)> run;
};

TEST(UndoManager, Contract)
{
    const std::vector<Case> cases{
        {"registrations of one turn form one step; the next turn starts another",
         [](Value &v) {
             v.set(1);
             v.set(2);
             v.undo.setActionName(QStringLiteral("Twice"));
             Value::turn();
             v.set(3);
             Value::turn();
             v.undo.undo();
             // The second turn's step holds only the change from 2 to 3, so one undo gives 2; the
             // next runs both handlers of the first turn, back to 1 and then to 0.
             EXPECT_EQ(v.value, 2);
             v.undo.undo();
             EXPECT_EQ(v.value, 0);
             EXPECT_EQ(v.ran, (std::vector<int>{2, 1, 0})) << "last registered first";
             EXPECT_FALSE(v.undo.canUndo());
             EXPECT_EQ(v.undo.redoActionName(), QStringLiteral("Twice"));
         }},
        {"an explicit group is one step even without a turn of the event loop",
         [](Value &v) {
             v.command(1, QStringLiteral("First"));
             v.command(2, QStringLiteral("Second"));
             EXPECT_EQ(v.undo.undoActionName(), QStringLiteral("Second"));
             v.undo.undo();
             EXPECT_EQ(v.value, 1);
             EXPECT_EQ(v.undo.undoActionName(), QStringLiteral("First"));
         }},
        {"two handlers of one step run last registered first and make one redo step",
         [](Value &v) {
             {
                 const UndoGroupScope group(&v.undo);
                 v.set(1);
                 // Another target does not split the step: the group alone decides what belongs
                 // together.
                 v.set(2, &v.otherTarget);
                 v.undo.setActionName(QStringLiteral("Pair"));
             }
             v.undo.undo();
             EXPECT_EQ(v.ran, (std::vector<int>{1, 0}));
             EXPECT_EQ(v.value, 0);
             EXPECT_EQ(v.undo.redoActionName(), QStringLiteral("Pair"));
             v.undo.redo();
             // The undo went from 2 to 1 to 0 and so registered "back to 2", then "back to 1".
             // Last first, the redo passes 1 and ends at 2; in the order of registration it would
             // end at 1.
             EXPECT_EQ(v.value, 2) << "the redo runs both inverses, again last first";
             EXPECT_FALSE(v.undo.canRedo());
         }},
        {"redo after undo after redo, without limit, under the same name",
         [](Value &v) {
             v.command(7, QStringLiteral("Set Seven"));
             for (int round = 0; round < 50; ++round) {
                 v.undo.undo();
                 ASSERT_EQ(v.value, 0);
                 ASSERT_EQ(v.undo.redoActionName(), QStringLiteral("Set Seven"));
                 v.undo.redo();
                 ASSERT_EQ(v.value, 7);
                 ASSERT_EQ(v.undo.undoActionName(), QStringLiteral("Set Seven"));
             }
             EXPECT_FALSE(v.undo.canRedo());
         }},
        {"an undo whose handler registers nothing offers no redo",
         [](Value &v) {
             {
                 const UndoGroupScope group(&v.undo);
                 // Changes nothing through set(), so no inverse is registered while the undo runs
                 // and there is nothing to make a redo step from.
                 v.undo.registerUndo(&v.target, [&v] { v.ran.push_back(-1); });
                 v.undo.setActionName(QStringLiteral("Gone"));
             }
             v.undo.undo();
             EXPECT_EQ(v.ran, std::vector<int>{-1});
             EXPECT_FALSE(v.undo.canUndo());
             EXPECT_FALSE(v.undo.canRedo());
         }},
        {"a new edit clears redo; a redo's own registration does not",
         [](Value &v) {
             v.command(1, QStringLiteral("One"));
             v.command(2, QStringLiteral("Two"));
             v.undo.undo();
             v.undo.undo();
             // Both steps are on the redo side by now. Redoing "One" registers its inverse while
             // it runs; if that counted as a new edit, "Two" would be lost here.
             v.undo.redo();
             EXPECT_TRUE(v.undo.canRedo()) << "the second redo step stays";
             v.command(5, QStringLiteral("Five"));
             EXPECT_FALSE(v.undo.canRedo());
         }},
        {"removing a target's actions drops the steps it empties and keeps the rest",
         [](Value &v) {
             v.command(1, QStringLiteral("Kept"));
             {
                 const UndoGroupScope group(&v.undo);
                 v.set(2, &v.otherTarget);
                 v.undo.setActionName(QStringLiteral("Other"));
             }
             {
                 const UndoGroupScope group(&v.undo);
                 v.set(3);
                 v.set(4, &v.otherTarget);
                 v.undo.setActionName(QStringLiteral("Mixed"));
             }
             // "Other" holds only this target's handler and disappears; "Mixed" loses one of its
             // two and keeps its name.
             v.undo.removeAllActions(&v.otherTarget);
             EXPECT_EQ(v.undo.undoActionName(), QStringLiteral("Mixed"));
             v.undo.undo();
             // The whole step would have restored 3 and then 2. With the first of these gone, the
             // value goes from 4 straight to 2.
             EXPECT_EQ(v.ran, std::vector<int>{2}) << "only the kept handler of the mixed step runs";
             EXPECT_EQ(v.undo.undoActionName(), QStringLiteral("Kept"));
             v.undo.undo();
             EXPECT_FALSE(v.undo.canUndo());
         }},
        {"no re-entry: an undo asked for by a running handler does nothing",
         [](Value &v) {
             v.command(1, QStringLiteral("One"));
             v.command(2, QStringLiteral("Two"));
             {
                 const UndoGroupScope group(&v.undo);
                 // If the inner call ran, it would undo "Two" and leave 1. The value staying at 2,
                 // with "Two" still next to undo, shows that it was ignored and not put off until
                 // the handler returned.
                 v.undo.registerUndo(&v.target, [&v] { v.undo.undo(); });
             }
             v.undo.undo();
             EXPECT_EQ(v.value, 2);
             EXPECT_EQ(v.undo.undoActionName(), QStringLiteral("Two"));
         }},
        {"an undo inside an open group does nothing; one outside closes the turn's step first",
         [](Value &v) {
             v.set(1);
             {
                 const UndoGroupScope group(&v.undo);
                 v.undo.undo();
                 EXPECT_EQ(v.value, 1);
             }
             v.set(2);
             v.set(3);
             v.undo.undo();
             // The undo closes the step of set(2) and set(3) and runs it: 3 to 2 to 1. Had the
             // empty group not cut the turn in two, set(1) would be in that step as well and the
             // value would be 0.
             EXPECT_EQ(v.value, 1) << "a group starts a step of its own, apart from the turn's earlier one";
             EXPECT_TRUE(v.undo.canUndo());
             EXPECT_TRUE(v.undo.canRedo());
         }},
        {"clearing while a step runs waits for the run and takes its registrations too",
         [](Value &v) {
             v.command(1, QStringLiteral("One"));
             {
                 const UndoGroupScope group(&v.undo);
                 v.undo.registerUndo(&v.target, [&v] {
                     v.undo.removeAllActions();
                     // Registered after the clearing was asked for, and during an undo, so it
                     // would normally become the redo step. The value stays 9, but nothing is left
                     // to undo or redo.
                     v.set(9);
                 });
             }
             v.undo.undo();
             EXPECT_EQ(v.value, 9);
             EXPECT_FALSE(v.undo.canUndo());
             EXPECT_FALSE(v.undo.canRedo());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each case, so no steps carry over from the one before.
        Value value;
        c.run(value);
        // Lets the loop handle what the case left pending while the manager is still alive, and
        // before the next case starts.
        Value::turn();
    }
}

} // namespace
} // namespace pondlark
