// Number fields are text fields read in the user's locale into 64 bits; text that is no number
// leaves the model's value alone.
#include "maintenance/views/BatchOriginalRenameDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pondlark {
namespace {

QString nameOf(const QUrl &url)
{
    return QFileInfo(url.toLocalFile()).fileName();
}

} // namespace

// The fields take their values from the model before any signal is connected, so filling them does
// not come back as an edit. The model is held by reference and has to outlive the window. Numbers
// are written in the same locale they are read in: 1000 may stand as 1,000 and is still read as
// 1000.
BatchOriginalRenameDialog::BatchOriginalRenameDialog(BatchOriginalRenameDialogModel &model, QWidget *parent)
    : QWidget(parent, Qt::Window), model_(model), template_(new QLineEdit(model.nameTemplate)),
      search_(new QLineEdit(model.search)), replacement_(new QLineEdit(model.replacement)),
      start_(new QLineEdit(QLocale().toString(qlonglong(model.start)))),
      padding_(new QLineEdit(QLocale().toString(qlonglong(model.padding)))), dateFormat_(new QLineEdit(model.dateFormat)),
      sidecars_(new QCheckBox(QStringLiteral("Rename XMP sidecars"))), message_(new QLabel), progress_(new QProgressBar),
      preview_(new QListWidget), cancel_(new QPushButton(QStringLiteral("Cancel"))),
      apply_(new QPushButton(QStringLiteral("Apply Rename")))
{
    setWindowTitle(QStringLiteral("Rename Originals"));
    setMinimumSize(760, 580);
    resize(800, 650);
    auto *column = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Rename original files"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    title->setFont(bold);
    column->addWidget(title);
    auto *explanation = new QLabel(QStringLiteral("Preview every source and destination before changing files on disk."));
    explanation->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(explanation);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Template"), template_);
    auto *tokens = new QLabel(QStringLiteral("Tokens: {original}, {title}, {number}, {date}"));
    tokens->setForegroundRole(QPalette::PlaceholderText);
    form->addRow(QString(), tokens);
    auto *replaceRow = new QHBoxLayout;
    search_->setPlaceholderText(QStringLiteral("Find literal text"));
    replacement_->setPlaceholderText(QStringLiteral("Replace with"));
    replaceRow->addWidget(search_);
    replaceRow->addWidget(replacement_);
    form->addRow(QStringLiteral("Find literal text"), replaceRow);
    // Each field keeps its name beside it: a placeholder is gone as soon as the field holds a value.
    start_->setPlaceholderText(QStringLiteral("Starting number"));
    padding_->setPlaceholderText(QStringLiteral("Number padding"));
    dateFormat_->setPlaceholderText(QStringLiteral("Capture-date format"));
    form->addRow(QStringLiteral("Starting number"), start_);
    form->addRow(QStringLiteral("Number padding (digits)"), padding_);
    form->addRow(QStringLiteral("Capture-date format"), dateFormat_);
    sidecars_->setChecked(model.includeSidecars);
    form->addRow(QString(), sidecars_);
    column->addLayout(form);

    auto *status = new QHBoxLayout;
    message_->setWordWrap(true);
    status->addWidget(message_, 1);
    // An empty range makes the bar a busy sign without a percentage; refresh shows it only during
    // a check or a run.
    progress_->setRange(0, 0);
    progress_->setMaximumWidth(80);
    status->addWidget(progress_);
    column->addLayout(status);
    column->addWidget(preview_, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);
    apply_->setDefault(true);
    apply_->setAutoDefault(true);
    column->addLayout(buttons);

    // textEdited reports only what the user types, not text set by code.
    connect(template_, &QLineEdit::textEdited, this, [this](const QString &text) { model_.setNameTemplate(text); });
    connect(search_, &QLineEdit::textEdited, this, [this](const QString &text) { model_.setSearch(text); });
    connect(replacement_, &QLineEdit::textEdited, this, [this](const QString &text) { model_.setReplacement(text); });
    connect(dateFormat_, &QLineEdit::textEdited, this, [this](const QString &text) { model_.setDateFormat(text); });
    // One handler for both number fields, with the model's setter passed as a member pointer. " 12
    // " is trimmed and sets 12; an empty field or "12a" fails to convert, so the setter is not
    // called and the typed text stays as it is.
    const auto numberField = [this](QLineEdit *field, void (BatchOriginalRenameDialogModel::*set)(std::int64_t)) {
        connect(field, &QLineEdit::textEdited, this, [this, set](const QString &text) {
            bool ok = false;
            const qlonglong value = QLocale().toLongLong(text.trimmed(), &ok);
            if (ok)
                (model_.*set)(value);
        });
    };
    numberField(start_, &BatchOriginalRenameDialogModel::setStart);
    numberField(padding_, &BatchOriginalRenameDialogModel::setPadding);
    // Connected after setChecked above, so the starting state is not sent back to the model.
    connect(sidecars_, &QCheckBox::toggled, this, [this](bool on) { model_.setIncludeSidecars(on); });
    connect(cancel_, &QPushButton::clicked, this, [this] { model_.cancel(); });
    connect(apply_, &QPushButton::clicked, this, [this] { model_.apply(); });
    // Every change of the model redraws the state from scratch. The call that follows does so once
    // for the state the window opens with.
    connect(&model_, &BatchOriginalRenameDialogModel::changed, this, [this] { refresh(); });
    refresh();
}

// Writes the message, progress, buttons and preview but never the input fields, so a change that
// arrives while the user types leaves text and cursor alone.
void BatchOriginalRenameDialog::refresh()
{
    // The message is grey while there is a plan or one is being checked, and red when there is
    // neither.
    const bool calm = model_.plan() || model_.isChecking();
    message_->setText(model_.message());
    QPalette palette = message_->palette();
    palette.setColor(QPalette::WindowText, calm ? this->palette().color(QPalette::PlaceholderText) : QColor(Qt::red));
    message_->setPalette(palette);
    progress_->setVisible(model_.isChecking() || model_.isRunning());
    // A rename under way cannot be cancelled from here; closeEvent keeps the same rule for the
    // window's close button.
    cancel_->setEnabled(!model_.isRunning());
    apply_->setEnabled(model_.canApply());
    // The list is rebuilt each time, so without a plan it stays empty and shows no names from an
    // earlier one.
    preview_->clear();
    if (const auto &plan = model_.plan()) {
        for (const BatchRenameReference &reference : plan->references) {
            // An item reads "a.jpg → b.jpg" with the source's folder on the line below. A sidecar
            // adds a third line, but only when both its old and its new name are known.
            QString text = nameOf(reference.source) + QStringLiteral(" \u2192 ") + nameOf(reference.destination) + u'\n' +
                           QFileInfo(reference.source.toLocalFile()).path();
            if (reference.sidecarSource && reference.sidecarDestination)
                text += u'\n' + nameOf(*reference.sidecarSource) + QStringLiteral(" \u2192 ") +
                        nameOf(*reference.sidecarDestination);
            preview_->addItem(text);
        }
    }
}

void BatchOriginalRenameDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // exchange returns the old value while setting the new one: the first show gets false and
    // starts the preview, a later show gets true and does not.
    if (!std::exchange(previewedOnce_, true))
        model_.preview();
}

void BatchOriginalRenameDialog::closeEvent(QCloseEvent *event)
{
    // The window stays open while files are being renamed, so the user cannot lose sight of the
    // run.
    if (model_.isRunning()) {
        event->ignore();
        return;
    }
    // closing_ is already set when cancel runs, so the second closeEvent that cancel brings about
    // only accepts and does not call cancel again.
    event->accept();
    // The model's cancel closes the window in its turn; once is enough.
    if (!std::exchange(closing_, true))
        model_.cancel();
}

} // namespace pondlark
