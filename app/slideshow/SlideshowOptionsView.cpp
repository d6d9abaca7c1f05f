/*
 * Builds the options sheet and keeps its controls in step with settings that are held elsewhere
 * and reached only through the binding. A control's signal goes through change, which edits a
 * copy, writes it back if it differs and then calls refresh to load the controls from the binding
 * again. refresh blocks the signals of the switches and the scale box while it sets them, so
 * loading never counts as an edit. The title line fields are rebuilt only when their number no
 * longer matches the settings. The presenter section is created with the user defaults and does
 * not go through the binding here.
 */
#include "slideshow/SlideshowOptionsView.h"

#include "slideshow/PresenterOptionsSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pondlark {

namespace {

// The layout takes the box over once it belongs to a widget, so the returned pointer is for
// connecting and updating, not for deleting.
QCheckBox *addSwitch(QVBoxLayout *layout, const QString &title)
{
    auto *box = new QCheckBox(title);
    layout->addWidget(box);
    return box;
}

} // namespace

SlideshowOptionsView::SlideshowOptionsView(QWidget *window, Binding settings, UserDefaults &defaults,
                                           PresenterDisplaySource displays)
    : QDialog(window), binding_(std::move(settings))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Presentation Options"));
    // The size never follows the content, so a growing list of title lines has to scroll inside
    // the sheet.
    setFixedSize(440, 640);

    auto *sheet = new QVBoxLayout(this);
    sheet->setContentsMargins(0, 0, 0, 0);
    sheet->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    auto *title = new QLabel(tr("Presentation Options"));
    QFont titleFont = title->font();
    titleFont.setPointSize(15);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    doneButton_ = new QPushButton(tr("Done"));
    // Return presses Done wherever the focus is in the sheet.
    doneButton_->setDefault(true);
    doneButton_->setAutoDefault(true);
    header->addWidget(doneButton_);
    sheet->addLayout(header);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    sheet->addWidget(divider);

    auto *form = new QWidget;
    auto *sections = new QVBoxLayout(form);
    sections->setContentsMargins(12, 12, 12, 16);

    auto *titleSection = new QGroupBox(tr("Title Page"));
    auto *titleLayout = new QVBoxLayout(titleSection);
    titlePage_ = addSwitch(titleLayout, tr("Show title page when starting from the beginning"));
    // The line fields and their two buttons share one container, so that refresh can hide them
    // together and titleLineFields can find the fields by searching it.
    titleLinesBox_ = new QWidget;
    auto *linesOuter = new QVBoxLayout(titleLinesBox_);
    linesOuter->setContentsMargins(0, 0, 0, 0);
    // The rows have a layout of their own, apart from the buttons, because rebuildTitleLines
    // empties it completely.
    titleLinesLayout_ = new QVBoxLayout;
    linesOuter->addLayout(titleLinesLayout_);
    auto *lineButtons = new QHBoxLayout;
    auto *addLine = new QPushButton(tr("Add Line"));
    auto *removeEmpty = new QPushButton(tr("Remove Empty Lines"));
    for (QPushButton *button : {addLine, removeEmpty}) {
        // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
        // take Return away from Done.
        button->setAutoDefault(false);
        lineButtons->addWidget(button);
    }
    lineButtons->addStretch(1);
    linesOuter->addLayout(lineButtons);
    titleLayout->addWidget(titleLinesBox_);
    sections->addWidget(titleSection);

    auto *playback = new QGroupBox(tr("Playback"));
    auto *playbackLayout = new QVBoxLayout(playback);
    autoPlay_ = addSwitch(playbackLayout, tr("Auto play"));
    auto *stepper = new QHBoxLayout;
    interval_ = new QLabel;
    auto *less = new QToolButton;
    less->setText(QStringLiteral("−"));
    less->setAccessibleName(tr("Shorter interval"));
    auto *more = new QToolButton;
    more->setText(QStringLiteral("+"));
    more->setAccessibleName(tr("Longer interval"));
    stepper->addWidget(interval_);
    stepper->addStretch(1);
    stepper->addWidget(less);
    stepper->addWidget(more);
    playbackLayout->addLayout(stepper);
    loop_ = addSwitch(playbackLayout, tr("Loop"));
    random_ = addSwitch(playbackLayout, tr("Random"));
    sections->addWidget(playback);

    auto *display = new QGroupBox(tr("Display"));
    auto *displayLayout = new QVBoxLayout(display);
    auto *scaleRow = new QFormLayout;
    fitMode_ = new QComboBox;
    // The two choices read the same in every language.
    fitMode_->addItem(QStringLiteral("Fit"));
    fitMode_->addItem(QStringLiteral("Fill"));
    scaleRow->addRow(tr("Image Scale"), fitMode_);
    displayLayout->addLayout(scaleRow);
    controlsHidden_ = addSwitch(displayLayout, tr("Hide controls by default"));
    sections->addWidget(display);

    presenter_ = new PresenterOptionsSection(defaults, std::move(displays));
    sections->addWidget(presenter_);
    sections->addStretch(1);
    auto *scroll = new QScrollArea;
    // Lets the form follow the width of the scroll area instead of staying at its own size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(form);
    sheet->addWidget(scroll, 1);

    connect(doneButton_, &QPushButton::clicked, this, &SlideshowOptionsView::done);
    connect(addLine, &QPushButton::clicked, this, &SlideshowOptionsView::addTitleLine);
    connect(removeEmpty, &QPushButton::clicked, this, &SlideshowOptionsView::removeEmptyTitleLines);
    connect(less, &QToolButton::clicked, this, [this] { stepInterval(-1); });
    connect(more, &QToolButton::clicked, this, [this] { stepInterval(1); });
    connect(titlePage_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](SlideshowSettings &s) { s.titlePageEnabled = on; }); });
    connect(autoPlay_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](SlideshowSettings &s) { s.autoPlay = on; }); });
    connect(loop_, &QCheckBox::toggled, this, [this](bool on) { change([on](SlideshowSettings &s) { s.loop = on; }); });
    connect(random_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](SlideshowSettings &s) { s.random = on; }); });
    connect(controlsHidden_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](SlideshowSettings &s) { s.controlsHiddenByDefault = on; }); });
    // activated reports only a choice made by the user. The index follows the order in which the
    // items were added: 0 is Fit and 1 is Fill.
    connect(fitMode_, &QComboBox::activated, this, [this](int index) {
        change([index](SlideshowSettings &s) { s.fitMode = index == 1 ? SlideshowFitMode::fill : SlideshowFitMode::fit; });
    });
    // The connections come first and the first load last. Building the rows here means refresh
    // finds the field count already right and does not build them twice.
    rebuildTitleLines();
    refresh();
}

SlideshowOptionsView::~SlideshowOptionsView() = default;

// The single way from the title page, playback and display controls to the settings. An edit that
// leaves the settings equal is dropped without a write or a refresh. After a write, refresh reads
// the binding again, so the controls show what was actually kept.
void SlideshowOptionsView::change(const std::function<void(SlideshowSettings &)> &edit)
{
    SlideshowSettings edited = settings();
    edit(edited);
    if (edited == settings())
        return;
    binding_.set(edited);
    refresh();
}

void SlideshowOptionsView::refresh()
{
    const SlideshowSettings current = settings();
    for (const auto &[box, on] : {std::pair{titlePage_, current.titlePageEnabled}, std::pair{autoPlay_, current.autoPlay},
                                  std::pair{loop_, current.loop}, std::pair{random_, current.random},
                                  std::pair{controlsHidden_, current.controlsHiddenByDefault}}) {
        // Without the blocker, setChecked would emit toggled and start another change from inside
        // this refresh.
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }
    {
        const QSignalBlocker blocker(fitMode_);
        fitMode_->setCurrentIndex(current.fitMode == SlideshowFitMode::fill ? 1 : 0);
    }
    // The lines stay in the settings while the switch hides their fields.
    titleLinesBox_->setVisible(current.titlePageEnabled);
    // Only the count is compared. Typing in a line keeps the count, so the field being edited,
    // whose signal led here, is not deleted under the cursor; adding or removing lines changes it
    // and rebuilds the rows.
    if (titleLineFields().size() != current.titleLines.size())
        rebuildTitleLines();
    // Whole seconds, the fraction dropped; a stored interval beyond any count of seconds is
    // printed as a number.
    const double seconds = current.intervalSeconds;
    // The range is tested before the cast, since converting a double that does not fit, an
    // infinity or a NaN to an integer is undefined. An interval of 5.7 is shown as 5.
    const QString count = std::isfinite(seconds) && std::abs(seconds) < 1e15
                              ? QString::number(static_cast<qint64>(std::trunc(seconds)))
                              : QString::number(seconds);
    interval_->setText(tr("Interval: %1 sec").arg(count));
}

void SlideshowOptionsView::rebuildTitleLines()
{
    // takeAt hands the item over without deleting it or its widget, so both are deleted here; it
    // returns null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = titleLinesLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList lines = settings().titleLines;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        auto *row = new QWidget;
        auto *rowLayout = new QFormLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *field = new QLineEdit(lines[index]);
        rowLayout->addRow(tr("Line %1").arg(index + 1), field);
        // textEdited is emitted for typing but not for setText. The index is captured by value and
        // stays right because a change in the number of lines rebuilds every row.
        connect(field, &QLineEdit::textEdited, this, [this, index](const QString &text) {
            change([index, &text](SlideshowSettings &s) {
                // Guards against settings that have become shorter behind the binding since this
                // row was built.
                if (index < s.titleLines.size())
                    s.titleLines[index] = text;
            });
        });
        titleLinesLayout_->addWidget(row);
    }
}

// Searches the widget tree on every call, so no list of fields has to be kept up to date across
// rebuilds.
QList<QLineEdit *> SlideshowOptionsView::titleLineFields() const
{
    return titleLinesBox_->findChildren<QLineEdit *>();
}

QString SlideshowOptionsView::intervalLabel() const
{
    return interval_->text();
}

// The new line is empty and changes the count, which makes refresh build a field for it.
void SlideshowOptionsView::addTitleLine()
{
    change([](SlideshowSettings &s) { s.titleLines.append(QString()); });
}

// Takes over only the title lines of the normalised settings; the other values stay as they are
// until Done normalises everything.
void SlideshowOptionsView::removeEmptyTitleLines()
{
    change([](SlideshowSettings &s) { s.titleLines = s.normalized().titleLines; });
}

void SlideshowOptionsView::stepInterval(int seconds)
{
    change([seconds](SlideshowSettings &s) {
        // The fraction survives a step within the bounds: 5.7 becomes 6.7, while 119.5 plus 1 is
        // cut to 120.
        const double stepped = std::clamp(s.intervalSeconds + seconds, double(stepperMinimum), double(stepperMaximum));
        s.intervalSeconds = std::max(stepped, 1.0);
    });
}

void SlideshowOptionsView::done()
{
    // Written straight to the binding without a refresh, as the sheet closes right after.
    binding_.set(settings().normalized());
    accept();
}

} // namespace pondlark
