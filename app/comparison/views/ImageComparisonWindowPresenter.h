// The Compare Images window of one catalog window: at most one at a time, sized from the size the
// last one was closed at (one value for the whole process, not kept across launches), closed with
// its owner.
#pragma once

#include "platform/UndoManager.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <optional>

namespace pondlark {

namespace ImageComparisonWindowFrame {

inline constexpr double minimumWidth = 960;
inline constexpr double minimumHeight = 560;
inline constexpr double screenInset = 16;
inline constexpr double preferredScreenShare = 0.94;

// The frame on a screen's visible frame: the remembered size, else 94 % of the screen, at least
// 960 × 560 unless the screen inset by 16 points is smaller, centred.
QRectF frame(const QRectF &visibleFrame, const std::optional<QSizeF> &rememberedSize);
const std::optional<QSizeF> &rememberedSize();
void setRememberedSize(std::optional<QSizeF> size);

} // namespace ImageComparisonWindowFrame

class ImageComparisonWindow;

class ImageComparisonWindowPresenter : public QObject {
    Q_OBJECT

public:
    explicit ImageComparisonWindowPresenter(QObject *parent = nullptr);
    ~ImageComparisonWindowPresenter() override;

    // Replaces a window already shown. The root becomes the window's content; the undo manager is
    // the one the comparison's edits register with, held weakly.
    void show(QWidget *owner, UndoManager *undoManager, bool activate, QWidget *root);
    void close();
    ImageComparisonWindow *window() const;
    UndoManager *comparisonUndoManager() const { return undoManager_; }
    // The visible frame a window is placed on; tests fix it. None: the owner's screen.
    void setVisibleFrameForTesting(std::optional<QRectF> frame) { visibleFrameOverride_ = frame; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRectF visibleFrame(QWidget *owner) const;

    QPointer<ImageComparisonWindow> window_;
    QPointer<QWidget> owner_;
    QPointer<UndoManager> undoManager_;
    std::optional<QRectF> visibleFrameOverride_;
};

} // namespace pondlark
