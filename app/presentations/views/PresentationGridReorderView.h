// The grid editor of a linear presentation: its entries as a grid of thumbnail cells in
// presentation order, laid out in squares of the thumbnail size.
#pragma once

#include "presentations/views/PresentationReorderEditor.h"

namespace pondlark {

class PresentationGridCellDelegate;
class PresentationReorderCollectionView;

class PresentationGridReorderView : public PresentationReorderEditor {
    Q_OBJECT
public:
    // loader: the shared thumbnail loader when none is given; preheatLoader likewise decodes the
    // thumbnails ahead of scrolling.
    explicit PresentationGridReorderView(QWidget *parent = nullptr,
                                         std::shared_ptr<MediaGridThumbnailLoading> loader = nullptr,
                                         ThumbnailImageLoader *preheatLoader = nullptr);

    PresentationReorderCollectionView *collectionView() const { return view_; }

protected:
    double rowThumbnailSize(const PresentationEditorInputs &inputs) const override;
    void applyLook() override;
    QRect paintedRect(int row) const override;
    void layOutNow() override;
    void scrollRowToCenter(int row) override;
    PresentationPreheatWindow preheatWindowFor(int first, int last, int visibleCount,
                                               int count) const override;

private:
    PresentationGridCellDelegate *delegate_;
    PresentationReorderCollectionView *view_;
};

// The editor the window's content region shows for a kind: the grid, list or matrix editor, none
// for the others.
PresentationEditorView *makePresentationEditorView(ContentChildKind kind, QWidget *parent);

} // namespace pondlark
