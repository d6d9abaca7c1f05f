// The Notes section of the metadata panel: the notes field of the shown item over its draft,
// the "Click to add notes" line while it is empty and unfocused, and, with several items
// selected, the caption that the notes go to all of them.
#pragma once

#include "metadata/MetadataNotesDraft.h"
#include "metadata/views/MetadataPanelParts.h"

#include <QPlainTextEdit>

class QLabel;

namespace pondlark {

// The field itself; it tells its section when it loses the focus.
class MetadataNotesField : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit MetadataNotesField(QWidget *parent = nullptr);

Q_SIGNALS:
    void focusChanged(bool focused);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

class MetadataNotesEditor : public MetadataSectionBody {
    Q_OBJECT

public:
    explicit MetadataNotesEditor(const MetadataPanelCallbacks &callbacks, QWidget *parent = nullptr);

    void refresh(const MetadataPanelInputs &inputs, const BrowserItem &item) override;
    MetadataNotesDraft &draft() { return draft_; }

protected:
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyStyle();
    void updatePlaceholder();

    MetadataNotesDraft draft_;
    MetadataNotesField *field_;
    QLabel *placeholder_;
    QLabel *caption_;
    bool replacing_ = false;
};

} // namespace pondlark
