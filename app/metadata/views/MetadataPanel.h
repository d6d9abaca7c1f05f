// The metadata panel of a catalog window: the title, then in a scroll area the catalog summary
// when no item is shown, else the preview place, the Selection row and the sections in their
// fixed order. It is one widget tree changed in place on every refresh, so focus, caret and the
// notes draft survive the edits they cause; a folded section has its header alone.
#pragma once

#include "metadata/MetadataPanelFoldState.h"
#include "window/MainMetadataRegion.h"

#include <QMetaObject>
#include <QWidget>

#include <array>

class QLabel;
class QScrollArea;

namespace pondlark {

class MetadataFieldRow;
class MetadataNotesEditor;
class MetadataPreviewArea;
class MetadataSectionBody;
class MetadataSectionHeader;

class MetadataPanel : public QWidget, public MetadataPanelHost {
    Q_OBJECT

public:
    explicit MetadataPanel(QWidget *parent = nullptr);
    ~MetadataPanel() override;

    QWidget *widget() override { return this; }
    using QWidget::show;
    void show(const MetadataPanelInputs &inputs, const MetadataPanelCallbacks &callbacks) override;

    // The body of a section while it is shown and unfolded, else none.
    MetadataSectionBody *sectionBody(MetadataPanelSection section) const;
    MetadataNotesEditor *notesEditor() const;
    MetadataPreviewArea *previewArea() const { return preview_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Section {
        MetadataSectionHeader *header = nullptr;
        MetadataSectionBody *body = nullptr;
    };

    void refresh();
    void refreshSections(const BrowserItem &item);
    MetadataSectionBody *makeBody(MetadataPanelSection section);
    void removeBody(Section &section);
    void followFoldState(MetadataPanelFoldState *foldState);
    void applyColors();

    MetadataPanelInputs inputs_;
    MetadataPanelCallbacks callbacks_;
    QWidget *divider_;
    QScrollArea *scroll_;
    QWidget *summary_;
    MetadataFieldRow *summarySelection_;
    MetadataFieldRow *summaryCount_;
    QWidget *itemContent_;
    MetadataPreviewArea *preview_;
    MetadataFieldRow *selection_;
    std::array<Section, allMetadataPanelSections.size()> sections_{};
    MetadataPanelFoldState *foldState_ = nullptr;
    QMetaObject::Connection foldConnection_;
};

} // namespace pondlark
