// The slim bar of quick actions over the selection along the top of the browser: rotate and flip,
// five rating stars, "Sync Selected…" and the rename of the original. It edits nothing itself:
// each control calls one operation, and is disabled while that operation is not there. Shown
// over the grid and the media view, never over the list and never while a saved presentation is
// open.
#pragma once

#ifndef Q_MOC_RUN
#include "items/BrowserItem.h"
#endif

#include <QIcon>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QToolButton;
class QPushButton;

namespace pondlark {

class CatalogBrowserModel;
class ToolbarIconButton;
struct BrowserDisplayedItemsSnapshot;

// What the bar shows, worked out afresh on every evaluation.
struct SelectionActionBarState {
    std::int64_t selectionCount = 0;
    std::optional<BrowserItem> activeItem;
    std::int64_t rating = 0;
    bool canRename = false;
    bool hasSelectedItemID = false;
    QString renameHelpText;

    bool canTransform() const { return selectionCount >= 1; }
    bool canSync() const { return selectionCount >= 2 && hasSelectedItemID; }
    bool canRenameOriginal() const { return selectionCount == 1 && canRename; }
    QString ratingValueText() const;
    QString ratingHelpText() const;

    // Whether the bar exists for the model's mode and presentation.
    static bool isShown(const CatalogBrowserModel &model);
    // mediaItem: in media mode, the item the media view shows (none outside media mode).
    static SelectionActionBarState make(CatalogBrowserModel &model, const std::optional<BrowserItem> &mediaItem,
                                        bool canRenameOriginals);
    // The last path component of the item's file, else its title.
    static QString displayName(const BrowserItem &item);
};

class SelectionActionBar : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(int degrees)> rotate;
        std::function<void(bool horizontal)> flip;
        std::function<void(int rating)> setRating;
        std::function<void()> syncSelected;
        std::function<void()> renameOriginal;
    };

    static constexpr int horizontalPadding = 8;
    static constexpr int verticalPadding = 6;
    static constexpr int spacing = 10;
    static constexpr int transformSpacing = 4;
    static constexpr int starSpacing = 1;
    static constexpr int dividerHeight = 16;

    explicit SelectionActionBar(Actions actions, QWidget *parent = nullptr);

    void apply(const SelectionActionBarState &state);
    const SelectionActionBarState &state() const { return state_; }

    // Left to right: rotate left, rotate right, flip horizontal, flip vertical.
    const std::array<ToolbarIconButton *, 4> &transformButtons() const { return transforms_; }
    const std::array<QToolButton *, 5> &starButtons() const { return stars_; }
    QWidget *ratingControl() const { return rating_; }
    QPushButton *syncButton() const { return sync_; }
    ToolbarIconButton *renameButton() const { return rename_; }
    // The symbol each star shows now, "star.fill" or "star".
    QString starSymbol(int star) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();
    void applyStarColors();

    Actions actions_;
    std::int64_t starsRating_ = -1;
    QIcon filledStar_;
    QIcon emptyStar_;
    SelectionActionBarState state_;
    std::array<ToolbarIconButton *, 4> transforms_{};
    std::array<QToolButton *, 5> stars_{};
    QWidget *rating_ = nullptr;
    QPushButton *sync_ = nullptr;
    ToolbarIconButton *rename_ = nullptr;
};

} // namespace pondlark
