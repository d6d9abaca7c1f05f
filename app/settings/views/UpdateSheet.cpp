// The update window's content, rebuilt when the phase changes and updated in place while a
// download reports its progress.
#include "settings/views/UpdateSheet.h"

#include "platform/ByteCountFormatter.h"
#include "platform/Workspace.h"
#include "settings/UpdateNotesText.h"
#include "settings/UpdateSheetModel.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace pondlark {

namespace {

using Case = UpdateSheetPhase::Case;

// Makes a flat push button look like a link. Auto-default is off so that focusing it in a dialog
// does not make it the button that Return presses.
QPushButton *linkButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; padding: 0; "
                                         "text-align: left; }"));
    return button;
}

// Empties a layout at every depth but leaves the layout itself in place for reuse. Spacers have
// neither widget nor inner layout and are simply deleted.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // A button of the old phase may be the one whose click brought the new one.
        if (QWidget *widget = item->widget()) {
            // Hidden at once, because the deletion waits for the event loop and the old widget
            // would otherwise show beside the new ones.
            widget->hide();
            widget->deleteLater();
        }
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        // For a nested layout the item is the layout itself, which has just been emptied.
        delete item;
    }
}

} // namespace

// Builds the parts that stay for the sheet's whole life: the phase area, the divider, the weekly
// checkbox and the button row. rebuild fills only the phase area and the button row. The model is
// held by reference and must outlive the sheet.
UpdateSheet::UpdateSheet(UpdateSheetModel &model, QString updateHost, QWidget *parent)
    : QWidget(parent), model_(model)
{
    setFixedWidth(sheetWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    phaseArea_ = new QWidget(this);
    phaseLayout_ = new QVBoxLayout(phaseArea_);
    phaseLayout_->setContentsMargins(0, 0, 0, 0);
    phaseLayout_->setSpacing(14);
    // The 48 is the left and right margins of 24 each, so the phase area fills the remaining
    // width.
    phaseArea_->setFixedWidth(sheetWidth - 48);
    layout->addWidget(phaseArea_);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    weeklyCheck_ = new QCheckBox(QStringLiteral("Check for updates once a week when Pondlark starts"), this);
    QFont callout = weeklyCheck_->font();
    callout.setPointSizeF(callout.pointSizeF() - 1);
    weeklyCheck_->setFont(callout);
    const QString host = updateHost.isEmpty() ? QStringLiteral("the update server") : updateHost;
    weeklyCheck_->setToolTip(QStringLiteral("Off by default. When on, Pondlark fetches one small file from ") + host
                             + QStringLiteral(" at most once a week. The request says nothing about you or this "
                                              "computer; you are told only when a newer build exists."));
    // Set before the connection below, so showing the stored choice does not write it back.
    weeklyCheck_->setChecked(model_.weeklyCheckEnabled());
    connect(weeklyCheck_, &QCheckBox::toggled, this, [this](bool on) { model_.setWeeklyCheckEnabled(on); });
    layout->addWidget(weeklyCheck_);

    buttonRow_ = new QHBoxLayout;
    layout->addLayout(buttonRow_);

    // Connected to every change of the model, progress included; rebuild itself decides between a
    // full redraw and an update in place.
    connect(&model_, &UpdateSheetModel::changed, this, &UpdateSheet::rebuild);
    rebuild();
}

QString UpdateSheet::downloadingText(const QString &build, double fraction)
{
    // Truncated, so 100% appears only when the fraction reaches 1: 0.999 gives 99.9 and shows 99.
    // The clamp turns 1.2 into 100 and -0.1 into 0.
    const int percent = std::clamp(int(std::trunc(fraction * 100)), 0, 100);
    return QStringLiteral("Downloading Pondlark-") + build + QStringLiteral(".zip to your Downloads folder… ")
           + QString::number(percent) + u'%';
}

// Adds a plain-text label and records it in phaseLabels_ for phaseTexts. sizeChange is in points
// relative to the default font, and 0 keeps that size.
QLabel *UpdateSheet::addLabel(QVBoxLayout *into, const QString &text, bool wrapping, bool secondary, int sizeChange,
                              bool bold)
{
    // Made without a parent; the widget that owns the layout takes it over, at the latest when a
    // nested layout is added to the phase layout.
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrapping);
    QFont font = label->font();
    if (sizeChange)
        font.setPointSizeF(font.pointSizeF() + sizeChange);
    font.setBold(bold);
    label->setFont(font);
    if (secondary) {
        QPalette palette = label->palette();
        // Copies the placeholder colour into this label's own text colour, leaving other widgets
        // as they are.
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        label->setPalette(palette);
    }
    into->addWidget(label);
    phaseLabels_.push_back(label);
    return label;
}

// Takes the release from the model's current phase, so it is called only for phases that carry
// one: available, downloading, downloaded and downloadFailed.
void UpdateSheet::addReleaseHeader(QVBoxLayout *into)
{
    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    const UpdateSheetModel::Running &running = model_.running();
    addLabel(header, model_.phase().release.displayName() + QStringLiteral(" is available"), true, false, 1, true);
    // The running label names this copy; a build without one names its title instead.
    const QString have = running.releaseLabel.isEmpty() ? running.title : running.releaseLabel;
    addLabel(header, QStringLiteral("You have ") + have + QStringLiteral(" (build ") + running.build + QStringLiteral(")."),
             true, true);
    into->addLayout(header);
}

// Buttons appear from left to right in the order of the calls. The connection holds the action; a
// click may lead to rebuild, but the button is then deleted later, so the action survives its own
// run.
QPushButton *UpdateSheet::addButton(const QString &title, std::function<void()> action)
{
    auto *button = new QPushButton(title, this);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    buttonRow_->addWidget(button);
    buttons_.push_back(button);
    return button;
}

void UpdateSheet::rebuild()
{
    // A copy, so everything drawn below comes from one state of the phase.
    const UpdateSheetPhase phase = model_.phase();
    // toggled fires only if the state differs, and then it hands the model the value it already
    // has.
    weeklyCheck_->setChecked(model_.weeklyCheckEnabled());
    // Progress reports arrive while the same phase is shown, so only the bar and its text change.
    // This keeps the Cancel button alive, even while it is being pressed. The first downloading
    // report fails the shownKind_ test and builds the phase in full.
    if (phase.kind == Case::downloading && shownKind_ == int(Case::downloading) && progress_) {
        // The bar counts thousandths and rounds, while the text truncates to percent: 0.4256 sets
        // the bar to 426 and the text to 42%.
        progress_->setValue(int(std::lround(phase.fraction * 1000)));
        downloadingLabel_->setText(downloadingText(phase.release.build, phase.fraction));
        return;
    }
    shownKind_ = int(phase.kind);
    clearLayout(phaseLayout_);
    clearLayout(buttonRow_);
    // The old labels and buttons are waiting to be deleted, so every reference to them is dropped
    // before the new phase adds its own.
    phaseLabels_.clear();
    buttons_.clear();
    escapeButton_ = defaultButton_ = nullptr;
    progress_ = nullptr;
    downloadingLabel_ = nullptr;
    // clearLayout removed the previous stretch as well; it goes in first to push the buttons to
    // the right.
    buttonRow_->addStretch(1);

    const UpdateSheetModel::Running &running = model_.running();
    // The button actions hold the model through a guarded pointer, so a click after its deletion
    // does nothing.
    QPointer<UpdateSheetModel> model(&model_);
    const auto dismiss = [model] {
        if (model)
            model->dismiss();
    };
    // The actions keep their own copy of the release, independent of what the model's phase holds
    // when they run.
    const UpdateRelease release = phase.release;
    const auto download = [model, release] {
        if (model)
            model->download(release);
    };
    switch (phase.kind) {
    case Case::checking: {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->setContentsMargins(0, 8, 0, 8);
        auto *spinner = new QProgressBar;
        // Equal limits of 0 turn the bar into a busy indicator without a value.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(48, 12);
        row->addWidget(spinner);
        auto *column = new QVBoxLayout;
        addLabel(column, QStringLiteral("Checking for updates…"), false, false);
        row->addLayout(column, 1);
        phaseLayout_->addLayout(row);
        // The only button of this phase, and not a default one, so Return does nothing while the
        // check runs.
        escapeButton_ = addButton(QStringLiteral("Cancel"), dismiss);
        break;
    }
    case Case::upToDate: {
        auto *stack = new QVBoxLayout;
        stack->setSpacing(6);
        addLabel(stack, QStringLiteral("You’re up to date"), false, false, 1, true);
        addLabel(stack, running.title + QStringLiteral(" (build ") + running.build + u')', true, true);
        phaseLayout_->addLayout(stack);
        // There is nothing to cancel here, so only Return has a button and Escape has no effect.
        defaultButton_ = addButton(QStringLiteral("OK"), dismiss);
        break;
    }
    case Case::error: {
        auto *stack = new QVBoxLayout;
        stack->setSpacing(6);
        addLabel(stack, QStringLiteral("Could not check for updates"), false, false, 1, true);
        addLabel(stack, phase.message, true, true);
        phaseLayout_->addLayout(stack);
        escapeButton_ = addButton(QStringLiteral("Close"), dismiss);
        // Starts a new check on the same model; the sheet redraws when the model reports its
        // change, and the window stays open.
        defaultButton_ = addButton(QStringLiteral("Retry"), [model] {
            if (model)
                model->check();
        });
        break;
    }
    case Case::available: {
        addReleaseHeader(phaseLayout_);
        auto *notesStack = new QVBoxLayout;
        notesStack->setSpacing(8);
        auto *box = new QScrollArea;
        // Lets the notes take the width of the viewport, so long lines wrap instead of needing the
        // horizontal bar, which is off.
        box->setWidgetResizable(true);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setFrameShape(QFrame::StyledPanel);
        box->setBackgroundRole(QPalette::Base);
        auto *notes = new QWidget;
        notes->setBackgroundRole(QPalette::Base);
        auto *notesLayout = new QVBoxLayout(notes);
        notesLayout->setContentsMargins(12, 12, 12, 12);
        notesLayout->setSpacing(6);
        for (const UpdateNotesText::Line &line : UpdateNotesText::lines(release.notesMarkdown)) {
            auto *label = new QLabel;
            label->setTextFormat(Qt::RichText);
            // Rich text would otherwise collapse runs of spaces; pre-wrap keeps them and still
            // wraps long lines.
            label->setText(QStringLiteral("<span style=\"white-space: pre-wrap\">") + line.html
                           + QStringLiteral("</span>"));
            label->setWordWrap(true);
            // Allows selecting the text and following links by mouse or keyboard.
            label->setTextInteractionFlags(Qt::TextBrowserInteraction);
            // Links are opened by the desktop, never followed inside the program.
            label->setOpenExternalLinks(false);
            connect(label, &QLabel::linkActivated, label, [](const QString &link) { Workspace::openURL(QUrl(link)); });
            if (line.kind == UpdateNotesText::Line::Kind::heading) {
                QFont font = label->font();
                font.setPointSizeF(font.pointSizeF() + 1);
                label->setFont(font);
            }
            notesLayout->addWidget(label);
        }
        // Keeps short notes at the top when the box is taller than they are.
        notesLayout->addStretch(1);
        box->setWidget(notes);
        box->setMinimumHeight(120);
        box->setMaximumHeight(220);
        // Fits the box to the notes within limits: a hint of 90 gives 120, 150 gives 152 and 400
        // gives 220. It is measured after all lines are added, and it replaces the minimum and
        // maximum set above.
        box->setFixedHeight(std::clamp(notes->sizeHint().height() + 2, 120, 220));
        notesStack->addWidget(box);
        // Not added through addButton, so it is missing from buttons_ and sits with the notes
        // instead of in the button row.
        QPushButton *readMore = linkButton(QStringLiteral("Read full release notes"), this);
        const QUrl notesURL = release.notesURL;
        connect(readMore, &QPushButton::clicked, this, [notesURL] { Workspace::openURL(notesURL); });
        notesStack->addWidget(readMore, 0, Qt::AlignLeft);
        phaseLayout_->addLayout(notesStack);
        addLabel(phaseLayout_, QStringLiteral("Download size: ") + ByteCountFormatter::fileStyleText(release.sizeBytes),
                 false, true, -1);
        // Escape postpones the update and Return starts the download.
        escapeButton_ = addButton(QStringLiteral("Later"), dismiss);
        defaultButton_ = addButton(QStringLiteral("Download"), download);
        break;
    }
    case Case::downloading: {
        addReleaseHeader(phaseLayout_);
        auto *stack = new QVBoxLayout;
        stack->setSpacing(6);
        progress_ = new QProgressBar;
        progress_->setRange(0, 1000);
        progress_->setTextVisible(false);
        progress_->setValue(int(std::lround(phase.fraction * 1000)));
        stack->addWidget(progress_);
        // Remembered together with progress_, because the shortcut at the top of rebuild updates
        // both in place.
        downloadingLabel_ = addLabel(stack, downloadingText(release.build, phase.fraction), false, true, -1);
        phaseLayout_->addLayout(stack);
        // Cancels the download rather than dismissing the window, unlike the Cancel button of the
        // checking phase.
        escapeButton_ = addButton(QStringLiteral("Cancel"), [model] {
            if (model)
                model->cancelDownload();
        });
        break;
    }
    case Case::downloaded: {
        addReleaseHeader(phaseLayout_);
        auto *stack = new QVBoxLayout;
        stack->setSpacing(6);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *left = new QVBoxLayout;
        QLabel *done = addLabel(left, QStringLiteral("Downloaded to Downloads"), false, false);
        // addLabel offers only bold or normal, so the weight in between is set afterwards.
        QFont medium = done->font();
        medium.setWeight(QFont::Medium);
        done->setFont(medium);
        row->addLayout(left);
        QPushButton *reveal = linkButton(QStringLiteral("Show in File Manager"), this);
        // The path is copied into the action, which then no longer depends on the phase.
        const QString file = phase.fileLocation;
        connect(reveal, &QPushButton::clicked, this, [file] { Workspace::revealFiles({QUrl::fromLocalFile(file)}); });
        row->addWidget(reveal);
        row->addStretch(1);
        stack->addLayout(row);
        addLabel(stack, QStringLiteral("Quit Pondlark, replace the app with the downloaded one, and reopen."), true, true,
                 -1);
        phaseLayout_->addLayout(stack);
        // As in upToDate, the closing button is the default one, so Return closes the window and
        // Escape does nothing.
        defaultButton_ = addButton(QStringLiteral("Close"), dismiss);
        break;
    }
    case Case::downloadFailed: {
        addReleaseHeader(phaseLayout_);
        addLabel(phaseLayout_, phase.message, true, true);
        escapeButton_ = addButton(QStringLiteral("Close"), dismiss);
        // Downloads the same release again without a new check.
        defaultButton_ = addButton(QStringLiteral("Try Again"), download);
        break;
    }
    }
    // Done last, once the phase has chosen its button. The checking and downloading phases have
    // none.
    if (defaultButton_)
        defaultButton_->setDefault(true);
}

// Reached from keyPressEvent and from the surrounding window's reject. It clicks the button, so
// the key and the mouse run the same action, and it does nothing in a phase without one.
void UpdateSheet::pressEscape()
{
    if (escapeButton_)
        escapeButton_->click();
}

void UpdateSheet::pressReturn()
{
    if (defaultButton_)
        defaultButton_->click();
}

void UpdateSheet::keyPressEvent(QKeyEvent *event)
{
    // Handled here, the key does not travel on to the dialog, whose reject would press the same
    // button again.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        pressEscape();
        return;
    }
    // Enter on the number pad carries the keypad modifier, which is masked out. With Shift or
    // Control held, the key goes to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        pressReturn();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Returns the texts in the order they were added. Only labels made by addLabel are included, so
// the lines of the release notes and the button titles are absent.
QStringList UpdateSheet::phaseTexts() const
{
    QStringList texts;
    for (const QLabel *label : phaseLabels_)
        texts.push_back(label->text());
    return texts;
}

} // namespace pondlark
