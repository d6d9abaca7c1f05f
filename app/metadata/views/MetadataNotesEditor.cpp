// The notes field, its draft and its commits.
#include "metadata/views/MetadataNotesEditor.h"

#include "appearance/AppPalette.h"
#include "appearance/views/RegionColors.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace pondlark {

using namespace MetadataPanelParts;

// Keeps a notes field and its draft in step and hands finished notes to the callback. Typing goes
// from the field to the draft, and text the draft replaces comes back to the field, with
// replacing_ stopping that text from counting as a new edit. The draft is committed when the field
// loses the focus and when the editor is hidden. The focus also decides the border colour and
// whether the placeholder line shows.
MetadataNotesField::MetadataNotesField(QWidget *parent) : QPlainTextEdit(parent) {}

void MetadataNotesField::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    // QPlainTextEdit has no signal for its focus, so the two overrides supply one, sent after the
    // base class has handled the event.
    Q_EMIT focusChanged(true);
}

void MetadataNotesField::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    Q_EMIT focusChanged(false);
}

MetadataNotesEditor::MetadataNotesEditor(const MetadataPanelCallbacks &callbacks, QWidget *parent)
    : MetadataSectionBody(callbacks, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *editor = new QWidget(this);
    QVBoxLayout *editorColumn = insetColumn(editor, 4);
    field_ = new MetadataNotesField(editor);
    field_->setObjectName(QStringLiteral("metadata.notes"));
    field_->setAccessibleName(tr("Notes"));
    field_->setFont(systemFont(12));
    field_->setTabChangesFocus(true);
    field_->setMinimumHeight(72);
    field_->setMaximumHeight(220);
    field_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    editorColumn->addWidget(field_);
    placeholder_ = caption(tr("Click to add notes"), 11, QFont::Normal, ColorRole::secondary, editor);
    placeholder_->setObjectName(QStringLiteral("metadata.notes.placeholder"));
    editorColumn->addWidget(placeholder_);
    column->addWidget(editor);

    caption_ = caption(QString(), 11, QFont::Normal, ColorRole::secondary, this);
    caption_->setObjectName(QStringLiteral("metadata.notes.caption"));
    caption_->setContentsMargins(16, 0, 16, 6);
    caption_->setWordWrap(true);
    caption_->hide();
    column->addWidget(caption_);

    // The item's id comes from the draft with the notes, so a commit does not depend on which item
    // the panel is showing.
    draft_.setOnCommit([this](const Uuid &itemID, const std::optional<QString> &notes) {
        if (callbacks_.onNotesChange)
            callbacks_.onNotesChange(itemID, notes);
    });
    connect(&draft_, &MetadataNotesDraft::draftReplaced, this, [this](const QString &text) {
        // Setting equal text would still move the caret to the start and clear the undo history.
        if (field_->toPlainText() != text) {
            // setPlainText emits textChanged before it returns; without the flag the replaced text
            // would go back into the draft as if typed.
            replacing_ = true;
            field_->setPlainText(text);
            replacing_ = false;
        }
        updatePlaceholder();
    });
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        if (!replacing_)
            draft_.draftEdited(field_->toPlainText());
        updatePlaceholder();
    });
    // Only losing the focus commits, while both directions restyle the border and update the
    // placeholder.
    connect(field_, &MetadataNotesField::focusChanged, this, [this](bool focused) {
        if (!focused)
            draft_.commitDraft();
        applyStyle();
        updatePlaceholder();
    });
    applyStyle();
}

void MetadataNotesEditor::refresh(const MetadataPanelInputs &inputs, const BrowserItem &item)
{
    // The first refresh is the editor coming on screen; later ones are changes of its inputs.
    if (!draft_.draftItemID())
        draft_.resetDraft(item.id, item.notes);
    else
        draft_.snapshotChanged(item.id, item.notes);
    // With three items selected the caption reads "Applies to all 3 selected items."; with none or
    // one it is hidden and its old text stays unseen.
    const bool several = inputs.selectedItemCount >= 2;
    if (several)
        caption_->setText(tr("Applies to all %1 selected items.").arg(inputs.selectedItemCount));
    caption_->setVisible(several);
}

void MetadataNotesEditor::hideEvent(QHideEvent *event)
{
    // Qt also sends this event when a parent widget is hidden, so hiding the panel's item view is
    // enough to reach the commit below.
    MetadataSectionBody::hideEvent(event);
    // Leaving the screen (a fold, no item shown, the inspector or the window closed) keeps what
    // was typed.
    draft_.commitDraft();
}

void MetadataNotesEditor::updatePlaceholder()
{
    // The placeholder is a label below the field, not text inside it, so it has to be switched by
    // hand whenever the text or the focus changes.
    placeholder_->setVisible(field_->toPlainText().isEmpty() && !field_->hasFocus());
}

// The colours are written into the style sheet as fixed values, so it is built anew on each change
// of focus or palette.
void MetadataNotesEditor::applyStyle()
{
    const QPalette palette = QApplication::palette();
    const QColor well = AppPalette::well().resolve(palette);
    QColor border = AppPalette::secondaryText().resolve(palette);
    if (field_->hasFocus())
        border = palette.color(QPalette::Highlight);
    else
        border.setAlphaF(0.4f);
    const QColor text = AppPalette::primaryText().resolve(palette);
    // Writes alpha on the scale of 0 to 255: a border of 60, 60, 60 at 0.4 becomes rgba(60, 60,
    // 60, 102).
    const auto css = [](const QColor &color) {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue())
            .arg(color.alpha());
    };
    field_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                                         " border-radius: 5px; padding: 4px; }")
                              .arg(css(well), css(text), css(border)));
}

void MetadataNotesEditor::changeEvent(QEvent *event)
{
    MetadataSectionBody::changeEvent(event);
    if (isPaletteChange(*event))
        applyStyle();
}

} // namespace pondlark
