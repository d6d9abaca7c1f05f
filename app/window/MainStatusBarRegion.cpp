// The status bar's texts and their widgets.
#include "window/MainStatusBarRegion.h"

#include "appearance/AppPalette.h"
#include "appearance/WrappedLines.h"
#include "appearance/views/RegionColors.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "settings/views/UpdateCheckCoordinator.h"
#include "window/PondlarkToolbar.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace pondlark {

namespace {

const QString matchHelp = QStringLiteral("Metadata includes titles, keywords, captions and generation prompts. "
                                         "A prompt match does not establish what is visible in the image.");

// The switch has no default, so a compiler can warn about a new enumerator that is not handled.
// The value both leaves the switch and takes the return below it.
QString matchText(SemanticQueryRanker::ResultProvenance provenance)
{
    switch (provenance) {
    case SemanticQueryRanker::ResultProvenance::image:
        return QStringLiteral("Match: image");
    case SemanticQueryRanker::ResultProvenance::metadata:
        return QStringLiteral("Match: metadata");
    case SemanticQueryRanker::ResultProvenance::both:
        break;
    }
    return QStringLiteral("Match: image and metadata");
}

// Builds the text from right to left. With 120 items, 30 displayed in a filtered view and 2
// selected, it reads "2 selected / 30 shown / 120 items". A single selected item is not mentioned.
// While a catalog is opening, the count of items read replaces all of this.
QString countsText(const StatusBarInputs &inputs)
{
    if (inputs.isOpeningCatalog) {
        if (!inputs.openingItemCount)
            return QStringLiteral("Reading catalog…");
        // QLocale writes the number in the user's format, which may include group separators; the
        // counts below use QString::number, which adds none.
        return QLocale().toString(qlonglong(*inputs.openingItemCount)) + QStringLiteral(" items read");
    }
    const QString total = QString::number(inputs.catalogItemCount) + QStringLiteral(" items");
    const QString base = inputs.isViewFiltered
                             ? QString::number(inputs.displayedCount) + QStringLiteral(" shown / ") + total
                             : total;
    if (inputs.selectionCount >= 2)
        return QString::number(inputs.selectionCount) + QStringLiteral(" selected / ") + base;
    return base;
}

// The application font at 12 px, monospaced for the counts.
QFont barFont(bool monospaced)
{
    // The size is set in pixels for both families, so the counts and the sentences keep the same
    // nominal size whatever size the system fonts have.
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QApplication::font();
    font.setPixelSize(12);
    return font;
}

// A label that asks for its whole text on one line and, when the row cannot give it that, goes
// on to further lines, broken where a word ends; only a text longer than all of them is cut, at
// its end, and then reads whole in its tooltip. Widths are measured unrounded: a label given the
// rounded width of its text would find the text a fraction of a pixel too wide and cut it.
class StatusLineLabel : public QLabel {
public:
    // The most lines a sentence takes: a result or refusal of a few clauses, read in full beside
    // the counts at the window's first size.
    static constexpr int maximumLines = 4;

    using QLabel::QLabel;

    // Told when the text needs a line more or fewer, so the bar can make room.
    std::function<void(int)> onLineCountChanged;
    // Told the text each time it is drawn.
    std::function<void(const QString &)> onDrawn;

    // The text is kept in fullText_ and not handed to QLabel, because this class wraps and draws
    // it itself. QLabel::text() therefore does not return it.
    void setFullText(const QString &text)
    {
        if (text == fullText_)
            return;
        fullText_ = text;
        // The layout cache compares widths only. Without this reset a new text at an unchanged
        // width would be drawn with the old lines.
        laidOutWidth_ = -1;
        // Wraps the new text at the present width and updates the tooltip and the bar's height
        // before the layout is asked to read the size hint again.
        noteLayout();
        updateGeometry();
        update();
    }
    const QString &fullText() const { return fullText_; }
    // What is drawn, the lines as one text.
    QString shownText() const { return laidOut().shown(fullText_); }
    int lineCount() const { return int(laidOut().lines.size()); }

    // A minimum width of 0 lets the row squeeze this label down when space runs out; the wrapping
    // then makes up for the lost width.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }
    // The width is that of the whole text on one line, rounded up with one pixel to spare: a text
    // 100.3 wide asks for 102 plus margins. The height instead follows the number of lines at the
    // present width.
    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(fullText_))) + 1 + margins.left() +
                    margins.right(),
                fontMetrics().height() * lineCount()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        const WrappedLines &wrapped = laidOut();
        const QRectF area(contentsRect());
        const double line = fontMetrics().height();
        // Centres the block of lines vertically. In an area 40 high, two lines of 15 leave 10
        // over, so they start 5 and 20 below the top.
        double top = area.top() + (area.height() - line * double(wrapped.lines.size())) / 2;
        for (const QString &each : wrapped.lines) {
            painter.drawText(QRectF(area.left(), top, area.width(), line),
                             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, each);
            top += line;
        }
        // The full text is reported even when the drawn lines are cut, so that the receiver can
        // compare it with the text that was set.
        if (onDrawn)
            onDrawn(fullText_);
    }
    // A new width can change the number of lines and whether the text is whole, so both are
    // checked again.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        noteLayout();
    }
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // Another font breaks the lines elsewhere at the same width, which the cache cannot notice
        // by itself.
        if (event->type() == QEvent::FontChange) {
            laidOutWidth_ = -1;
            noteLayout();
        }
    }

private:
    // Wraps on demand and keeps the result until the width changes or laidOutWidth_ is reset. The
    // cache members are mutable because const methods such as sizeHint and shownText come through
    // here.
    const WrappedLines &laidOut() const
    {
        const int width = contentsRect().width();
        if (width != laidOutWidth_) {
            laidOutWidth_ = width;
            wrapped_ = WrappedLines::of(fullText_, font(), width, maximumLines);
        }
        return wrapped_;
    }
    void noteLayout()
    {
        // A sentence cut short is never lost: the whole of it is one hover away.
        const QString tip = laidOut().whole ? QString() : fullText_;
        if (toolTip() != tip)
            setToolTip(tip);
        // The callback changes the height of the bar, which can bring further resize events to
        // this label. The new count is stored before the call, so a nested pass with the same
        // count does not call again.
        const int count = lineCount();
        if (count != shownLineCount_) {
            shownLineCount_ = count;
            if (onLineCountChanged)
                onLineCountChanged(count);
        }
    }

    QString fullText_;
    // Starts at 1 to agree with the one-line height the bar is given in its constructor.
    int shownLineCount_ = 1;
    mutable int laidOutWidth_ = -1;
    mutable WrappedLines wrapped_;
};

QPushButton *linkButton(QWidget *parent, const QString &help)
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setFont(barFont(false));
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(plainHelpText(help));
    // A click leaves the keyboard focus where it was, for instance in a text field.
    button->setFocusPolicy(Qt::NoFocus);
    // A plain button: its title and nothing around it.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0px; background: transparent; }"));
    // Starts hidden; showContent makes the button visible once there is something for it to offer.
    button->hide();
    return button;
}

} // namespace

// Turns the inputs into texts without touching a widget. One source wins the status line: running
// work, then builds, then the availability check, then the semantic search, and last the plain
// status text. A lower source reappears when those above it have no text.
StatusBarContent statusBarContent(const StatusBarInputs &inputs)
{
    StatusBarContent content;
    if (inputs.workProgressText)
        content.statusLine = *inputs.workProgressText;
    else if (const std::optional<QString> build = inputs.builds.firstText())
        content.statusLine = *build;
    else if (inputs.availabilityText)
        content.statusLine = *inputs.availabilityText;
    // Shown while its query is in the search field, so that a search that cannot rank says so.
    else if (inputs.semanticSearchStatus)
        content.statusLine = *inputs.semanticSearchStatus;
    else
        content.statusLine = inputs.statusText;

    // The bar chooses its source separately from the line. If work reports a text but no fraction
    // while previews are at 0.4, the line shows the work and the bar shows 0.4, named as preview
    // generation for assistive technology.
    const std::optional<double> fraction =
        inputs.progressFraction ? inputs.progressFraction : inputs.builds.previewBuildProgressFraction;
    if (fraction) {
        // Keeps the value within what the bar can show: 1.2 becomes 1.0 and a negative fraction
        // becomes 0.
        content.progressFraction = std::clamp(*fraction, 0.0, 1.0);
        if (!inputs.progressFraction)
            content.progressAccessibleName = QStringLiteral("Preview generation progress");
        else if (inputs.workProgressText)
            content.progressAccessibleName = *inputs.workProgressText;
        else
            content.progressAccessibleName = QStringLiteral("Operation progress");
    }

    content.showsStop = inputs.canStopWork;
    if (inputs.selectedItemMatch)
        content.matchLabel = matchText(*inputs.selectedItemMatch);
    if (inputs.availableUpdateName)
        content.updateLinkTitle = *inputs.availableUpdateName + QStringLiteral(" is available — Show…");
    // A count of 0 leaves the title unset, which hides the link. A count of 1 gives "1 original
    // unavailable", and 3 gives "3 originals unavailable".
    if (inputs.missingOriginalCount > 0)
        content.unavailableOriginalsLinkTitle =
            QString::number(inputs.missingOriginalCount) +
            (inputs.missingOriginalCount == 1 ? QStringLiteral(" original") : QStringLiteral(" originals")) +
            QStringLiteral(" unavailable");
    content.countsText = countsText(inputs);
    return content;
}

// The models are held by reference and must outlive the region. The widgets are added in the order
// they stand from left to right.
MainStatusBarRegion::MainStatusBarRegion(CatalogBrowserModel &browser, CatalogDocumentController &document,
                                         WindowStatusModel &status, UpdateCheckCoordinator &updates,
                                         DocumentBuildProgressSource builds, StatusBarActions actions,
                                         QWidget *parent)
    : WindowRegion(QStringLiteral("statusbar"), parent), browser_(browser), document_(document), status_(status),
      updates_(updates), builds_(std::move(builds)), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("statusBarRegion"));
    setAutoFillBackground(true);
    setFixedHeight(barHeight);
    // Only this action has a fallback. An empty locateMissingOriginals stays empty, and a click on
    // its link then does nothing.
    if (!actions_.showAvailableUpdate)
        actions_.showAvailableUpdate = [&updates] { updates.showAvailableUpdate(); };

    auto *row = new QHBoxLayout(this);
    // The separator line takes the top point.
    row->setContentsMargins(horizontalPadding, 1, horizontalPadding, 0);
    row->setSpacing(spacing);

    // The concrete type is kept in a local variable because the two callbacks below belong to it,
    // while the member is used as a plain label. Both are set before the first evaluation, so the
    // first text already reaches them.
    auto *statusLine = new StatusLineLabel(this);
    statusLabel_ = statusLine;
    statusLabel_->setFont(barFont(false));
    // Each further line makes the bar taller by one line, and gives it back when it goes.
    statusLine->onLineCountChanged = [this, statusLine](int lines) {
        // Three lines of 15 pixels give barHeight plus 30; a single line gives exactly barHeight.
        setFixedHeight(barHeight + (lines - 1) * statusLine->fontMetrics().height());
    };
    // Progress and builds take the line while they run: only the status text itself counts as shown.
    // A text cut short is shown all the same: the rest is in its tooltip.
    statusLine->onDrawn = [this](const QString &text) {
        // The comparison is made when the text is drawn. A status text that was replaced or
        // covered by progress before it could be painted is therefore not noted as shown.
        if (text == status_.statusText())
            status_.noteStatusTextShown(text);
    };
    // Its whole width while there is room; the first to give way, at its end, when there is not.
    statusLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(statusLabel_);

    progressBar_ = new QProgressBar(this);
    // A thousand steps let the bar move by tenths of a percent; showContent scales the fraction to
    // this range.
    progressBar_->setRange(0, 1000);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedWidth(progressBarWidth);
    progressBar_->setFixedHeight(6);
    progressBar_->hide();
    row->addWidget(progressBar_);

    stopButton_ = linkButton(this, QStringLiteral("Stop the work after the file at hand; what is done is kept"));
    stopButton_->setText(QStringLiteral("Stop"));
    connect(stopButton_, &QPushButton::clicked, this, [this] { status_.stopWork(); });
    row->addWidget(stopButton_);

    matchLabel_ = new QLabel(this);
    matchLabel_->setFont(barFont(false));
    matchLabel_->setToolTip(plainHelpText(matchHelp));
    matchLabel_->hide();
    row->addWidget(matchLabel_);

    // The stretch takes the free width, which keeps the links and the counts at the right end of
    // the row.
    row->addStretch(1);

    updateLink_ = linkButton(this, QStringLiteral("Open Check for Updates to read what changed and download it"));
    connect(updateLink_, &QPushButton::clicked, this, [this] {
        if (actions_.showAvailableUpdate)
            actions_.showAvailableUpdate();
    });
    row->addWidget(updateLink_);

    unavailableLink_ = linkButton(this, QStringLiteral("Review unavailable originals and locate replacement files"));
    connect(unavailableLink_, &QPushButton::clicked, this, [this] {
        if (actions_.locateMissingOriginals)
            actions_.locateMissingOriginals();
    });
    row->addWidget(unavailableLink_);

    countsLabel_ = new QLabel(this);
    countsLabel_->setFont(barFont(true));
    row->addWidget(countsLabel_);

    // These objects supply the inputs and trigger a new evaluation when they change. The build
    // progress comes from a plain function that has no signal to observe here and is read at each
    // evaluation.
    observe(&browser_, &CatalogBrowserModel::objectWillChange);
    observe(&document_, &CatalogDocumentController::objectWillChange);
    observe(&document_.sessionHolder(), &CatalogDocumentSessionHolder::objectWillChange);
    observe(&status_, &WindowStatusModel::changed);
    observe(&updates_, &UpdateCheckCoordinator::changed);
    // Needs both link buttons to exist, since it sets their style sheets.
    applyColors();
    evaluateNow();
}

MainStatusBarRegion::~MainStatusBarRegion() = default;

QString MainStatusBarRegion::shownStatusLine() const
{
    // The cast relies on the constructor, which creates statusLabel_ as a StatusLineLabel;
    // showContent relies on it too.
    return static_cast<const StatusLineLabel *>(statusLabel_)->shownText();
}

QSize MainStatusBarRegion::sizeHint() const
{
    // The hint stays at the height of one line. The height in use comes from setFixedHeight, which
    // the line count callback adjusts.
    return {QWidget::sizeHint().width(), barHeight};
}

StatusBarInputs MainStatusBarRegion::currentInputs()
{
    StatusBarInputs inputs;
    inputs.statusText = status_.statusText();
    inputs.workProgressText = status_.workProgressText();
    inputs.progressFraction = status_.progressFraction();
    inputs.canStopWork = status_.canStopWork();
    // Without a progress source the build inputs keep their defaults.
    if (builds_)
        inputs.builds = builds_();
    inputs.availabilityText = browser_.scans().availabilityProgressText();
    inputs.semanticSearchStatus = browser_.semanticRanks().semanticSearchStatus();
    // The match label speaks for the selected item alone. With nothing selected, or with no
    // provenance recorded for that item, the input stays empty and the label is hidden.
    if (const std::optional<Uuid> &selected = browser_.selection().selectedItemID()) {
        const auto &provenance = browser_.semanticRanks().semanticRankProvenanceByItemID();
        if (const auto found = provenance.find(*selected); found != provenance.end())
            inputs.selectedItemMatch = found->second;
    }
    if (const std::optional<UpdateRelease> &release = updates_.availableUpdate())
        inputs.availableUpdateName = release->displayName();
    inputs.missingOriginalCount = std::int64_t(browser_.scans().missingOriginalFileItemIDs().size());
    // The item count is itself optional: until it is known the bar reads "Reading catalog…", and
    // afterwards it gives the number of items read.
    if (const std::optional<CatalogOpeningState> &opening = document_.opening().openingCatalog()) {
        inputs.isOpeningCatalog = true;
        inputs.openingItemCount = opening->itemCount;
    }
    // Collecting the inputs also has an effect: this call may schedule a smart set evaluation. It
    // comes before the displayed count is read.
    browser_.scheduleSmartEvaluationIfNeeded();
    inputs.displayedCount = std::int64_t(browser_.displayed().displayedSnapshot().itemIDs.size());
    inputs.catalogItemCount = std::int64_t(document_.session()->items().size());
    inputs.selectionCount = browser_.selection().selectionCount();
    inputs.isViewFiltered = browser_.filters().isCurrentViewNarrowed();
    return inputs;
}

void MainStatusBarRegion::evaluate()
{
    StatusBarContent content = statusBarContent(currentInputs());
    // hasShown_ is needed for the first run, when the content could equal the default content_ and
    // the widgets would otherwise never be filled. After that an equal content returns early and
    // spares the widgets needless updates.
    if (hasShown_ && content == content_)
        return;
    hasShown_ = true;
    // The local content is moved from here, so the widgets must be filled from the member.
    content_ = std::move(content);
    showContent(content_);
}

void MainStatusBarRegion::showContent(const StatusBarContent &content)
{
    static_cast<StatusLineLabel *>(statusLabel_)->setFullText(content.statusLine);
    // Assistive technology gets the whole sentence, even when the drawn lines are cut.
    statusLabel_->setAccessibleName(content.statusLine);
    progressBar_->setVisible(content.progressFraction.has_value());
    if (content.progressFraction) {
        // Adding a half before the conversion rounds to the nearest step: 0.3337 becomes 334.2 and
        // then 334. This is right for values that are not negative, which the clamp in
        // statusBarContent ensures.
        progressBar_->setValue(int(*content.progressFraction * 1000.0 + 0.5));
        progressBar_->setAccessibleName(content.progressAccessibleName);
    }
    stopButton_->setVisible(content.showsStop);
    matchLabel_->setVisible(content.matchLabel.has_value());
    // An absent text also clears the label, so no earlier match remains in the hidden widget; the
    // two links are treated the same way.
    matchLabel_->setText(content.matchLabel.value_or(QString()));
    updateLink_->setVisible(content.updateLinkTitle.has_value());
    updateLink_->setText(content.updateLinkTitle.value_or(QString()));
    unavailableLink_->setVisible(content.unavailableOriginalsLinkTitle.has_value());
    unavailableLink_->setText(content.unavailableOriginalsLinkTitle.value_or(QString()));
    countsLabel_->setText(content.countsText);
}

void MainStatusBarRegion::applyColors()
{
    applyRegionColors(*this, SidebarBackgroundColor(), &SecondaryTextGray());
    // The links' style sheet would otherwise draw them in the style's button colour.
    const QString linkStyle = QStringLiteral("QPushButton { border: none; padding: 0px; background: transparent; "
                                             "color: %1; }")
                                  .arg(SecondaryTextGray().resolve(QApplication::palette()).name());
    // Setting a style sheet makes Qt style the widget again, so an unchanged sheet is skipped. One
    // comparison serves both links, because they start with the same sheet and are changed
    // together. That first sheet names no colour, so the first call does set them.
    if (updateLink_->styleSheet() != linkStyle) {
        updateLink_->setStyleSheet(linkStyle);
        unavailableLink_->setStyleSheet(linkStyle);
    }
}

void MainStatusBarRegion::changeEvent(QEvent *event)
{
    WindowRegion::changeEvent(event);
    if (isPaletteChange(*event))
        applyColors();
}

void MainStatusBarRegion::paintEvent(QPaintEvent *event)
{
    // The base class paints first, so that the separator lies on top of its background. The row's
    // top margin of 1 keeps the widgets clear of the line.
    WindowRegion::paintEvent(event);
    QPainter painter(this);
    // The colour is resolved at each paint, so the line follows the current palette without a
    // stored colour.
    painter.fillRect(QRect(0, 0, width(), 1), SeparatorGray().resolve(QApplication::palette()));
}

} // namespace pondlark
