// The content of the collection export window: a scrolling column of titled panels (images,
// source, destination, file names, and the check with every planned file) over a footer that
// starts, follows, stops and finishes the export. It shows and edits the dialog model and keeps
// no state of its own; every edit by the user starts a new check.
#pragma once

#include "export/CollectionExportDialogModel.h"
#include "export/ExportDialogParts.h"

#include <QAbstractListModel>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;

namespace pondlark {

// "12 catalog items · 30 presentation entries".
QString collectionExportCountsText(const CollectionExportSource &source);
// Where the export will appear: the destination with the name as its last part, ".zip" added
// for an archive.
QString collectionExportPathText(const CollectionExportRequest &request);
// "12 files · 4.2 MB" over the ready files.
QString collectionExportSummaryText(const CollectionExportPreflight &plan);
// The red line about unavailable originals and left-out entries; none when nothing is left out.
std::optional<QString> collectionExportWarningText(const CollectionExportPreflight &plan);
// "2 presentation entries have no catalog item."; none when every entry has its item.
std::optional<QString> collectionExportUnresolvedText(const CollectionExportPreflight &plan);
// A blocked file's second line: its path, or "No path", " — " and the issue.
QString collectionExportIssueText(const CollectionExportFile &file);

// The planned files as rows: "original → exported", with the issue line for a blocked file. A
// list view draws only the rows in sight, so a plan of many thousand files costs no widgets.
class CollectionExportFileList : public QAbstractListModel {
    Q_OBJECT
public:
    // The issue line of a blocked file; absent for a ready one.
    static constexpr int issueRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;
    void setFiles(std::vector<CollectionExportFile> files);
    // The rows' lines, one under the other, for the clipboard.
    QString copiedText(const QModelIndexList &rows) const;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<CollectionExportFile> files_;
};

class CollectionExportDialog : public QWidget {
    Q_OBJECT
public:
    using OpenPDF = std::function<void(std::vector<CollectionExportSource>)>;

    // openPDF opens PDF and Print with the sources; without it the button is disabled.
    CollectionExportDialog(CollectionExportDialogModel &model, OpenPDF openPDF, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void buildImages(QVBoxLayout *column, QWidget *content);
    void buildSource(QVBoxLayout *column, QWidget *content);
    void buildDestination(QVBoxLayout *column, QWidget *content);
    void buildFilenames(QVBoxLayout *column, QWidget *content);
    void buildChecks(QVBoxLayout *column, QWidget *content);
    void buildFooter(QVBoxLayout *outer);
    void refresh();
    void refreshPlan();
    // An edit by the user: applied, then checked again.
    template <class Edit> auto rechecking(Edit edit);
    void changeConversion(const std::function<void(ExportImageConversion &)> &edit);
    void chooseFolder();

    CollectionExportDialogModel &model_;
    OpenPDF openPDF_;
    bool shownOnce_ = false;
    QScrollArea *scroll_ = nullptr;
    QCheckBox *converts_ = nullptr;
    std::unique_ptr<ExportConversionControls> conversion_;
    // Shown with converted copies: format, longest edge, sRGB and the note.
    QList<QWidget *> conversionRows_;
    QLabel *onlySource_ = nullptr;
    QWidget *sourcePickerRow_ = nullptr;
    QComboBox *sourcePicker_ = nullptr;
    QLabel *counts_ = nullptr;
    QLineEdit *name_ = nullptr;
    QLabel *destination_ = nullptr;
    QButtonGroup *container_ = nullptr;
    QLabel *pathLine_ = nullptr;
    QCheckBox *rename_ = nullptr;
    QList<QWidget *> renameRows_;
    QLineEdit *template_ = nullptr;
    QSpinBox *start_ = nullptr;
    QSpinBox *padding_ = nullptr;
    QLabel *message_ = nullptr;
    QPushButton *recheck_ = nullptr;
    QLabel *summary_ = nullptr;
    QLabel *warning_ = nullptr;
    QCheckBox *skip_ = nullptr;
    QLabel *unresolved_ = nullptr;
    CollectionExportFileList *files_ = nullptr;
    QListView *fileView_ = nullptr;
    QProgressBar *spinner_ = nullptr;
    QLabel *footerMessage_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *export_ = nullptr;
    QPushButton *reveal_ = nullptr;
};

} // namespace pondlark
