/*
 * Builds the controls of the PDF and Print window and ties them to the model in both directions.
 * An edit in a control calls a model setter; the model's signals then run the refresh methods,
 * which write the model's values back into the controls. The setting controls that would report
 * such a write have their signals blocked meanwhile, so it does not return to the model as an
 * edit. The entry list is rebuilt from the plan whenever that changes, and the buttons follow the
 * rendered data and the running state.
 */
#include "export/PDFExportDialog.h"

#include "export/PDFOutputPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace pondlark {

namespace {

using Paper = PDFExportRequest::Paper;
using Layout = PDFExportRequest::Layout;
using Caption = PDFExportRequest::Caption;

// In pixels: lines that need 40 get an area 40 high, lines that need 200 get 85 and scroll, so a
// long list cannot squeeze out the preview below.
constexpr int maximumEntryListHeight = 85;

// Names and titles come from the catalog: shown as they are, never as markup.
QLabel *plainLabel(const QString &text, QWidget *parent, double scale = 1.0, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    // Relative to the label's own font, so the text follows the user's font size: a 10 point font
    // at 1.3 becomes 13 points.
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

// The enumerator travels as the item's data, stored as int; selectChoice and chosen use the same
// conversion, so all three must change together.
template <class Enum> void addChoice(QComboBox &box, const QString &title, Enum value)
{
    box.addItem(title, int(value));
}

// Found by its data and not by position, so the order of the addChoice calls is free. A value that
// was never added gives index -1 and leaves the box without a selection.
template <class Enum> void selectChoice(QComboBox &box, Enum value)
{
    box.setCurrentIndex(box.findData(int(value)));
}

// Needs a selected item: without one the data is an invalid variant, which reads as 0 and so as
// whichever enumerator has that value.
template <class Enum> Enum chosen(const QComboBox &box)
{
    return Enum(box.currentData().toInt());
}

// The spin box holds typed numbers to 1 through 8, so an edit never hands the model a grid with no
// columns or rows.
QSpinBox *stepper(const QString &prefix, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setPrefix(prefix);
    box->setRange(1, 8);
    box->setSingleStep(1);
    return box;
}

// The new layout gets no parent here because addLayout makes it a child of the column, which then
// owns it.
QHBoxLayout *row(QVBoxLayout *column)
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(12);
    column->addLayout(layout);
    return layout;
}

// A label before its control, as one leading-aligned pair.
void addLabelled(QHBoxLayout *layout, const QString &title, QWidget *control, QWidget *parent)
{
    auto *label = new QLabel(title, parent);
    label->setBuddy(control);
    layout->addWidget(label);
    layout->addWidget(control);
}

} // namespace

// The issue is tested first, so a record that has one and also uses a preview gives a single line,
// the issue. Of three records, one blocked, one drawn from a preview and one plain, two lines come
// back. The source's unresolved entries have no record and thus no line; they are counted in the
// model's status message instead.
QStringList pdfExportEntryLines(const std::optional<PDFExportPreflight> &plan)
{
    QStringList lines;
    if (!plan)
        return lines;
    for (const PDFExportRecord &record : plan->records) {
        if (record.issue)
            lines.append(record.item.title + QStringLiteral(": ") + *record.issue);
        else if (record.usesPreview)
            lines.append(record.item.title + QStringLiteral(": Cached preview"));
    }
    return lines;
}

// The widgets must exist before the first refresh, as the refresh methods use their pointers
// unchecked. Refreshing once by hand shows a model that was set up before the dialog and has no
// signal left to send.
PDFExportDialog::PDFExportDialog(PDFExportModel &model, QWidget *parent) : QWidget(parent), model_(model)
{
    build();
    refreshSettings();
    refreshPlan();
    refreshRunning();
    connect(&model_, &PDFExportModel::settingsChanged, this, &PDFExportDialog::refreshSettings);
    connect(&model_, &PDFExportModel::planChanged, this, &PDFExportDialog::refreshPlan);
    // The buttons depend on the data as well as on the running state, so both signals lead to
    // refreshRunning.
    connect(&model_, &PDFExportModel::dataChanged, this, [this] {
        preview_->setData(model_.data());
        refreshRunning();
    });
    connect(&model_, &PDFExportModel::messageChanged, this, [this] { message_->setText(model_.message()); });
    connect(&model_, &PDFExportModel::runningChanged, this, &PDFExportDialog::refreshRunning);
}

// Runs once, from the constructor. Each combo box is filled before its signal is connected: the
// first item added to an empty box becomes the current one and is reported as a change, which
// would otherwise reach the model as a choice by the user.
void PDFExportDialog::build()
{
    setMinimumSize(780, 620);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);

    column->addWidget(plainLabel(QStringLiteral("PDF and Print"), this, 1.3, true));

    source_ = new QComboBox(this);
    source_->setObjectName(QStringLiteral("source"));
    for (const CollectionExportSource &source : model_.sources())
        source_->addItem(source.name);
    QHBoxLayout *sourceRow = row(column);
    addLabelled(sourceRow, QStringLiteral("Source"), source_, this);
    sourceRow->addStretch();
    // A combo box reports -1 when it loses its selection. The model looks its source up by this
    // index, so -1 must not get through.
    connect(source_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            model_.setSourceIndex(index);
    });

    layout_ = new QComboBox(this);
    layout_->setObjectName(QStringLiteral("layout"));
    addChoice(*layout_, QStringLiteral("Contact sheet"), Layout::contactSheet);
    addChoice(*layout_, QStringLiteral("One entry per page"), Layout::presentation);
    paper_ = new QComboBox(this);
    paper_->setObjectName(QStringLiteral("paper"));
    addChoice(*paper_, QStringLiteral("US Letter"), Paper::letter);
    addChoice(*paper_, QStringLiteral("A4"), Paper::a4);
    landscape_ = new QCheckBox(QStringLiteral("Landscape"), this);
    QHBoxLayout *pageRow = row(column);
    addLabelled(pageRow, QStringLiteral("Layout"), layout_, this);
    addLabelled(pageRow, QStringLiteral("Paper"), paper_, this);
    pageRow->addWidget(landscape_);
    pageRow->addStretch();
    connect(layout_, &QComboBox::currentIndexChanged, this, [this] { model_.setLayout(chosen<Layout>(*layout_)); });
    connect(paper_, &QComboBox::currentIndexChanged, this, [this] { model_.setPaper(chosen<Paper>(*paper_)); });
    connect(landscape_, &QCheckBox::toggled, this, [this](bool on) { model_.setLandscape(on); });

    columns_ = stepper(QStringLiteral("Columns: "), this);
    columns_->setObjectName(QStringLiteral("columns"));
    rows_ = stepper(QStringLiteral("Rows: "), this);
    rows_->setObjectName(QStringLiteral("rows"));
    margins_ = new QLineEdit(this);
    margins_->setObjectName(QStringLiteral("margins"));
    margins_->setFixedWidth(140);
    caption_ = new QComboBox(this);
    caption_->setObjectName(QStringLiteral("captions"));
    addChoice(*caption_, QStringLiteral("Title"), Caption::title);
    addChoice(*caption_, QStringLiteral("Filename"), Caption::filename);
    addChoice(*caption_, QStringLiteral("Caption"), Caption::caption);
    QHBoxLayout *gridRow = row(column);
    gridRow->addWidget(columns_);
    gridRow->addWidget(rows_);
    addLabelled(gridRow, QStringLiteral("Margins (points)"), margins_, this);
    addLabelled(gridRow, QStringLiteral("Captions"), caption_, this);
    gridRow->addStretch();
    connect(columns_, &QSpinBox::valueChanged, this, [this](int value) { model_.setColumns(value); });
    connect(rows_, &QSpinBox::valueChanged, this, [this](int value) { model_.setRows(value); });
    // Sent on Return or when the field loses focus, not at each keystroke, so a half-typed number
    // does not start a check.
    connect(margins_, &QLineEdit::editingFinished, this, &PDFExportDialog::commitMargins);
    connect(caption_, &QComboBox::currentIndexChanged, this, [this] { model_.setCaption(chosen<Caption>(*caption_)); });

    cachedPreviews_ = new QCheckBox(QStringLiteral("Allow cached previews when originals are unavailable (reduced quality)"), this);
    cachedPreviews_->setObjectName(QStringLiteral("cachedPreviews"));
    column->addWidget(cachedPreviews_);
    connect(cachedPreviews_, &QCheckBox::toggled, this, [this](bool on) { model_.setAllowsCachedPreviews(on); });

    message_ = plainLabel(model_.message(), this, 0.92);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    column->addWidget(message_);

    entries_ = new QScrollArea(this);
    entries_->setObjectName(QStringLiteral("entries"));
    entries_->setWidgetResizable(true);
    entries_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    entries_->setFrameShape(QFrame::NoFrame);
    // The inner widget has its layout before setWidget, as QScrollArea requires; the labels
    // themselves come later, from refreshPlan.
    auto *lines = new QWidget(entries_);
    entryLines_ = new QVBoxLayout(lines);
    entryLines_->setContentsMargins(0, 0, 0, 0);
    entryLines_->setSpacing(2);
    entries_->setWidget(lines);
    column->addWidget(entries_);

    preview_ = new PDFOutputPreview(this);
    preview_->setMinimumHeight(250);
    // The stretch of 1 gives the preview the spare height when the window grows, while the entry
    // list keeps the height refreshPlan sets.
    column->addWidget(preview_, 1);

    QHBoxLayout *buttons = row(column);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    // An empty range makes the bar a busy indicator without a percentage; refreshRunning shows and
    // hides it.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(48, 12);
    buttons->addWidget(progress_);
    auto *recheck = new QPushButton(QStringLiteral("Recheck"), this);
    buttons->addWidget(recheck);
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    print_ = new QPushButton(QStringLiteral("Print…"), this);
    save_ = new QPushButton(QStringLiteral("Save PDF…"), this);
    for (QPushButton *button : {cancel, print_, save_})
        buttons->addWidget(button);
    // No button answers Return: every way out is a click.
    for (QPushButton *button : {recheck, cancel, print_, save_})
        button->setAutoDefault(false);
    connect(recheck, &QPushButton::clicked, &model_, &PDFExportModel::recheck);
    connect(cancel, &QPushButton::clicked, &model_, &PDFExportModel::cancel);
    connect(print_, &QPushButton::clicked, &model_, &PDFExportModel::printPDF);
    connect(save_, &QPushButton::clicked, &model_, &PDFExportModel::save);
}

void PDFExportDialog::refreshSettings()
{
    // The blockers last to the end of the method. The margins field needs none: setText does not
    // send editingFinished, the one signal of it that is connected.
    const QSignalBlocker blockSource(source_), blockLayout(layout_), blockPaper(paper_), blockLandscape(landscape_),
        blockColumns(columns_), blockRows(rows_), blockCaption(caption_), blockCached(cachedPreviews_);
    source_->setCurrentIndex(model_.sourceIndex());
    selectChoice(*layout_, model_.layout());
    selectChoice(*paper_, model_.paper());
    landscape_->setChecked(model_.landscape());
    columns_->setValue(model_.columns());
    rows_->setValue(model_.rows());
    // The grid does not shape one entry per page; its values stay for the way back.
    const bool grid = model_.layout() == Layout::contactSheet;
    columns_->setEnabled(grid);
    rows_->setEnabled(grid);
    margins_->setText(locale().toString(model_.margins()));
    selectChoice(*caption_, model_.caption());
    cachedPreviews_->setChecked(model_.allowsCachedPreviews());
}

// Reads the text in the same locale refreshSettings writes it in, so 36,5 is 36.5 where the comma
// is the decimal sign. A number goes to the model whatever its size; the range is not checked
// here. The text is rewritten in each case, since a number equal to the present margins brings no
// settingsChanged that would tidy it.
void PDFExportDialog::commitMargins()
{
    bool ok = false;
    const double value = locale().toDouble(margins_->text().trimmed(), &ok);
    if (ok)
        model_.setMargins(value);
    // Text that is no number goes back to the margins in force.
    margins_->setText(locale().toString(model_.margins()));
}

void PDFExportDialog::refreshPlan()
{
    // Deleting a layout item does not delete its widget, so the label goes separately. The stretch
    // at the end has no widget, and deleting null does nothing; taking it out as well keeps
    // stretches from piling up over many plans.
    while (QLayoutItem *item = entryLines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList lines = pdfExportEntryLines(model_.plan());
    for (const QString &line : lines) {
        QLabel *label = plainLabel(line, entries_->widget(), 0.85);
        label->setWordWrap(true);
        entryLines_->addWidget(label);
    }
    // Takes up any spare height, so the lines stay together at the top.
    entryLines_->addStretch();
    // As high as its lines, up to the cap; beyond it the lines scroll.
    entries_->setFixedHeight(std::min(maximumEntryListHeight, entries_->widget()->sizeHint().height()));
    entries_->setVisible(!lines.isEmpty());
}

// A save under way also disables Print, because running covers both checks and saves. When a check
// finishes, the data arrives while it still counts as running, so the buttons come on with the
// runningChanged that follows.
void PDFExportDialog::refreshRunning()
{
    progress_->setVisible(model_.running());
    const bool ready = model_.data().has_value() && !model_.running();
    print_->setEnabled(ready);
    save_->setEnabled(ready);
}

} // namespace pondlark
