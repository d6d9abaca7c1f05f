// The header of a metadata panel section: a chevron and the title, one click target the width of
// the panel that folds or unfolds the section for every window.
#pragma once

#include "metadata/MetadataPanelFoldState.h"

#include <QAbstractButton>

namespace pondlark {

class MetadataSectionHeader : public QAbstractButton {
    Q_OBJECT

public:
    // Space above the row, and below it while unfolded and while folded.
    struct Insets {
        int top = 14;
        int bottomExpanded = 4;
        int bottomFolded = 6;
    };

    MetadataSectionHeader(MetadataPanelSection section, QWidget *parent = nullptr);
    // A header of the same form for a block that is no section, such as the preview.
    MetadataSectionHeader(const QString &title, const QString &key, Insets insets, QWidget *parent = nullptr);

    MetadataPanelSection section() const { return section_; }
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyState();

    MetadataPanelSection section_ = MetadataPanelSection::notes;
    QString title_;
    Insets insets_;
    bool expanded_ = true;
    bool stateApplied_ = false;
};

} // namespace pondlark
