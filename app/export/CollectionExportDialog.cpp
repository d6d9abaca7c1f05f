/*
 * Lays out the export form once and leaves all export state in the model, which the widgets only
 * mirror. A control writes its new value to the model and, for almost every setting, asks for a
 * recheck; the model's change signals then lead to refresh(), which rewrites the widgets from the
 * model. A new plan takes a longer path, since refreshPlan() first hands its files to the list
 * model that the row delegate paints from. The free functions near the top turn a request, plan or
 * file into the texts that refresh() and the list show. build() has to run before any refresh,
 * because refresh() touches widgets from every section.
 */
#include "export/CollectionExportDialog.h"

#include "export/ExportDialogParts.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Workspace.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace pondlark {

namespace {

using Format = ExportImageConversion::Format;

// The same red as the style sheet in redLine(), here for the painter; the two have to be changed
// together.
const QColor warningRed(0xd7, 0x00, 0x15);

QLabel *redLine(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #d70015;"));
    return label;
}

// The layout comes back through the reference while the widget is the result, because callers need
// both: the layout to fill, and the widget so that a whole row can be hidden with one
// setVisible(). Zero margins keep nested rows flush with the section.
QWidget *row(QWidget *parent, QHBoxLayout *&layout)
{
    auto *widget = new QWidget(parent);
    layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    return widget;
}

// Two lines per planned file: the names, then for a blocked file its path and issue, smaller and
// red; a divider under each row.
class FileRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Has to agree with what paint() uses. With a 16 px font and a 13 px caption a blocked row is
    // 16 + 13 + 11 = 40 px high: paint() takes 4 above, 16 for the names and 13 + 2 for the issue,
    // which leaves 5 px for the gap and the divider. A row without an issue is 27 px.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        int height = option.fontMetrics.height();
        if (index.data(CollectionExportFileList::issueRole).isValid())
            height += QFontMetrics(captionFont(option.font)).height();
        return {option.rect.width(), height + 11};
    }

    // Draws the whole row without calling the base class, so selection, text and divider appear
    // only as far as they are painted here. Both texts are shortened in the middle, which keeps
    // the start of a path and its file extension readable.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The painter is shared by the rows of the view; without save and restore, the small red
        // font of a blocked row would carry over to what is painted next.
        painter->save();
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
        QRect line = option.rect.adjusted(4, 4, -4, 0);
        line.setHeight(option.fontMetrics.height());
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(
            line, Qt::AlignLeft | Qt::AlignVCenter,
            option.fontMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, line.width()));
        const QVariant issue = index.data(CollectionExportFileList::issueRole);
        if (issue.isValid()) {
            const QFont font = captionFont(option.font);
            const QFontMetrics metrics(font);
            // Starts exactly where the first line's rectangle ends and keeps its left and right
            // edges; only the height is then set for the smaller font.
            QRect second = line.translated(0, line.height());
            second.setHeight(metrics.height() + 2);
            painter->setFont(font);
            painter->setPen(warningRed);
            painter->drawText(second, Qt::AlignLeft | Qt::AlignTop,
                              metrics.elidedText(issue.toString(), Qt::ElideMiddle, second.width()));
        }
        painter->setPen(option.palette.color(QPalette::Mid));
        // QRect::bottom() is top + height - 1, so the divider lies on the row's own last pixel
        // line: a 27 px row starting at y = 0 has it at y = 26, and the next row does not paint
        // over it.
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }

private:
    // Used for both measuring and painting, so the two cannot disagree about the caption's height.
    // The font is taken by value and the option's own stays as it is; 10 pt becomes 8.5 pt.
    static QFont captionFont(QFont font)
    {
        font.setPointSizeF(font.pointSizeF() * 0.85);
        return font;
    }
};

} // namespace

// Entries are summed over the presentations, so a photo used in two of them counts twice. A source
// of 12 items with presentations of 4 and 3 entries reads "12 catalog items · 7 presentation
// entries".
QString collectionExportCountsText(const CollectionExportSource &source)
{
    std::size_t entries = 0;
    for (const SavedSlideshow &presentation : source.presentations)
        entries += presentation.items.size();
    return QStringLiteral("%1 catalog items · %2 presentation entries").arg(source.items.size()).arg(entries);
}

// The suffix is added to whatever the name is: "Trip" in /data/out gives /data/out/Trip, or
// /data/out/Trip.zip for an archive.
QString collectionExportPathText(const CollectionExportRequest &request)
{
    return QDir(request.destination)
        .filePath(request.name + (request.zip ? QStringLiteral(".zip") : QString()));
}

QString collectionExportSummaryText(const CollectionExportPreflight &plan)
{
    return QStringLiteral("%1 files · ").arg(plan.readyFiles().size()) +
           ByteCountFormatter::fileStyleText(plan.readyBytes());
}

// Either cause is enough: with no blocked file but two unresolved entries the text still appears
// and begins "Unavailable: 0 original files". The result also decides whether refresh() offers the
// skip box, so a change to this condition changes when skipping can be chosen.
std::optional<QString> collectionExportWarningText(const CollectionExportPreflight &plan)
{
    const std::size_t blocked = plan.blockedFiles().size();
    if (blocked == 0 && plan.request.source.unresolvedEntryCount <= 0)
        return std::nullopt;
    return QStringLiteral("Unavailable: %1 original files; %2 presentation entries will be omitted.")
        .arg(blocked)
        .arg(plan.omittedPresentationEntryCount());
}

// Uses the same limit as the warning above, where a count of zero or less means nothing is
// unresolved. This line therefore never appears without the warning and its skip box.
std::optional<QString> collectionExportUnresolvedText(const CollectionExportPreflight &plan)
{
    const std::int64_t unresolved = plan.request.source.unresolvedEntryCount;
    if (unresolved < 1)
        return std::nullopt;
    return QString::number(unresolved) + QStringLiteral(" presentation entries have no catalog item.");
}

// A local file is shown as a plain path, any other URL in full, and a file without a URL as "No
// path". A missing issue would leave the text ending after the dash; data() avoids that by calling
// this only for files that have one.
QString collectionExportIssueText(const CollectionExportFile &file)
{
    const QString path = file.sourceURL ? (file.sourceURL->isLocalFile() ? file.sourceURL->toLocalFile()
                                                                         : file.sourceURL->toString())
                                        : QStringLiteral("No path");
    return path + QStringLiteral(" — ") + file.issue.value_or(QString());
}

// Keeps the order of the indexes it is given, so the caller sorts them. Two rows of which the
// second is blocked give three lines, the last being the issue.
QString CollectionExportFileList::copiedText(const QModelIndexList &rows) const
{
    QStringList lines;
    for (const QModelIndex &row : rows) {
        lines.append(row.data().toString());
        if (const QVariant issue = row.data(issueRole); issue.isValid())
            lines.append(issue.toString());
    }
    return lines.join(QLatin1Char('\n'));
}

// The files have to be exchanged between the two reset calls, so that views drop their old
// indexes. A reset also loses the selection, which is why this runs for a new plan and not on
// every refresh.
void CollectionExportFileList::setFiles(std::vector<CollectionExportFile> files)
{
    beginResetModel();
    files_ = std::move(files);
    endResetModel();
}

// A flat list: only the invisible root has rows, so a valid parent has to report none.
int CollectionExportFileList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(files_.size());
}

// The tooltip repeats the display text because the delegate may have shortened it on screen.
QVariant CollectionExportFileList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(files_.size()))
        return {};
    const CollectionExportFile &file = files_[std::size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return file.originalName + QStringLiteral(" → ") + file.exportedName;
    // Files without an issue fall through to an invalid QVariant. sizeHint(), paint() and
    // copiedText() rely on this, as isValid() is their whole test for a blocked file.
    if (role == issueRole && file.issue)
        return collectionExportIssueText(file);
    return {};
}

// The model is used by reference from every connection and slot, so it has to outlive the dialog.
// It also needs at least one source, because buildSource() reads the first one.
CollectionExportDialog::CollectionExportDialog(CollectionExportDialogModel &model, OpenPDF openPDF,
                                               QWidget *parent)
    : QWidget(parent), model_(model), openPDF_(std::move(openPDF))
{
    setMinimumSize(720, 540);
    build();
    // One slot serves all these signals, since refresh() rewrites everything from the model and
    // does not need to know what changed. Being elements of one list, the signals must share a
    // single signature.
    for (const auto signal :
         {&CollectionExportDialogModel::sourceIndexChanged, &CollectionExportDialogModel::nameChanged,
          &CollectionExportDialogModel::destinationChanged, &CollectionExportDialogModel::zipChanged,
          &CollectionExportDialogModel::renameChanged, &CollectionExportDialogModel::templateTextChanged,
          &CollectionExportDialogModel::startChanged, &CollectionExportDialogModel::paddingChanged,
          &CollectionExportDialogModel::convertsImagesChanged,
          &CollectionExportDialogModel::conversionChanged, &CollectionExportDialogModel::skipChanged,
          &CollectionExportDialogModel::messageChanged, &CollectionExportDialogModel::checkingChanged,
          &CollectionExportDialogModel::runningChanged, &CollectionExportDialogModel::resultChanged})
        connect(&model_, signal, this, &CollectionExportDialog::refresh);
    // The list is rebuilt only for a new plan, not for every progress text.
    connect(&model_, &CollectionExportDialogModel::planChanged, this, [this] {
        // The list gets the new rows first, and refresh() then decides whether it is visible.
        refreshPlan();
        refresh();
    });
    // Signals report only later changes, so the model's present state has to be fetched once by
    // hand.
    refreshPlan();
    refresh();
}

// The first check waits until the dialog is shown, so constructing it starts none. Qt sends show
// events again when a window is hidden and shown or restored; the flag keeps those from starting
// further checks.
void CollectionExportDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        model_.recheck();
    }
}

// Wraps an edit of the model into a slot that stores the value first and checks afterwards, so the
// check sees the new setting. The edit is copied into the slot and outlives the call that made it.
// The return type is deduced, so this definition has to stay above its uses.
template <class Edit> auto CollectionExportDialog::rechecking(Edit edit)
{
    return [this, edit](auto... values) {
        edit(values...);
        model_.recheck();
    };
}

// The order of the build calls is the order of the sections on the page.
void CollectionExportDialog::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Also sets scroll_, which the lines below and refresh() use.
    QVBoxLayout *column = exportScrollColumn(this, outer, 20, scroll_);
    QWidget *content = column->parentWidget();
    scroll_->setObjectName(QStringLiteral("collectionExportSettings"));
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(exportHeading(QStringLiteral("Export catalog and original files"), content, 1.4));
    column->addWidget(
        exportCaption(QStringLiteral("This is a results-only export: Smart Set definitions are not "
                                     "included. Use Save Catalog As… to preserve the full catalog and "
                                     "its live rules."),
                      content));
    auto *pdf = new QPushButton(QStringLiteral("PDF / Print…"), content);
    // Without a callback the button stays visible but cannot be pressed. With one, it passes on
    // all the sources, not just the one picked for export.
    pdf->setEnabled(bool(openPDF_));
    connect(pdf, &QPushButton::clicked, this, [this] {
        if (openPDF_)
            openPDF_(model_.sources());
    });
    auto *pdfRow = new QHBoxLayout;
    pdfRow->addWidget(pdf);
    pdfRow->addStretch();
    column->addLayout(pdfRow);
    buildImages(column, content);
    buildSource(column, content);
    buildDestination(column, content);
    buildFilenames(column, content);
    buildChecks(column, content);
    column->addStretch();
    // The footer goes into the outer layout, outside the scroll area. That keeps Cancel and the
    // progress text usable while refresh() disables the whole form during a run.
    buildFooter(outer);
}

void CollectionExportDialog::buildImages(QVBoxLayout *column, QWidget *content)
{
    QVBoxLayout *images = exportSection(QStringLiteral("Images"), column, content);
    converts_ = new QCheckBox(QStringLiteral("Export converted copies"), content);
    images->addWidget(converts_);
    conversion_ = std::make_unique<ExportConversionControls>(
        images, content, ExportConversionControls::Options{QStringLiteral("JPEG quality"), true, true},
        [this](const ExportConversionControls::Edit &edit) { changeConversion(edit); });
    // These follow the check box alone. The quality and background rows are left out because they
    // also depend on the format, so refresh() handles them separately.
    conversionRows_ = {conversion_->formatRow, conversion_->edgeRow, conversion_->sRGB};
    QLabel *note = exportCaption(
        QStringLiteral("Converted files are new copies. Original files remain unchanged."), content);
    images->addWidget(note);
    conversionRows_.append(note);

    // clicked comes only from the user, unlike toggled, which setChecked() would also cause.
    connect(converts_, &QCheckBox::clicked, this,
            rechecking([this](bool on) { model_.setConvertsImages(on); }));
}

// Both the heading and the picker are built, and the number of sources decides once which of them
// is seen. The picker's entries are added in the order of sources(), so its index can go to the
// model unchanged.
void CollectionExportDialog::buildSource(QVBoxLayout *column, QWidget *content)
{
    QVBoxLayout *source = exportSection(QStringLiteral("Source"), column, content);
    onlySource_ = exportHeading(model_.sources().front().name, content);
    source->addWidget(onlySource_);
    sourcePicker_ = new QComboBox;
    for (const CollectionExportSource &each : model_.sources())
        sourcePicker_->addItem(each.name);
    sourcePickerRow_ = exportLabelledRow(QStringLiteral("Export"), sourcePicker_, source, content);
    const bool several = model_.sources().size() > 1;
    onlySource_->setVisible(!several);
    sourcePickerRow_->setVisible(several);
    counts_ = exportCaption(QString(), content);
    source->addWidget(counts_);
    // activated is sent for a choice by the user, not for the setCurrentIndex() in refresh(). It
    // also comes when the current entry is chosen again, which then simply rechecks.
    connect(sourcePicker_, &QComboBox::activated, this,
            rechecking([this](int index) { model_.setSourceIndex(index); }));
}

void CollectionExportDialog::buildDestination(QVBoxLayout *column, QWidget *content)
{
    QVBoxLayout *destination = exportSection(QStringLiteral("Destination"), column, content);
    destination->setSpacing(10);
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("collectionExportName"));
    exportLabelledRow(QStringLiteral("Export name"), name_, destination, content);
    QHBoxLayout *folderLayout = nullptr;
    destination->addWidget(row(content, folderLayout));
    destination_ = new QLabel(content);
    destination_->setWordWrap(true);
    // Room for two lines of a wrapped path: with a line spacing of 18 px the limit is 38 px, so a
    // very long destination does not push the rest of the section down.
    destination_->setMaximumHeight(2 * destination_->fontMetrics().lineSpacing() + 2);
    auto *choose = new QPushButton(QStringLiteral("Choose Folder…"), content);
    folderLayout->addWidget(destination_, 1);
    folderLayout->addWidget(choose);
    container_ = exportSegments({QStringLiteral("Folder"), QStringLiteral("ZIP")}, destination, content);
    pathLine_ = exportCaption(QString(), content);
    pathLine_->setObjectName(QStringLiteral("collectionExportPath"));
    pathLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    destination->addWidget(pathLine_);

    // textEdited is not sent by setText(), so refresh() can fill this field without a blocker;
    // textChanged would need one.
    connect(name_, &QLineEdit::textEdited, this,
            rechecking([this](const QString &text) { model_.setName(text); }));
    connect(choose, &QPushButton::clicked, this, &CollectionExportDialog::chooseFolder);
    // Id 0 is the folder and 1 the ZIP, following the order of the labels given above; refresh()
    // uses the same numbers to check a button.
    connect(container_, &QButtonGroup::idClicked, this,
            rechecking([this](int id) { model_.setZip(id == 1); }));
}

// Everything put into renameRows_ is hidden by refresh() while renaming is off. A new row for this
// section has to be added there too.
void CollectionExportDialog::buildFilenames(QVBoxLayout *column, QWidget *content)
{
    QVBoxLayout *names = exportSection(QStringLiteral("Filenames"), column, content);
    names->setSpacing(10);
    rename_ = new QCheckBox(QStringLiteral("Rename exported files"), content);
    names->addWidget(rename_);
    template_ = new QLineEdit;
    template_->setObjectName(QStringLiteral("collectionExportTemplate"));
    renameRows_.append(exportLabelledRow(QStringLiteral("Naming template"), template_, names, content));
    QHBoxLayout *tokensLayout = nullptr;
    QWidget *tokens = row(content, tokensLayout);
    for (const QString &token :
         {QStringLiteral("{original}"), QStringLiteral("{title}"), QStringLiteral("{number}")}) {
        auto *button = new QPushButton(token, tokens);
        tokensLayout->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, token] {
            // The token goes to the end of the template, wherever the cursor is: "{title}" becomes
            // "{title}{number}". Only the model is changed here; the field follows through
            // refresh().
            model_.setTemplateText(model_.templateText() + token);
            model_.recheck();
        });
    }
    tokensLayout->addStretch();
    names->addWidget(tokens);
    renameRows_.append(tokens);
    QLabel *legend = exportCaption(QStringLiteral("{original}: original filename · {title}: catalog title · "
                                                  "{number}: sequence. Extensions are preserved."),
                                   content);
    names->addWidget(legend);
    renameRows_.append(legend);
    QHBoxLayout *numberLayout = nullptr;
    QWidget *numbers = row(content, numberLayout);
    numberLayout->addWidget(new QLabel(QStringLiteral("Start"), numbers));
    start_ = new QSpinBox(numbers);
    // A negative start is the check's to refuse, with its own message.
    start_->setRange(INT_MIN, INT_MAX);
    start_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    start_->setLocale(QLocale());
    start_->setGroupSeparatorShown(true);
    start_->setFixedWidth(150);
    numberLayout->addWidget(start_);
    padding_ = new QSpinBox(numbers);
    padding_->setObjectName(QStringLiteral("collectionExportPadding"));
    padding_->setPrefix(QStringLiteral("Padding: "));
    padding_->setRange(1, 12);
    numberLayout->addWidget(padding_);
    numberLayout->addStretch();
    names->addWidget(numbers);
    renameRows_.append(numbers);

    connect(rename_, &QCheckBox::clicked, this, rechecking([this](bool on) { model_.setRename(on); }));
    connect(template_, &QLineEdit::textEdited, this,
            rechecking([this](const QString &text) { model_.setTemplateText(text); }));
    // valueChanged is also sent when code sets the value, unlike the signals used for the check
    // boxes and text fields. The two spin boxes therefore depend on the blockers in refresh().
    connect(start_, &QSpinBox::valueChanged, this, rechecking([this](int value) { model_.setStart(value); }));
    connect(padding_, &QSpinBox::valueChanged, this,
            rechecking([this](int value) { model_.setPadding(value); }));
}

void CollectionExportDialog::buildChecks(QVBoxLayout *column, QWidget *content)
{
    QVBoxLayout *checks = exportSection(QStringLiteral("Preview and checks"), column, content);
    checks->setSpacing(10);
    QHBoxLayout *statusLayout = nullptr;
    checks->addWidget(row(content, statusLayout));
    message_ = new QLabel(content);
    message_->setObjectName(QStringLiteral("collectionExportMessage"));
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    recheck_ = new QPushButton(QStringLiteral("Recheck"), content);
    statusLayout->addWidget(message_, 1);
    statusLayout->addWidget(recheck_);
    summary_ = new QLabel(content);
    summary_->setObjectName(QStringLiteral("collectionExportSummary"));
    checks->addWidget(summary_);
    warning_ = redLine(content);
    warning_->setObjectName(QStringLiteral("collectionExportWarning"));
    checks->addWidget(warning_);
    skip_ = new QCheckBox(QStringLiteral("Skip these files"), content);
    checks->addWidget(skip_);
    unresolved_ = redLine(content);
    unresolved_->setObjectName(QStringLiteral("collectionExportUnresolved"));
    checks->addWidget(unresolved_);
    // Neither setModel() nor setItemDelegate() takes ownership, so the list model and the delegate
    // are each given a parent that deletes them.
    files_ = new CollectionExportFileList(this);
    fileView_ = new QListView(content);
    fileView_->setObjectName(QStringLiteral("collectionExportFiles"));
    fileView_->setModel(files_);
    fileView_->setItemDelegate(new FileRowDelegate(fileView_));
    // The lines cannot be selected as text, so selected rows are copied whole, issues included.
    fileView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *copy = new QAction(QStringLiteral("Copy"), fileView_);
    copy->setShortcut(QKeySequence::Copy);
    // Limits the shortcut to the moments when the list has the focus, so copying in the text
    // fields and from the selectable labels keeps working.
    copy->setShortcutContext(Qt::WidgetShortcut);
    fileView_->addAction(copy);
    fileView_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(copy, &QAction::triggered, this, [this] {
        QModelIndexList rows = fileView_->selectionModel()->selectedRows();
        // The selection need not come in row order: clicking row 5 and then row 2 should still
        // copy row 2 first.
        std::sort(rows.begin(), rows.end());
        QGuiApplication::clipboard()->setText(files_->copiedText(rows));
    });
    // Long names are shortened in the middle; the rows never scroll sideways.
    fileView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fileView_->setMinimumHeight(240);
    checks->addWidget(fileView_);

    connect(recheck_, &QPushButton::clicked, this, [this] { model_.recheck(); });
    // The only setting here that is stored without a recheck: it leaves the plan as it is, and
    // refresh() takes the Export button's state anew from canExport().
    connect(skip_, &QCheckBox::clicked, this, [this](bool on) { model_.setSkip(on); });
}

void CollectionExportDialog::buildFooter(QVBoxLayout *outer)
{
    QHBoxLayout *footer = exportFooter(this, outer, spinner_, footerMessage_);
    footerMessage_->setObjectName(QStringLiteral("collectionExportProgress"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    // Escape presses this button, so it does the same as a click, both while it reads Cancel and
    // after it has become Close.
    cancel_->setShortcut(QKeySequence(Qt::Key_Escape));
    export_ = new QPushButton(QStringLiteral("Export"), this);
    export_->setDefault(true);
    reveal_ = new QPushButton(QStringLiteral("Show in File Manager"), this);
    footer->addWidget(cancel_);
    footer->addWidget(export_);
    footer->addWidget(reveal_);

    connect(cancel_, &QPushButton::clicked, this, [this] { model_.cancelOrClose(); });
    connect(export_, &QPushButton::clicked, this, [this] { model_.startExport(); });
    connect(reveal_, &QPushButton::clicked, this, [this] {
        // The result is optional and has to be tested before it is read, although refresh() shows
        // the button only when there is one.
        if (model_.result())
            Workspace::revealFiles({QUrl::fromLocalFile(*model_.result())});
    });
}

// Edits a copy of the whole conversion and stores it back in one step, so an edit that touches
// only the quality keeps the format and the other settings.
void CollectionExportDialog::changeConversion(const std::function<void(ExportImageConversion &)> &edit)
{
    ExportImageConversion conversion = model_.conversion();
    edit(conversion);
    model_.setConversion(conversion);
    model_.recheck();
}

// The model changes only in the callback, when a folder has been delivered; opening the panel
// alone changes nothing and starts no check.
void CollectionExportDialog::chooseFolder()
{
    presentExportFolderPanel(this, model_.destination(), [this](const QString &folder) {
        model_.setDestination(folder);
        model_.recheck();
    });
}

// Without a plan the list is emptied, so rows of an earlier plan do not linger. The list keeps its
// own copy of the files.
void CollectionExportDialog::refreshPlan()
{
    files_->setFiles(model_.plan() ? model_.plan()->files : std::vector<CollectionExportFile>{});
}

// Depends on nothing but the model's present state, so it can run any number of times and after
// any signal. It must not write to the model, whose change signals lead back here.
void CollectionExportDialog::refresh()
{
    const CollectionExportDialogModel &m = model_;
    // The form is locked during a run and stays locked once there is a result; the footer is not
    // part of it.
    scroll_->setEnabled(!m.running() && !m.result());

    // Held until the function returns. Without them, setting a spin box would send valueChanged,
    // which writes to the model and starts another check from within a mere redraw.
    const QSignalBlocker blockers[] = {QSignalBlocker(converts_),  QSignalBlocker(sourcePicker_),
                                       QSignalBlocker(container_), QSignalBlocker(rename_),
                                       QSignalBlocker(start_),     QSignalBlocker(padding_),
                                       QSignalBlocker(skip_)};
    converts_->setChecked(m.convertsImages());
    for (QWidget *each : conversionRows_)
        each->setVisible(m.convertsImages());
    // Comes after the loop over conversionRows_ and needs both conditions: with conversion off, a
    // remembered JPEG format must not leave these two rows on show.
    const bool jpeg = m.convertsImages() && m.conversion().format == Format::jpeg;
    conversion_->qualityRow->setVisible(jpeg);
    conversion_->backgroundRow->setVisible(jpeg);
    conversion_->show(m.conversion());

    sourcePicker_->setCurrentIndex(m.sourceIndex());
    const CollectionExportRequest request = m.currentRequest();
    counts_->setText(collectionExportCountsText(request.source));

    // Setting the same text would move the cursor to the end while the user types.
    if (name_->text() != m.name())
        name_->setText(m.name());
    destination_->setText(m.destination());
    // Checking one button is enough, as the group unchecks the other.
    container_->button(m.zip() ? 1 : 0)->setChecked(true);
    pathLine_->setText(collectionExportPathText(request));

    rename_->setChecked(m.rename());
    for (QWidget *each : renameRows_)
        each->setVisible(m.rename());
    if (template_->text() != m.templateText())
        template_->setText(m.templateText());
    // The model's start is 64 bits wide and the spin box holds an int. A start of 3,000,000,000 is
    // shown as 2,147,483,647, and because of the blocker the model keeps its own value.
    start_->setValue(int(std::clamp<std::int64_t>(m.start(), INT_MIN, INT_MAX)));
    padding_->setValue(m.padding());

    message_->setText(m.message());
    recheck_->setEnabled(!m.checking());
    const auto &plan = m.plan();
    summary_->setVisible(plan.has_value());
    // Without a plan there is neither a warning nor an unresolved line, so both labels and the
    // skip box are hidden until a check has produced one.
    const std::optional<QString> warning = plan ? collectionExportWarningText(*plan) : std::nullopt;
    warning_->setVisible(warning.has_value());
    warning_->setText(warning.value_or(QString()));
    skip_->setVisible(warning.has_value());
    skip_->setChecked(m.skip());
    const std::optional<QString> unresolved = plan ? collectionExportUnresolvedText(*plan) : std::nullopt;
    unresolved_->setVisible(unresolved.has_value());
    unresolved_->setText(unresolved.value_or(QString()));
    if (plan)
        summary_->setText(collectionExportSummaryText(*plan));
    fileView_->setVisible(plan.has_value());

    spinner_->setVisible(m.running());
    footerMessage_->setVisible(m.running());
    // Shortened to 360 px to leave room for the buttons; the same message stands unshortened in
    // the checks section.
    footerMessage_->setText(footerMessage_->fontMetrics().elidedText(m.message(), Qt::ElideMiddle, 360));
    cancel_->setText(m.result() ? QStringLiteral("Close") : QStringLiteral("Cancel"));
    // A result exchanges Export for the button that shows the exported files, while Cancel turns
    // into Close.
    export_->setVisible(!m.result());
    export_->setEnabled(m.canExport());
    reveal_->setVisible(m.result().has_value());
}

} // namespace pondlark
