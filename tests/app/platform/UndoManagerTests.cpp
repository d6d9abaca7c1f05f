// The window's undo manager: a group undoes as one step, registrations while undoing become the
// redo step under the same name, a new action drops the redo steps, and steps of a target go.
#include "platform/UndoManager.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(UndoManager, GroupsUndoAsOneStepAndUndoingMakesTheRedo)
{
    UndoManager undo;
    QObject target;
    std::vector<std::string> log;
    // A value that undoes to its previous state and registers its own reverse.
    std::function<void(int)> set = [&](int value) {
        log.push_back("set " + std::to_string(value));
        undo.registerUndo(&target, [&, value] { set(value - 1); });
    };
    undo.beginUndoGrouping();
    set(1);
    set(2);
    undo.setActionName(QStringLiteral("Set Twice"));
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Set Twice"));

    log.clear();
    undo.undo();
    // Last registered first, both in one step.
    EXPECT_EQ(log, (std::vector<std::string>{"set 1", "set 0"}));
    EXPECT_FALSE(undo.canUndo());
    ASSERT_TRUE(undo.canRedo());
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Set Twice"));
    undo.redo();
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());

    undo.undo();
    set(5);
    EXPECT_FALSE(undo.canRedo()) << "a new action drops the redo steps";
    undo.removeAllActions(&target);
    EXPECT_FALSE(undo.canUndo());
}

} // namespace
} // namespace pondlark
