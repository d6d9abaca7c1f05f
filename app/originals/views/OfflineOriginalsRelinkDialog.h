// What fills the Reset Paths window: the mode's heading and explanation, the root and its scan,
// the progress, the model's message, the bulk actions once a plan exists, the review list and
// the footer with Close and the apply button. Every control turns into one model operation or
// one confirmation; the view keeps no state of its own and follows the model's changes.
#pragma once

// Qt's headers come first: moc cannot read the standard library's concepts that the catalog's
// headers pull in before them.
#include <QWidget>

#include "originals/OfflineOriginalsRelinkModel.h"

class QFrame;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;

namespace pondlark {

class OfflineRelinkRowList;
class OfflineRelinkRowView;

class OfflineOriginalsRelinkDialog : public QWidget {
    Q_OBJECT
public:
    explicit OfflineOriginalsRelinkDialog(OfflineOriginalsRelinkModel &model, QWidget *parent = nullptr);

    // The progress line of a phase; empty while idle.
    static QString progressText(const OfflineRelinkPhase &phase);
    static QString recordedVolumesText(const std::vector<OfflineOriginalsRelinkModel::VolumeCount> &counts);

    QPushButton *chooseButton() const { return choose_; }
    QPushButton *scanButton() const { return scan_; }
    QPushButton *suggestionsButton() const { return suggestions_; }
    QPushButton *recordedLayoutButton() const { return recordedLayout_; }
    QPushButton *uniqueButton() const { return unique_; }
    QPushButton *thumbnailButton() const { return thumbnails_; }
    QPushButton *closeButton() const { return close_; }
    QPushButton *applyButton() const { return apply_; }
    QLabel *messageLabel() const { return message_; }
    QLabel *progressLabel() const { return progressLabel_; }
    QProgressBar *progressBar() const { return progressBar_; }
    QListView *list() const { return list_; }
    OfflineRelinkRowView &rowView() const { return *rowView_; }
    QWidget *suggestionBar() const { return suggestionBar_; }
    QWidget *bulkBar() const { return bulkBar_; }
    QLabel *footerTotal() const { return total_; }

    void closeDialog();

private:
    void refresh();

    OfflineOriginalsRelinkModel &model_;
    QLabel *volumes_;
    QPushButton *choose_;
    QLabel *root_;
    QPushButton *scan_;
    QProgressBar *progressBar_;
    QLabel *progressLabel_;
    QLabel *message_;
    QFrame *planDivider_;
    QWidget *suggestionBar_;
    QPushButton *suggestions_;
    QWidget *bulkBar_;
    QPushButton *recordedLayout_;
    QPushButton *unique_;
    QPushButton *thumbnails_;
    QLabel *reviewCounts_;
    QListView *list_;
    OfflineRelinkRowList *rows_;
    OfflineRelinkRowView *rowView_;
    QLabel *total_;
    QPushButton *close_;
    QPushButton *apply_;
};

} // namespace pondlark
