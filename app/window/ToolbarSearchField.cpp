// Draft, committed text and the window's query.
#include "window/ToolbarSearchField.h"

#include "appearance/TintedIcon.h"
#include "appearance/ToolbarChromeColors.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace pondlark {

// Escape belongs to the field while it has focus: it is claimed at ShortcutOverride, because a
// window shortcut on Escape would otherwise fire before the key press arrives.
class SearchLineEdit : public QLineEdit {
public:
    explicit SearchLineEdit(ToolbarSearchField &field) : QLineEdit(&field), field_(&field) {}
    // After this call the edit behaves as a plain QLineEdit: Escape is no longer claimed and focus
    // changes are no longer passed on.
    void detach() { field_ = nullptr; }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride && field_) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                // Accepting the override makes Qt deliver the same key as an ordinary KeyPress,
                // which keyPressEvent turns into cancel(). Escape with a modifier, such as
                // Shift+Escape, takes the default path in both places.
                event->accept();
                return true;
            }
        }
        return QLineEdit::event(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (field_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            field_->cancel();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        if (field_)
            field_->focusChanged(true);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        if (field_)
            field_->focusChanged(false);
    }

private:
    // Not owned, and null once the field's destructor has begun, so every use tests it first.
    ToolbarSearchField *field_;
};

namespace {

constexpr int fieldWidth = 240;
constexpr int fieldHeight = 28;
constexpr int symbolPixels = 12;

} // namespace

ToolbarSearchField::ToolbarSearchField(const ToolbarSearchInputs &inputs, ToolbarSearchActions actions,
                                       QWidget *parent)
    : QWidget(parent), inputs_(inputs), actions_(std::move(actions))
{
    // Draft and committed text start equal, so Escape before any typing changes nothing.
    submission_.draft = inputs.query;
    submission_.committed = inputs.query;
    submission_.sessionID = inputs.sessionID;

    setFixedSize(fieldWidth, fieldHeight);
    // Of the 240 pixels, 16 go to the margins, 12 to the glass and 16 to the clear button, with
    // two gaps of 8, which leaves 180 for the text. While the clear button is hidden the layout
    // drops it and its gap, and the text gets 204.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);

    glass_ = new QLabel(this);
    glass_->setFixedSize(symbolPixels, symbolPixels);
    row->addWidget(glass_, 0, Qt::AlignVCenter);

    edit_ = new SearchLineEdit(*this);
    edit_->setFrame(false);
    edit_->setPlaceholderText(tr("Search"));
    QFont font = edit_->font();
    font.setPixelSize(13);
    edit_->setFont(font);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit_->setText(submission_.draft);
    row->addWidget(edit_, 1, Qt::AlignVCenter);

    clearButton_ = new QToolButton(this);
    clearButton_->setAutoRaise(true);
    clearButton_->setFocusPolicy(Qt::NoFocus);
    clearButton_->setToolTip(tr("Clear Search"));
    clearButton_->setIconSize(QSize(symbolPixels, symbolPixels));
    clearButton_->setFixedSize(symbolPixels + 4, symbolPixels + 4);
    clearButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    row->addWidget(clearButton_, 0, Qt::AlignVCenter);

    // textEdited, not textChanged: the field's own setText for an outside query is no edit.
    connect(edit_, &QLineEdit::textEdited, this, &ToolbarSearchField::edited);
    // returnPressed, not editingFinished, which also fires when focus merely leaves the field.
    connect(edit_, &QLineEdit::returnPressed, this, &ToolbarSearchField::submit);
    connect(clearButton_, &QToolButton::clicked, this, &ToolbarSearchField::clear);

    // Both calls need all three children: the first gives them their icons, the second decides
    // whether the clear button shows.
    applyColors(ToolbarChromeColors::resolve(palette()));
    showSubmission();
}

ToolbarSearchField::~ToolbarSearchField()
{
    // The edit is a child, so ~QWidget deletes it after this class's own members are gone. A focus
    // loss during that deletion would call into them, hence the detach first and the explicit
    // report below.
    edit_->detach();
    isSearchFocused_ = false;
    if (actions_.onSearchFocusChange)
        actions_.onSearchFocusChange(false);
}

QLineEdit *ToolbarSearchField::lineEdit() const
{
    // Defined here because the conversion to QLineEdit needs the complete SearchLineEdit, which
    // the header only declares.
    return edit_;
}

void ToolbarSearchField::setInputs(const ToolbarSearchInputs &inputs)
{
    // All three comparisons are taken before inputs_ is overwritten, since afterwards nothing
    // would differ.
    const bool queryChanged = inputs.query != inputs_.query;
    const bool revisionChanged = inputs.queryAssignmentRevision != inputs_.queryAssignmentRevision;
    const bool sessionChanged = inputs.sessionID != inputs_.sessionID;
    if (!queryChanged && !revisionChanged && !sessionChanged)
        return;
    inputs_ = inputs;
    if (queryChanged)
        submission_.commit(inputs_.query, inputs_.sessionID, false);
    // A raised revision replaces the draft even if the query text is the same. With query "sun"
    // and a typed draft "sunset", a new assignment of "sun" puts "sun" back in the field.
    if (revisionChanged) {
        submission_.draft = inputs_.query;
        submission_.committed = inputs_.query;
        submission_.sessionID = inputs_.sessionID;
    }
    if (sessionChanged)
        submission_.commit(inputs_.query, inputs_.sessionID, false);
    showSubmission();
}

void ToolbarSearchField::applyColors(const ToolbarChromeColors &colors)
{
    panelBackground_ = colors.panelBackground;
    separator_ = colors.separator;
    glass_->setPixmap(TintedIcon::make(QStringLiteral("magnifyingglass"), symbolPixels, colors.secondaryText)
                          .pixmap(symbolPixels, symbolPixels));
    clearButton_->setIcon(TintedIcon::make(QStringLiteral("xmark.circle.fill"), symbolPixels, colors.secondaryText));
    update();
}

void ToolbarSearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), panelBackground_);
    // A 1-pixel outline centred on the edge: its outer half lies outside the widget.
    painter.setPen(QPen(separator_, 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void ToolbarSearchField::edited(const QString &text)
{
    submission_.draft = text;
    showSubmission();
}

void ToolbarSearchField::submit()
{
    // While this is set, focusChanged ignores the events that clearFocus and the handler cause, so
    // the reports made here are the only ones for this submission.
    handlingSubmit_ = true;
    const bool wasFocused = isSearchFocused_;
    submission_.committed = submission_.draft;
    writeQuery(submission_.draft);
    isSearchFocused_ = false;
    edit_->clearFocus();
    reportFocus(false);
    if (actions_.onSubmitFocusResults)
        actions_.onSubmitFocusResults();
    handlingSubmit_ = false;
    // The focus state's own change, reported after the handler as every change of it is.
    if (wasFocused)
        reportFocus(false);
    showSubmission();
}

void ToolbarSearchField::cancel()
{
    // Typing "sunset" over a committed "sun" and pressing Escape restores "sun". The window's
    // query is not written and focus stays in the field.
    submission_.draft = submission_.committed;
    showSubmission();
}

void ToolbarSearchField::clear()
{
    submission_.draft.clear();
    submission_.committed.clear();
    writeQuery(QString());
    showSubmission();
}

void ToolbarSearchField::focusChanged(bool focused)
{
    // Repeated events for a state already recorded are dropped, so the owner hears of a focus
    // event only when it changes the state.
    if (handlingSubmit_ || focused == isSearchFocused_)
        return;
    isSearchFocused_ = focused;
    reportFocus(focused);
}

void ToolbarSearchField::writeQuery(const QString &query)
{
    // The binding now holds this text; the window's echo of it is then no change.
    inputs_.query = query;
    if (actions_.setQuery)
        actions_.setQuery(query);
    // The write is a change of the query: its reaction finds committed equal and keeps the draft.
    submission_.commit(inputs_.query, inputs_.sessionID, false);
}

void ToolbarSearchField::reportFocus(bool focused)
{
    if (actions_.onSearchFocusChange)
        actions_.onSearchFocusChange(focused);
}

void ToolbarSearchField::showSubmission()
{
    // After typing, the text already equals the draft and is left alone; setText would move the
    // cursor to the end and drop the edit's undo history.
    if (edit_->text() != submission_.draft)
        edit_->setText(submission_.draft);
    // The button also stays while the draft is empty but the query is not: a user who deletes
    // "sun" without pressing Return can still clear the query with it.
    const bool showsClear = !submission_.draft.isEmpty() || !inputs_.query.isEmpty();
    // isVisibleTo ignores whether the window itself is shown yet, so the comparison also holds
    // during construction, when isVisible would be false.
    if (clearButton_->isVisibleTo(this) != showsClear)
        clearButton_->setVisible(showsClear);
}

} // namespace pondlark
