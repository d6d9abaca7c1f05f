// The Sync Selected sheet and its presentation over the catalog window.
#include "maintenance/views/SelectedMetadataSyncDialog.h"

#include "export/ExportDialogParts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pondlark {

namespace {

using SelectedMetadataSync::KeywordMode;

// The title-2 text style against the body's.
constexpr double titleScale = 17.0 / 13.0;

// The text takes the palette's placeholder role instead of a fixed colour, so it follows a change
// of palette.
QLabel *secondaryLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

// Builds every control once, from the values state_ starts with. From then on the controls only
// write into state_, and refresh reads it back to set what is enabled, shown and explained.
// refresh uses the mode buttons, the explanation, the notice and the Sync button without null
// checks, so it may first run only when all of them exist, at the end of this constructor.
SelectedMetadataSyncDialog::SelectedMetadataSyncDialog(SelectedMetadataSync::Review review, Apply apply,
                                                       QWidget *parent)
    : QDialog(parent, Qt::Sheet), review_(std::move(review)), apply_(std::move(apply))
{
    setObjectName(QStringLiteral("selected-metadata-sync"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Sync Selected"));
    setFixedWidth(500);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    column->addWidget(exportHeading(QStringLiteral("Sync Selected"), this, titleScale));
    column->addWidget(exportHeading(QStringLiteral("Active / source image: ") + review_.sourceTitle, this));
    QLabel *path = exportCaption(review_.sourcePath, this);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(path);
    column->addWidget(new QLabel(QStringLiteral("Destinations: %1 selected images (source excluded)")
                                     .arg(review_.destinationIDs.size()),
                                 this));
    column->addWidget(secondaryLine(
        QStringLiteral("Copy only the fields you choose. Originals, paths, and identities are never changed."), this));

    // Read here for the initial values only. The slots outlive this local reference, so they ask
    // state_ for the fields again.
    SelectedMetadataSync::Fields &fields = state_.fields();
    // One builder serves all the boxes: the pointer to member says which flag a box shows and
    // edits, so &Fields::rating ties a box to the rating flag alone.
    const auto checkBox = [&](const QString &title, bool SelectedMetadataSync::Fields::*field) {
        auto *box = new QCheckBox(title, this);
        box->setChecked(fields.*field);
        // Connected after setChecked, so a box that starts ticked does not call refresh while
        // addMode_ and the others are still null.
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            state_.fields().*field = on;
            refresh();
        });
        column->addWidget(box);
    };
    checkBox(QStringLiteral("Orientation (rotation and both flips)"), &SelectedMetadataSync::Fields::orientation);
    checkBox(QStringLiteral("Rating"), &SelectedMetadataSync::Fields::rating);
    checkBox(QStringLiteral("Keywords"), &SelectedMetadataSync::Fields::keywords);

    // The segmented picker: two checkable buttons of which one is always down.
    auto *modeRow = new QHBoxLayout;
    modeRow->setSpacing(0);
    modeRow->addWidget(new QLabel(QStringLiteral("Keywords"), this));
    modeRow->addSpacing(8);
    auto *modes = new QButtonGroup(this);
    modes->setExclusive(true);
    const auto modeButton = [&](const QString &title, KeywordMode mode) {
        auto *button = new QPushButton(title, this);
        button->setCheckable(true);
        // Push buttons in a QDialog are auto-default, and one with the focus would take over the
        // default role from Sync.
        button->setAutoDefault(false);
        button->setChecked(fields.keywordMode == mode);
        modes->addButton(button);
        modeRow->addWidget(button);
        // Going from Add to Replace toggles both buttons, one on and one off. Only the one going
        // down writes its mode, so the button coming up cannot put the old mode back.
        connect(button, &QPushButton::toggled, this, [this, mode](bool on) {
            if (!on)
                return;
            state_.fields().keywordMode = mode;
            refresh();
        });
        return button;
    };
    addMode_ = modeButton(QStringLiteral("Add"), KeywordMode::add);
    replaceMode_ = modeButton(QStringLiteral("Replace"), KeywordMode::replace);
    modeRow->addStretch();
    column->addLayout(modeRow);
    // Left empty here; refresh fills it with the sentence for the current mode.
    modeExplanation_ = exportCaption(QString(), this);
    column->addWidget(modeExplanation_);
    checkBox(QStringLiteral("Notes (replace with the source notes; an empty source clears)"),
             &SelectedMetadataSync::Fields::notes);

    // Made at once but shown only when stale: refresh sets its visibility.
    staleNotice_ = new QLabel(QStringLiteral("The selection or catalog changed. Cancel and reopen Sync Selected to "
                                             "review the new source and destinations."),
                              this);
    staleNotice_->setWordWrap(true);
    // A changed copy of the label's own palette, so its other colours stay as they were.
    QPalette red = staleNotice_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    staleNotice_->setPalette(red);
    column->addWidget(staleNotice_);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    syncButton_ = new QPushButton(QStringLiteral("Sync"), this);
    syncButton_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(syncButton_);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(syncButton_, &QPushButton::clicked, this, &SelectedMetadataSyncDialog::sync);
    refresh();
}

// Static and free of state, so the wording can be had without a dialog.
QString SelectedMetadataSyncDialog::keywordModeExplanation(KeywordMode mode)
{
    switch (mode) {
    case KeywordMode::add:
        return QStringLiteral("Add keeps destination keywords and adds source keywords.");
    case KeywordMode::replace:
        return QStringLiteral("Replace removes destination keywords and uses only source keywords (including an "
                              "empty list).");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

void SelectedMetadataSyncDialog::keyPressEvent(QKeyEvent *event)
{
    // Return belongs to "Sync" alone, whichever control has the focus, and does nothing while it
    // is disabled.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (syncButton_->isEnabled())
            syncButton_->click();
        // Accepted even when Sync is disabled, so that neither QDialog's own Return handling nor a
        // parent widget acts on the key.
        event->accept();
        return;
    }
    // The other keys keep their usual meaning; Escape gets to reject this way.
    QDialog::keyPressEvent(event);
}

// Ends in one of three ways: nothing happens when there is nothing to write, the dialog is
// accepted after a write, or it stays open as stale after a refusal.
void SelectedMetadataSyncDialog::sync()
{
    // A copy, so the fields checked here are the very ones handed to apply_, whatever happens to
    // state_ during the call.
    const SelectedMetadataSync::Fields chosen = state_.fields();
    // The same two conditions that enable the button, tested again here so that the rule does not
    // rest on the button's state.
    if (!chosen.choosesAnything() || state_.stale())
        return;
    if (apply_(chosen)) {
        accept();
        return;
    }
    // Refused once, refused for good: only a fresh review may write.
    state_.stale() = true;
    // Shows the notice and disables Sync, which leaves Cancel or closing as the way out.
    refresh();
}

// Derives the look of the controls from state_ alone, so it can be called after any change and as
// often as needed. With Keywords off, the mode buttons are disabled but keep their choice for when
// it is ticked again.
void SelectedMetadataSyncDialog::refresh()
{
    const SelectedMetadataSync::Fields &fields = state_.fields();
    addMode_->setEnabled(fields.keywords);
    replaceMode_->setEnabled(fields.keywords);
    modeExplanation_->setText(keywordModeExplanation(fields.keywordMode));
    staleNotice_->setVisible(state_.stale());
    // Staleness outweighs the choice of fields: ticking another box afterwards does not enable
    // Sync again.
    syncButton_->setEnabled(fields.choosesAnything() && !state_.stale());
}

void presentSelectedMetadataSyncDialog(QWidget *parent, const SelectedMetadataSync::Review &review,
                                       SelectedMetadataSyncDialog::Apply apply, std::function<void()> dismissed)
{
    auto *dialog = new SelectedMetadataSyncDialog(review, std::move(apply), parent);
    // Cancel, Escape, a written sync and the title bar's close button all end in finished, once.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, dismissed = std::move(dismissed)] {
        // Deletion waits for the event loop, so the dialog still exists while dismissed runs and
        // while its finished signal is being delivered.
        dialog->deleteLater();
        if (dismissed)
            dismissed();
    });
    // Returns at once without waiting for an answer; the outcome arrives only through apply and
    // dismissed.
    dialog->open();
}

} // namespace pondlark
