// The token list fields and the read-only lists of the Keywords section.
#include "metadata/views/MetadataKeywordsSection.h"

#include "items/BrowserItemMetadata.h"
#include "metadata/MetadataPanelRules.h"
#include "metadata/views/MetadataFieldRow.h"

#include <QLabel>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace pondlark {

using namespace MetadataPanelParts;
namespace Rules = MetadataPanelRules;

namespace {

// Shows an item's token lists as three text fields and three read-only rows. A refresh hands each
// field its list, which the field keeps as display text and puts on screen only while it lacks the
// focus. Typing runs the other way: each text change is normalized to a list and passed to the
// callback. The showing_ flag keeps these directions apart, so text put in by a refresh is not
// reported as an edit.
constexpr int maxLines = 4;

// The title without spaces and with a small first letter, so "Catalog Sets" gives
// "metadata.keywords.catalogSets". The title must hold at least one character other than a space,
// since key[0] is written.
QString identifier(const QString &title)
{
    QString key = title;
    key.remove(QLatin1Char(' '));
    key[0] = key[0].toLower();
    return QStringLiteral("metadata.keywords.") + key;
}

QString listText(const QStringList &list)
{
    return list.isEmpty() ? QStringLiteral("-") : Rules::tokenDisplayText(list);
}

} // namespace

MetadataTokenListField::MetadataTokenListField(const QString &title,
                                               std::function<void(const QStringList &)> onChange, QWidget *parent)
    : QPlainTextEdit(parent), onChange_(std::move(onChange))
{
    setObjectName(identifier(title));
    setAccessibleName(title);
    setPlaceholderText(title);
    setFont(monospacedFont(12));
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Pasted text arrives as plain text too.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The height is fitted before the early return, because text set by showStored can change the
    // line count as much as typing does.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        fitHeight();
        // The field's own refresh is no edit of the user's.
        if (showing_ || !onChange_)
            return;
        onChange_(Rules::normalizedTokens(toPlainText()));
    });
    fitHeight();
}

void MetadataTokenListField::setTokens(const QStringList &tokens)
{
    // Kept even while the user is typing, so that losing the focus shows the newest list and not
    // the one from before the edit.
    stored_ = Rules::tokenDisplayText(tokens);
    if (!hasFocus())
        showStored();
}

void MetadataTokenListField::showStored()
{
    // setPlainText moves the caret to the start and drops the undo history, so equal text is left
    // alone.
    if (toPlainText() == stored_)
        return;
    // textChanged is emitted inside setPlainText, so the flag has to be up before that call and
    // down right after it.
    showing_ = true;
    setPlainText(stored_);
    showing_ = false;
}

void MetadataTokenListField::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    // The typed text gives way to the stored text here. An edit stays visible only if its list has
    // come back through setTokens by now.
    showStored();
}

void MetadataTokenListField::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the text differently, which can change the number of lines.
    fitHeight();
}

QSize MetadataTokenListField::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(), height()};
}

void MetadataTokenListField::fitHeight()
{
    // Grows from one line to four with the wrapped text; beyond four it scrolls.
    int lines = 0;
    // A block counts its wrapped lines, and at least one even when its layout holds none yet.
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // Decided on the full count, before the clamp below cuts it to maxLines and five lines can no
    // longer be told from four.
    setVerticalScrollBarPolicy(lines > maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    lines = std::clamp(lines, 1, maxLines);
    const QMargins margins = contentsMargins();
    const int frame = 2 * int(document()->documentMargin()) + margins.top() + margins.bottom() + 2;
    // With a line spacing of 15 and a frame of 10, six wrapped lines are cut to four and give 4 *
    // 15 + 10 = 70 pixels.
    const int wanted = lines * fontMetrics().lineSpacing() + frame;
    // A new fixed height brings a resize event, which calls this method again; the check ends that
    // round.
    if (height() != wanted)
        setFixedHeight(wanted);
}

MetadataKeywordsSection::MetadataKeywordsSection(const MetadataPanelCallbacks &callbacks, QWidget *parent)
    : MetadataSectionBody(callbacks, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto editableRow = [this, column](const QString &title, std::function<void(const QStringList &)> change) {
        auto *row = new QWidget(this);
        QVBoxLayout *rowColumn = insetColumn(row, 4);
        rowColumn->addWidget(caption(title.toUpper(), 11, QFont::Normal, ColorRole::secondary, row));
        auto *field = new MetadataTokenListField(title, std::move(change), row);
        rowColumn->addWidget(field);
        column->addWidget(row);
        return field;
    };
    keywords_ = editableRow(tr("Keywords"), [this](const QStringList &list) {
        if (callbacks_.onKeywordsChange)
            callbacks_.onKeywordsChange(list);
    });
    hierarchy_ = editableRow(tr("Hierarchy"), [this](const QStringList &list) {
        if (callbacks_.onHierarchicalKeywordsChange)
            callbacks_.onHierarchicalKeywordsChange(list);
    });
    catalogSets_ = editableRow(tr("Catalog Sets"), [this](const QStringList &list) {
        if (callbacks_.onCatalogSetsChange)
            callbacks_.onCatalogSetsChange(list);
    });
    const auto readOnlyRow = [this, column](const QString &name) {
        auto *row = new MetadataFieldRow(this);
        row->setObjectName(name);
        column->addWidget(row);
        return row;
    };
    people_ = readOnlyRow(QStringLiteral("metadata.keywords.people"));
    categories_ = readOnlyRow(QStringLiteral("metadata.keywords.categories"));
    embedded_ = readOnlyRow(QStringLiteral("metadata.keywords.embeddedKeywords"));
}

void MetadataKeywordsSection::refresh(const MetadataPanelInputs &, const BrowserItem &item)
{
    keywords_->setTokens(item.keywords);
    hierarchy_->setTokens(item.hierarchicalKeywords);
    catalogSets_->setTokens(item.catalogSets);
    people_->setContent(QStringLiteral("People"), listText(item.people), true, false);
    categories_->setContent(QStringLiteral("Categories"), listText(item.categories), true, false);
    // Unlike people and categories, which show "-" when empty, this row disappears when the item
    // has no metadata or no keywords in it.
    const bool hasEmbedded = item.metadata && !item.metadata->keywords.isEmpty();
    if (hasEmbedded)
        embedded_->setContent(QStringLiteral("Embedded Keywords"), listText(item.metadata->keywords), true, false);
    embedded_->setVisible(hasEmbedded);
}

} // namespace pondlark
