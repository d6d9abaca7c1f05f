// The list editor of a linear presentation: its entries as the rows of a one-column table in
// presentation order, with the grid editor's selection, reordering, dragging, preview and menus.
// Rows are drawn at one thumbnail size and a fixed height; a drop lands above a row.
#pragma once

#include "presentations/views/PresentationReorderEditor.h"

namespace pondlark {

class PresentationListCellDelegate;
class PresentationReorderTableView;

class PresentationListReorderView : public PresentationReorderEditor {
    Q_OBJECT
public:
    // The size the rows' thumbnails are asked for and preheated at.
    static constexpr double thumbnailSize = 44;

    // loader: the shared thumbnail loader when none is given; preheatLoader likewise decodes the
    // thumbnails ahead of scrolling.
    explicit PresentationListReorderView(QWidget *parent = nullptr,
                                         std::shared_ptr<MediaGridThumbnailLoading> loader = nullptr,
                                         ThumbnailImageLoader *preheatLoader = nullptr);

    PresentationReorderTableView *tableView() const { return view_; }
    const PresentationListCellDelegate &cellDelegate() const { return *delegate_; }

protected:
    double rowThumbnailSize(const PresentationEditorInputs &inputs) const override;
    void applyLook() override;
    bool paintsSelectionFromState() const override { return true; }
    QRect paintedRect(int row) const override;
    void layOutNow() override;
    void scrollRowToCenter(int row) override;
    PresentationPreheatWindow preheatWindowFor(int first, int last, int visibleCount,
                                               int count) const override;

private:
    PresentationListCellDelegate *delegate_;
    PresentationReorderTableView *view_;
};

} // namespace pondlark
