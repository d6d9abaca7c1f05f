// The Auto-Rotate review window: the scan's summary, one row per proposal with the picture before
// and after and a check box, and Apply or Cancel. It answers its opener exactly once; closing the
// window counts as Cancel. It changes neither the catalog nor the disk itself.
#pragma once

// Qt's headers come first: moc cannot read the standard library's concepts that the catalog's
// headers pull in before them.
#include <QDialog>
#include <QWidget>

#include <map>
#include <memory>

#ifndef Q_MOC_RUN
#include "maintenance/AutoRotateReview.h"
#include "maintenance/views/ReviewWindowPresenter.h"
#endif

class QCheckBox;
class QLayout;
class QScrollArea;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pondlark {

class AutoRotateReviewSheet : public QWidget {
    Q_OBJECT

public:
    explicit AutoRotateReviewSheet(std::shared_ptr<AutoRotateReviewSheetModel> model, QWidget *parent = nullptr);

    AutoRotateReviewSheetModel &model() const { return *model_; }
    QPushButton *applyButton() const { return applyButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }
    // The row of a proposal: its check box and its two pictures (empty until loaded).
    QCheckBox *checkBoxOf(const Uuid &itemID) const;
    QLabel *currentPictureOf(const Uuid &itemID) const;
    QLabel *proposedPictureOf(const Uuid &itemID) const;

    // The proposed picture of a row: the current one turned clockwise by the delta.
    static std::optional<QImage> proposedPicture(const QImage &current, int rotationDelta);

Q_SIGNALS:
    // A row's pictures have arrived, present or not.
    void pictureLoaded(const Uuid &itemID);

private:
    struct Row {
        AutoRotateProposal proposal;
        QWidget *line = nullptr;
        bool loading = false;
        QCheckBox *checkBox = nullptr;
        QLabel *current = nullptr;
        QLabel *proposed = nullptr;
    };
    // The widths of the list's columns, shared by its headings and its rows.
    struct Columns {
        int checkBox = 0;
        int arrow = 0;
        int rotation = 0;
        int confidence = 0;
        int detector = 0;
    };
    QLayout *proposalList(const std::vector<AutoRotateProposal> &proposals);
    QLayout *emptyState();
    void addRow(QVBoxLayout *list, const AutoRotateProposal &proposal);
    void loadPictures(const AutoRotateProposal &proposal);
    // Starts the pictures of the rows the list shows that have none coming yet.
    void loadShownRows();
    void refresh();
    void showEvent(QShowEvent *event) override;

    std::shared_ptr<AutoRotateReviewSheetModel> model_;
    std::map<Uuid, Row> rows_;
    Columns columns_;
    QScrollArea *list_ = nullptr;
    QLabel *summary_ = nullptr;
    QPushButton *applyButton_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
};

// The window of one review. Every run opens a new one; the process keeps each presenter while its
// window is open.
// Windows still open at quit close as Cancel does, before the application goes.
class AutoRotateReviewPresenter
    : public ReviewWindowPresenter<AutoRotateReviewPresenter, AutoRotateReviewSheetModel, QDialog, true> {
public:
    using ReviewWindowPresenter::ReviewWindowPresenter;

    void show();
    AutoRotateReviewSheet *sheet() const { return sheet_; }

private:
    void windowDidClose();

    AutoRotateReviewSheet *sheet_ = nullptr;
};

} // namespace pondlark
