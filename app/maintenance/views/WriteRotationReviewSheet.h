// The Write Rotation to Originals window: the plan (files to write with their check boxes, and
// the skipped items with their reasons), a confirmation that names the backup folders, the
// progress of the write with Stop, and the report. It refuses to close while files are written;
// closing before the confirmation counts as Cancel.
#pragma once

// Qt's headers come first: moc cannot read the standard library's concepts that the catalog's
// headers pull in before them.
#include <QDialog>
#include <QWidget>

#include <map>
#include <memory>

#ifndef Q_MOC_RUN
#include "maintenance/WriteRotationReview.h"
#include "maintenance/views/ReviewWindowPresenter.h"
#endif

class QCheckBox;
class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextEdit;

namespace pondlark {

class WriteRotationReviewSheet : public QWidget {
    Q_OBJECT
public:
    explicit WriteRotationReviewSheet(std::shared_ptr<WriteRotationReviewSheetModel> model, QWidget *parent = nullptr);
    WriteRotationReviewSheetModel &model() const { return *model_; }
    QCheckBox *checkBoxOf(const Uuid &itemID) const;
    QPushButton *writeButton() const { return writeButton_; }
    QPushButton *stopButton() const { return stopButton_; }
    QPushButton *closeButton() const { return closeButton_; }
    QLabel *progressLabel() const { return progressLabel_; }
    QTextEdit *report() const { return report_; }
    // The confirmation over the window while the model confirms; none otherwise.
    QMessageBox *confirmation() const { return confirmation_; }

private:
    void refresh();
    void showConfirmation();

    std::shared_ptr<WriteRotationReviewSheetModel> model_;
    std::map<Uuid, QCheckBox *> checkBoxes_;
    QStackedWidget *body_ = nullptr;
    QWidget *footerSelection_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
    QPushButton *writeButton_ = nullptr;
    QPushButton *stopButton_ = nullptr;
    QPushButton *closeButton_ = nullptr;
    QLabel *progressLabel_ = nullptr;
    QLabel *progressNote_ = nullptr;
    QProgressBar *progressBar_ = nullptr;
    QTextEdit *report_ = nullptr;
    QMessageBox *confirmation_ = nullptr;
};

// The window of one review; the process keeps each presenter while its window is open.
class WriteRotationReviewPresenter
    : public ReviewWindowPresenter<WriteRotationReviewPresenter, WriteRotationReviewSheetModel, QDialog> {
public:
    using ReviewWindowPresenter::ReviewWindowPresenter;

    void show();
    WriteRotationReviewSheet *sheet() const { return sheet_; }

private:
    void windowDidClose();

    WriteRotationReviewSheet *sheet_ = nullptr;
};

} // namespace pondlark
