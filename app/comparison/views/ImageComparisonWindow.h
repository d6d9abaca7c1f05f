// The Compare Images window: a plain window whose Undo and Redo act on the catalog window's undo
// manager while that lives, so a rating made here is undone from either window, and on a manager
// of its own once the catalog window has gone.
#pragma once

#include "platform/UndoManager.h"

#include <QPointer>
#include <QWidget>

namespace pondlark {

class ImageComparisonWindow : public QWidget {
    Q_OBJECT

public:
    ImageComparisonWindow();

    QPointer<UndoManager> comparisonUndoManager;
    UndoManager &undoManager() { return comparisonUndoManager ? *comparisonUndoManager : ownUndoManager_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    UndoManager ownUndoManager_;
};

} // namespace pondlark
