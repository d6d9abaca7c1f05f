// The folder tools block, laid out as one small widget inside the sidebar's list.
#include "sidebar/SidebarFolderTools.h"

#include "appearance/AppPalette.h"
#include "appearance/TintedIcon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace pondlark {

namespace {

// Makes a text-only button that looks like a link. The parent widget owns it; its colours are left
// to applyColors, which sets them through the palette.
QToolButton *linkButton(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    QFont font = button->font();
    font.setPixelSize(11);
    button->setFont(font);
    return button;
}

} // namespace

// Builds the find field with its clear button, the line of folder actions and the match line. User
// actions leave as signals and nothing is changed in response here; what is shown comes back
// through setState.
SidebarFolderTools::SidebarFolderTools(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sidebarFolderTools"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(5);

    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(4);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("folderFindField"));
    field_->setPlaceholderText(QStringLiteral("Find folder"));
    field_->setAccessibleName(QStringLiteral("Find folder"));
    field_->setToolTip(QStringLiteral("Press Return to filter catalog folders by name or path"));
    field_->setClearButtonEnabled(false);
    fieldRow->addWidget(field_, 1);
    clear_ = new QToolButton(this);
    clear_->setObjectName(QStringLiteral("clearFolderFilter"));
    clear_->setAccessibleName(QStringLiteral("Clear folder filter"));
    clear_->setAutoRaise(true);
    clear_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    // Hidden, like the match line below, until setState reports a draft or an applied filter.
    clear_->setVisible(false);
    fieldRow->addWidget(clear_);
    stack->addLayout(fieldRow);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    auto *firstLine = new QHBoxLayout;
    firstLine->setSpacing(10);
    find_ = linkButton(QStringLiteral("Find"), this);
    find_->setObjectName(QStringLiteral("findFolderButton"));
    collapseAll_ = linkButton(QStringLiteral("Collapse All"), this);
    collapseAll_->setObjectName(QStringLiteral("collapseAllFolders"));
    firstLine->addWidget(find_);
    firstLine->addWidget(collapseAll_);
    firstLine->addStretch(1);
    buttons->addLayout(firstLine);
    reveal_ = linkButton(QStringLiteral("Reveal Selected Image Folder"), this);
    reveal_->setObjectName(QStringLiteral("revealSelectedImageFolder"));
    buttons->addWidget(reveal_, 0, Qt::AlignLeft);
    matches_ = new QLabel(this);
    matches_->setObjectName(QStringLiteral("folderMatchLine"));
    matches_->setTextFormat(Qt::PlainText);
    QFont small = matches_->font();
    small.setPixelSize(10);
    matches_->setFont(small);
    matches_->setVisible(false);
    buttons->addWidget(matches_);
    stack->addLayout(buttons);

    // textEdited fires for the user's typing but not for setText, so a draft written by setState
    // is not reported back as an edit.
    connect(field_, &QLineEdit::textEdited, this, &SidebarFolderTools::draftEdited);
    connect(field_, &QLineEdit::returnPressed, this, &SidebarFolderTools::applyRequested);
    connect(clear_, &QToolButton::clicked, this, &SidebarFolderTools::clearRequested);
    connect(find_, &QToolButton::clicked, this, &SidebarFolderTools::applyRequested);
    connect(collapseAll_, &QToolButton::clicked, this, &SidebarFolderTools::collapseAllRequested);
    connect(reveal_, &QToolButton::clicked, this, &SidebarFolderTools::revealRequested);
    // Comes last because it dereferences the clear button, the match line and all three link
    // buttons.
    applyColors();
}

void SidebarFolderTools::setState(const State &state)
{
    // Setting the text moves the cursor to the end and drops selection and undo history, so an
    // unchanged draft is left alone while the user types.
    if (field_->text() != state.draft)
        field_->setText(state.draft);
    // With an applied filter the button stays even when the field has been emptied, so the filter
    // can still be cleared.
    clear_->setVisible(!state.draft.isEmpty() || state.filterApplied);
    // A draft of blanks alone does not enable Find.
    find_->setEnabled(!state.draft.trimmed().isEmpty());
    collapseAll_->setEnabled(state.hasFolders);
    reveal_->setEnabled(state.canReveal);
    // Read before the visibility changes below. isVisibleTo ignores whether the sidebar itself is
    // on screen, whereas isVisible would be false for a line in a hidden parent and report a
    // change that did not occur.
    const bool hadLine = matches_->isVisibleTo(this);
    matches_->setVisible(state.filterApplied);
    if (state.filterApplied)
        matches_->setText(QString::number(state.matchCount) +
                          QStringLiteral(" matching folders \u00b7 showing paths and descendants"));
    // The height depends on whether the line is there, not on its number: going from 3 to 5
    // matches emits nothing. The widget is resized first, so a receiver of the signal sees the new
    // size.
    if (hadLine != state.filterApplied) {
        adjustSize();
        Q_EMIT heightChanged();
    }
}

void SidebarFolderTools::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Recolours on a palette change. applyColors sets palettes on the children, not on this
    // widget, so it does not trigger itself again.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void SidebarFolderTools::applyColors()
{
    const QPalette current = palette();
    const QColor secondary = AppPalette::secondaryText().resolve(current);
    // The tint is drawn into the icon, so a new colour needs a new icon.
    clear_->setIcon(TintedIcon::make(QStringLiteral("xmark.circle.fill"), 14, secondary));
    // Works on a copy of the label's own palette, so that its other roles are kept.
    QPalette line = matches_->palette();
    line.setColor(QPalette::WindowText, secondary);
    matches_->setPalette(line);
    for (QToolButton *button : {find_, collapseAll_, reveal_}) {
        QPalette link = button->palette();
        link.setColor(QPalette::ButtonText, current.color(QPalette::Link));
        // The call above sets the colour for every group, the disabled one included, so this one
        // must follow it to grey out disabled links.
        link.setColor(QPalette::Disabled, QPalette::ButtonText, secondary);
        button->setPalette(link);
    }
}

} // namespace pondlark
