/*
 * Builds the export form and its result sheet over a MediaExportDialogModel. User edits go to the
 * model through the connected controls, most of them followed by prepare(); the model's change
 * signals come back to refresh, which redraws the whole form from the model. When the model holds
 * a result, refresh opens the sheet, and ending the sheet calls the model's cancelOrClose. The
 * free functions at the top work out rows, wording and file lists without touching a widget.
 */
#include "export/MediaExportDialog.h"

#include "export/ExportDialogParts.h"
#include "platform/Workspace.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pondlark {

namespace {

using Format = ExportImageConversion::Format;

} // namespace

// Starts with every row off and switches on what applies. Originals show only their note, whatever
// the format; for converted copies JPEG adds quality and background, HEIC adds quality alone and
// PNG neither.
MediaExportConversionRows mediaExportConversionRows(MediaExportMode mode, Format format)
{
    MediaExportConversionRows rows;
    if (mode == MediaExportMode::originals) {
        rows.originalsNote = true;
        return rows;
    }
    rows.format = rows.longestEdge = rows.sRGB = rows.notes = true;
    rows.quality = format == Format::jpeg || format == Format::heic;
    // JPEG has no transparency, so transparent areas need a colour to be laid on.
    rows.background = format == Format::jpeg;
    rows.metadataNote = format == Format::png
                            ? QStringLiteral("PNG: written as XMP (ImageIO reads all four back); some apps do not read "
                                             "metadata from PNG files.")
                            : QStringLiteral("Written as IPTC and XMP (rating as xmp:Rating). Original files are never "
                                             "changed.");
    return rows;
}

QString mediaExportUnavailableText(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" original is") : QStringLiteral(" originals are"))
           + QStringLiteral(" unavailable (offline or missing) and cannot be exported.");
}

// Names in the result are relative to its destination, so each is joined to that folder. A
// cancelled run leaves the list of names empty and so ends at the folder itself.
QList<QUrl> mediaExportRevealURLs(const MediaExportResult &result)
{
    QStringList names;
    if (!result.cancelled) {
        names = result.written;
        for (const MediaExportResultLine &line : result.copiedUnchanged)
            names.append(line.name);
    }
    QList<QUrl> urls;
    // Written files come first, so they have priority under the limit: with 150 written and 80
    // unchanged, all 150 and the first 50 unchanged are selected. A shorter list is taken whole.
    for (const QString &name : names.mid(0, 200))
        urls.append(QUrl::fromLocalFile(QDir(result.destination).filePath(name)));
    if (urls.isEmpty())
        urls.append(QUrl::fromLocalFile(result.destination));
    return urls;
}

// The sheet keeps its own copy of the result, because the reveal button reads it long after the
// constructor's reference may have ended. The labels are filled once here and not updated later.
MediaExportResultSheet::MediaExportResultSheet(const MediaExportResult &result, std::function<void()> done,
                                               QWidget *parent)
    : QDialog(parent, Qt::Sheet), result_(result), done_(std::move(done))
{
    setObjectName(QStringLiteral("media-export-result"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(titleText());
    setMinimumWidth(520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(exportHeading(titleText(), this, 1.4));
    if (const auto stopped = result.stoppedText())
        layout->addWidget(new QLabel(*stopped, this));
    for (const QString &line : result.countsText())
        layout->addWidget(new QLabel(line, this));

    // The three lists share one scroll area with a height limit, so hundreds of failures cannot
    // push the buttons off the screen.
    auto *scroll = new QScrollArea(this);
    scroll->setMaximumHeight(260);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *lists = new QWidget(scroll);
    auto *listLayout = new QVBoxLayout(lists);
    listLayout->setSpacing(6);
    // A group without lines adds nothing, not even its heading, so a run without trouble shows no
    // empty sections.
    const auto group = [&](const QString &title, const std::vector<MediaExportResultLine> &lines) {
        if (lines.empty())
            return;
        listLayout->addWidget(exportHeading(title, lists));
        for (const MediaExportResultLine &line : lines) {
            QLabel *text = exportCaption(line.name + QStringLiteral(" — ") + line.reason, lists);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            listLayout->addWidget(text);
        }
    };
    group(QStringLiteral("Copied unchanged (not convertible)"), result.copiedUnchanged);
    group(QStringLiteral("Skipped (original unavailable)"), result.skippedUnavailable);
    group(QStringLiteral("Failed"), result.failed);
    // Takes up the spare height, so a few lines stay together at the top.
    listLayout->addStretch();
    // The filled widget goes in last: QScrollArea expects the layout to be in place when it takes
    // a widget over.
    scroll->setWidget(lists);
    layout->addWidget(scroll);

    QLabel *destination = exportCaption(result.destination, this);
    destination->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(destination);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *reveal = new QPushButton(QStringLiteral("Show in File Manager"), this);
    auto *doneButton = new QPushButton(QStringLiteral("Done"), this);
    doneButton->setDefault(true);
    buttons->addWidget(reveal);
    buttons->addWidget(doneButton);
    layout->addLayout(buttons);
    connect(reveal, &QPushButton::clicked, this, [this] { Workspace::revealFiles(mediaExportRevealURLs(result_)); });
    // Done goes to finish and not to accept(), so the button does not hide the sheet itself; what
    // happens next is up to the callback.
    connect(doneButton, &QPushButton::clicked, this, &MediaExportResultSheet::finish);
}

// Does not call QDialog's handler: that would call reject(), which is empty here, and then ignore
// the event because the sheet is still visible, so the title bar's close button would do nothing.
void MediaExportResultSheet::closeEvent(QCloseEvent *event)
{
    // On this platform the sheet is a window of its own, with a title bar a user may close it by.
    event->accept();
    finish();
}

void MediaExportResultSheet::finish()
{
    // done_ is emptied before the call. If the callback closes the sheet, closeEvent comes back
    // here and finds nothing left to run; the local copy also keeps the callback alive while it
    // runs.
    if (const std::function<void()> done = std::exchange(done_, {}))
        done();
}

QString MediaExportResultSheet::titleText() const
{
    return result_.cancelled ? QStringLiteral("Export Stopped") : QStringLiteral("Export Finished");
}

// build() must come before the connections and the first refresh, since refresh uses nearly every
// widget without checking for null. The signals share one handler, so a model change that raises
// several of them redraws several times with the same outcome.
MediaExportDialog::MediaExportDialog(MediaExportDialogModel &model, QWidget *parent) : QWidget(parent), model_(model)
{
    setMinimumSize(620, 560);
    build();
    for (const auto signal :
         {&MediaExportDialogModel::modeChanged, &MediaExportDialogModel::conversionChanged,
          &MediaExportDialogModel::includesMetadataChanged, &MediaExportDialogModel::namingChanged,
          &MediaExportDialogModel::destinationChanged, &MediaExportDialogModel::skipUnavailableChanged,
          &MediaExportDialogModel::planChanged, &MediaExportDialogModel::checkingChanged,
          &MediaExportDialogModel::runningChanged, &MediaExportDialogModel::stoppingChanged,
          &MediaExportDialogModel::statusChanged, &MediaExportDialogModel::resultChanged})
        connect(&model_, signal, this, &MediaExportDialog::refresh);
    refresh();
}

void MediaExportDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window can be shown more than once, for instance after being hidden; only the first time
    // starts the model's preparation.
    if (!shownOnce_) {
        shownOnce_ = true;
        model_.prepare();
    }
}

void MediaExportDialog::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QVBoxLayout *column = exportScrollColumn(this, outer, 16, scroll_);
    // The sections are children of the scrolled content, while the footer made later belongs to
    // the dialog itself. refresh relies on this split to disable the form and keep the footer
    // usable.
    QWidget *content = column->parentWidget();
    column->addWidget(exportHeading(QStringLiteral("Export Media"), content, 1.4));
    summary_ = exportHeading(QString(), content);
    column->addWidget(summary_);
    source_ = exportCaption(QString(), content);
    column->addWidget(source_);

    QVBoxLayout *exportAs = exportSection(QStringLiteral("Export as"), column, content);
    mode_ = exportSegments({QStringLiteral("Original files"), QStringLiteral("Converted copies")}, exportAs, content);
    originalsNote_ = exportCaption(
        QStringLiteral("Byte-for-byte copies of the originals; modification and creation dates are kept."), content);
    exportAs->addWidget(originalsNote_);
    conversion_ = std::make_unique<ExportConversionControls>(
        exportAs, content, ExportConversionControls::Options{QStringLiteral("Quality")},
        [this](const ExportConversionControls::Edit &edit) { changeConversion(edit); });
    rotationNote_ = exportCaption(QStringLiteral("Rotation and flips from the catalog are applied, so copies look the way "
                                           "the grid shows them."),
                            content);
    exportAs->addWidget(rotationNote_);
    metadata_ = new QCheckBox(QStringLiteral("Include rating, keywords, title and notes"), content);
    exportAs->addWidget(metadata_);
    metadataNote_ = exportCaption(QString(), content);
    exportAs->addWidget(metadataNote_);
    unchangedNote_ = exportCaption(QStringLiteral("Movies, audio, PDFs, 3D models and anything that cannot be converted "
                                            "are copied unchanged and listed at the end."),
                             content);
    exportAs->addWidget(unchangedNote_);

    QVBoxLayout *names = exportSection(QStringLiteral("File names"), column, content);
    naming_ = exportSegments({QStringLiteral("Original filename"), QStringLiteral("Sequence + title")}, names, content);
    namingNote_ = exportCaption(QString(), content);
    names->addWidget(namingNote_);
    names->addWidget(exportCaption(QStringLiteral("Existing files are never overwritten: “ 2”, “ 3” is added before the "
                                            "extension. / and : are removed and surrounding spaces trimmed."),
                             content));

    QVBoxLayout *destination = exportSection(QStringLiteral("Destination"), column, content);
    auto *destinationRow = new QHBoxLayout;
    destination_ = new QLabel(content);
    destination_->setWordWrap(true);
    destination_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *choose = new QPushButton(QStringLiteral("Choose Folder…"), content);
    destinationRow->addWidget(destination_, 1);
    destinationRow->addWidget(choose);
    destination->addLayout(destinationRow);

    QVBoxLayout *checks = exportSection(QStringLiteral("Checks"), column, content);
    checkStatus_ = new QLabel(content);
    checkStatus_->setWordWrap(true);
    checkStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    checks->addWidget(checkStatus_);
    unavailable_ = new QLabel(content);
    unavailable_->setWordWrap(true);
    unavailable_->setStyleSheet(QStringLiteral("color: #d70015;"));
    checks->addWidget(unavailable_);
    skip_ = new QCheckBox(QStringLiteral("Skip unavailable originals"), content);
    checks->addWidget(skip_);
    column->addStretch();

    QHBoxLayout *footer = exportFooter(this, outer, spinner_, footerStatus_);
    stop_ = new QPushButton(QStringLiteral("Stop"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setShortcut(QKeySequence(Qt::Key_Escape));
    export_ = new QPushButton(QStringLiteral("Export"), this);
    export_->setDefault(true);
    footer->addWidget(stop_);
    footer->addWidget(cancel_);
    footer->addWidget(export_);

    // Edits by the user replan; the model's own changes only redraw.
    const auto replan = [this](auto edit) {
        // The open argument list lets one wrapper serve both idClicked, which passes an int, and
        // clicked, which passes a bool. The edit runs first, so prepare() sees the new value.
        return [this, edit](auto... values) {
            edit(values...);
            model_.prepare();
        };
    };
    // Id 0 stands for the first segment, here and for the names below. refresh maps the model's
    // values back to the same ids, so a change of order must be made in both places. idClicked
    // reports clicks, not setChecked calls.
    connect(mode_, &QButtonGroup::idClicked, this, replan([this](int id) {
                model_.setMode(id == 0 ? MediaExportMode::originals : MediaExportMode::converted);
            }));
    connect(naming_, &QButtonGroup::idClicked, this, replan([this](int id) {
                model_.setNaming(id == 0 ? MediaExportNamingStyle::originalFilename
                                         : MediaExportNamingStyle::sequenceAndTitle);
            }));
    connect(metadata_, &QCheckBox::clicked, this, replan([this](bool on) { model_.setIncludesMetadata(on); }));
    // Not wrapped in replan: this toggle changes the model without a new prepare().
    connect(skip_, &QCheckBox::clicked, this, [this](bool on) { model_.setSkipUnavailable(on); });
    connect(choose, &QPushButton::clicked, this, &MediaExportDialog::chooseFolder);
    connect(stop_, &QPushButton::clicked, this, [this] { model_.stop(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { model_.cancelOrClose(); });
    connect(export_, &QPushButton::clicked, this, [this] { model_.start(); });
}

// Edits a copy and hands it back whole, so a control that changes one field leaves the others as
// the model has them, and the model changes only through its setter.
void MediaExportDialog::changeConversion(const std::function<void(ExportImageConversion &)> &edit)
{
    ExportImageConversion conversion = model_.conversion();
    edit(conversion);
    model_.setConversion(conversion);
    model_.prepare();
}

void MediaExportDialog::chooseFolder()
{
    // Model and plan are touched only in the callback, so the old destination stays until a folder
    // is delivered.
    presentExportFolderPanel(this, model_.destination().value_or(QString()), [this](const QString &folder) {
        model_.setDestination(folder);
        model_.prepare();
    });
}

// Redraws everything from the model and calls none of its setters, so it may run at any time and
// any number of times. A new control whose state comes from the model needs its line here.
void MediaExportDialog::refresh()
{
    const MediaExportDialogModel &m = model_;
    // Locks the whole form during a run; Stop sits in the footer outside this area and stays
    // clickable.
    scroll_->setEnabled(!m.running());
    summary_->setText(m.summary());
    source_->setText(QStringLiteral("From ") + m.sourceName()
                     + QStringLiteral(". Plain files only — no catalog is written."));

    // The blockers live until the function returns and keep the state set below from being
    // announced as a change. They must stand before the first setChecked.
    const QSignalBlocker blockers[] = {QSignalBlocker(mode_), QSignalBlocker(naming_), QSignalBlocker(metadata_),
                                       QSignalBlocker(skip_)};
    mode_->button(m.mode() == MediaExportMode::originals ? 0 : 1)->setChecked(true);
    const auto rows = mediaExportConversionRows(m.mode(), m.conversion().format);
    originalsNote_->setVisible(rows.originalsNote);
    conversion_->formatRow->setVisible(rows.format);
    conversion_->edgeRow->setVisible(rows.longestEdge);
    conversion_->sRGB->setVisible(rows.sRGB);
    conversion_->qualityRow->setVisible(rows.quality);
    conversion_->backgroundRow->setVisible(rows.background);
    conversion_->show(m.conversion());
    // The metadata toggle and the notes share one flag: they appear together for converted copies
    // and vanish together for originals.
    for (QWidget *note : std::initializer_list<QWidget *>{rotationNote_, metadata_, metadataNote_, unchangedNote_})
        note->setVisible(rows.notes);
    metadata_->setChecked(m.includesMetadata());
    metadataNote_->setText(rows.metadataNote);

    naming_->button(m.naming() == MediaExportNamingStyle::originalFilename ? 0 : 1)->setChecked(true);
    namingNote_->setText(m.naming() == MediaExportNamingStyle::originalFilename
                             ? QStringLiteral("Each file keeps its original name.")
                             : QStringLiteral("Numbered in the current display order, e.g. “001 Lost canal.jpg”."));
    destination_->setText(m.destination().value_or(QStringLiteral("No folder chosen")));

    checkStatus_->setText(m.status());
    // Without a plan the count is 0, which hides both the warning and the skip toggle until a plan
    // reports unavailable originals.
    const int unavailable = m.plan() ? m.plan()->unavailableCount() : 0;
    unavailable_->setVisible(unavailable > 0);
    skip_->setVisible(unavailable > 0);
    unavailable_->setText(mediaExportUnavailableText(unavailable));
    skip_->setChecked(m.skipUnavailable());

    const bool busy = m.checking() || m.running();
    spinner_->setVisible(busy);
    footerStatus_->setVisible(busy);
    // The footer has room for one line, so a status wider than 360 pixels loses its middle and
    // keeps its start and end. The Checks section shows the same text in full.
    footerStatus_->setText(footerStatus_->fontMetrics().elidedText(m.status(), Qt::ElideMiddle, 360));
    // Stop trades places with Cancel and Export, so a run in progress offers only Stop. A check
    // alone shows the spinner but leaves Cancel and Export in view.
    stop_->setVisible(m.running());
    // Once stopping has begun the button goes grey, so the request is not sent twice.
    stop_->setEnabled(!m.stopping());
    cancel_->setVisible(!m.running());
    export_->setVisible(!m.running());
    export_->setEnabled(m.canExport());

    // The result stays in the model across later signals, so the sheet_ test keeps a second sheet
    // from opening over the first. sheet_ is a QPointer and turns null if the sheet is destroyed.
    if (m.result() && !sheet_) {
        sheet_ = new MediaExportResultSheet(*m.result(), [this] { model_.cancelOrClose(); }, this);
        // open() returns at once, unlike exec(), so refresh does not wait inside a model signal
        // for the user to finish.
        sheet_->open();
    }
}

} // namespace pondlark
