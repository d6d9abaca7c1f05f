// The Sync Selected sheet: which image is the source, how many images change, the fields to copy,
// and a visible refusal once the selection or the catalog moved under the review. It writes
// nothing itself; every change goes through the apply it is given.
#pragma once

#include "metadata/SelectedMetadataSyncDefaults.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace pondlark {

class SelectedMetadataSyncDialog : public QDialog {
public:
    // True when the fields were written, false when the review was refused.
    using Apply = std::function<bool(const SelectedMetadataSync::Fields &)>;

    SelectedMetadataSyncDialog(SelectedMetadataSync::Review review, Apply apply, QWidget *parent = nullptr);

    static QString keywordModeExplanation(SelectedMetadataSync::KeywordMode mode);

    const SelectedMetadataSync::Fields &fields() { return state_.fields(); }
    bool isStale() { return state_.stale(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void sync();
    void refresh();

    SelectedMetadataSync::Review review_;
    Apply apply_;
    SelectedMetadataSyncDialogState state_{SelectedMetadataSyncDefaults::defaultFields};
    QPushButton *addMode_ = nullptr;
    QPushButton *replaceMode_ = nullptr;
    QLabel *modeExplanation_ = nullptr;
    QLabel *staleNotice_ = nullptr;
    QPushButton *syncButton_ = nullptr;
};

// Opens the dialog for the review over the catalog window as a window-modal sheet; dismissed is
// called exactly once, however it closes. The dialog deletes itself once closed, so a review it
// showed is never applied later.
void presentSelectedMetadataSyncDialog(QWidget *parent, const SelectedMetadataSync::Review &review,
                                       SelectedMetadataSyncDialog::Apply apply, std::function<void()> dismissed);

} // namespace pondlark
