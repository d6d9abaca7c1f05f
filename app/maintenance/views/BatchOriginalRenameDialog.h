// The batch rename window over its model: the template and its fields, the status line, one row
// per reference of the preview, and Cancel and Apply Rename. Its close button does nothing while
// files are being renamed.
#pragma once

#include "maintenance/BatchOriginalRenameDialogModel.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace pondlark {

class BatchOriginalRenameDialog : public QWidget {
    Q_OBJECT

public:
    explicit BatchOriginalRenameDialog(BatchOriginalRenameDialogModel &model, QWidget *parent = nullptr);

    QLineEdit *templateField() const { return template_; }
    QLineEdit *searchField() const { return search_; }
    QLineEdit *replacementField() const { return replacement_; }
    QLineEdit *startField() const { return start_; }
    QLineEdit *paddingField() const { return padding_; }
    QLineEdit *dateFormatField() const { return dateFormat_; }
    QCheckBox *sidecarsSwitch() const { return sidecars_; }
    QLabel *messageLabel() const { return message_; }
    QListWidget *previewList() const { return preview_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *applyButton() const { return apply_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    BatchOriginalRenameDialogModel &model_;
    QLineEdit *template_;
    QLineEdit *search_;
    QLineEdit *replacement_;
    QLineEdit *start_;
    QLineEdit *padding_;
    QLineEdit *dateFormat_;
    QCheckBox *sidecars_;
    QLabel *message_;
    QProgressBar *progress_;
    QListWidget *preview_;
    QPushButton *cancel_;
    QPushButton *apply_;
    bool previewedOnce_ = false;
    bool closing_ = false;
};

} // namespace pondlark
