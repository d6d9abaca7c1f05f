// The content of the Export Media window and the result sheet over it. Both show and edit the
// dialog model and keep no state of their own; a check starts only after an edit by the user.
#pragma once

#include "export/ExportDialogParts.h"
#include "export/MediaExportDialogModel.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace pondlark {

// Which rows of "Export as" show for a mode and format.
struct MediaExportConversionRows {
    bool originalsNote = false;
    bool format = false;
    bool longestEdge = false;
    bool sRGB = false;
    bool quality = false;
    bool background = false;
    bool notes = false; // the rotation note, the metadata toggle and note, the unchanged-copies note
    QString metadataNote;
    friend bool operator==(const MediaExportConversionRows &, const MediaExportConversionRows &) = default;
};
MediaExportConversionRows mediaExportConversionRows(MediaExportMode mode, ExportImageConversion::Format format);

// "1 original is unavailable (offline or missing) and cannot be exported."
QString mediaExportUnavailableText(int count);
// What Show in File Manager selects: the written and unchanged copies (none after a stop), at most 200,
// else the destination folder itself.
QList<QUrl> mediaExportRevealURLs(const MediaExportResult &result);

class MediaExportResultSheet : public QDialog {
    Q_OBJECT
public:
    MediaExportResultSheet(const MediaExportResult &result, std::function<void()> done, QWidget *parent);
    QString titleText() const;

protected:
    // Escape does not dismiss the sheet; Done and the window's own close request do.
    void reject() override {}
    void closeEvent(QCloseEvent *event) override;

private:
    // Runs done once, however the sheet was ended.
    void finish();

    MediaExportResult result_;
    std::function<void()> done_;
};

class MediaExportDialog : public QWidget {
    Q_OBJECT
public:
    explicit MediaExportDialog(MediaExportDialogModel &model, QWidget *parent = nullptr);
    MediaExportResultSheet *resultSheet() const { return sheet_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void refresh();
    void changeConversion(const std::function<void(ExportImageConversion &)> &edit);
    void chooseFolder();

    MediaExportDialogModel &model_;
    bool shownOnce_ = false;
    QScrollArea *scroll_ = nullptr;
    QLabel *summary_ = nullptr;
    QLabel *source_ = nullptr;
    QButtonGroup *mode_ = nullptr;
    QLabel *originalsNote_ = nullptr;
    std::unique_ptr<ExportConversionControls> conversion_;
    QLabel *rotationNote_ = nullptr;
    QCheckBox *metadata_ = nullptr;
    QLabel *metadataNote_ = nullptr;
    QLabel *unchangedNote_ = nullptr;
    QButtonGroup *naming_ = nullptr;
    QLabel *namingNote_ = nullptr;
    QLabel *destination_ = nullptr;
    QLabel *checkStatus_ = nullptr;
    QLabel *unavailable_ = nullptr;
    QCheckBox *skip_ = nullptr;
    QProgressBar *spinner_ = nullptr;
    QLabel *footerStatus_ = nullptr;
    QPushButton *stop_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *export_ = nullptr;
    QPointer<MediaExportResultSheet> sheet_;
};

} // namespace pondlark
