// The content of the PDF and Print window: the page settings, the status line, the entries that
// block the document or are drawn from cached previews, the preview and the buttons. It shows and
// edits the model and keeps no state of its own; every settings change rechecks through the model.
#pragma once

#include "export/PDFExportModel.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;

namespace pondlark {

class PDFOutputPreview;

// The entry list's lines, in record order: each blocked record with its issue text, each record
// drawn from a cached preview with "Cached preview". Empty hides the list.
QStringList pdfExportEntryLines(const std::optional<PDFExportPreflight> &plan);

class PDFExportDialog : public QWidget {
    Q_OBJECT
public:
    explicit PDFExportDialog(PDFExportModel &model, QWidget *parent = nullptr);

    PDFOutputPreview &preview() const { return *preview_; }

private:
    void build();
    void refreshSettings();
    void refreshPlan();
    void refreshRunning();
    void commitMargins();

    PDFExportModel &model_;
    QComboBox *source_ = nullptr;
    QComboBox *layout_ = nullptr;
    QComboBox *paper_ = nullptr;
    QCheckBox *landscape_ = nullptr;
    QSpinBox *columns_ = nullptr;
    QSpinBox *rows_ = nullptr;
    QLineEdit *margins_ = nullptr;
    QComboBox *caption_ = nullptr;
    QCheckBox *cachedPreviews_ = nullptr;
    QLabel *message_ = nullptr;
    QScrollArea *entries_ = nullptr;
    QVBoxLayout *entryLines_ = nullptr;
    PDFOutputPreview *preview_ = nullptr;
    QProgressBar *progress_ = nullptr;
    QPushButton *print_ = nullptr;
    QPushButton *save_ = nullptr;
};

} // namespace pondlark
