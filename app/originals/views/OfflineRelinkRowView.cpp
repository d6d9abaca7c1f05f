/*
 * Paints the review rows of a relink model and turns mouse releases on them into row operations.
 * The list adapter reads the model's rows live and forwards their changes to the view; the
 * delegate draws the row, measures it and hosts the candidate picker. The geometry of the controls
 * comes from partRect(), which painting, measuring, hit testing and the editor share, so a click
 * lands on what was drawn. A picker choice travels from the combo box through commitData and
 * setModelData to the model, which holds the state. Input is accepted only while the model's phase
 * is idle.
 */
#include "originals/views/OfflineRelinkRowView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace pondlark {

namespace {

constexpr int margin = 6;
constexpr int spacing = 6;
constexpr int buttonWidth = 64;
constexpr int pickerWidth = 520;

QFont headlineFont(const QFont &base)
{
    QFont font = base;
    font.setBold(true);
    return font;
}

// The base font must be sized in points, since pointSizeF() gives -1 for a font set in pixels. A
// 10 pt base gives 8.5 pt.
QFont captionFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

// Must agree with evidenceText(): a line per mapping and a closing line with the link count, so
// two mappings take three lines. Measuring, placing the picker and painting rely on this number.
int evidenceLines(const OfflineRelinkReviewRow &row)
{
    return row.adaptiveEvidence ? int(row.adaptiveEvidence->mappings.size()) + 1 : 0;
}

} // namespace

OfflineRelinkRowList::OfflineRelinkRowList(OfflineOriginalsRelinkModel &model, QObject *parent)
    : QAbstractListModel(parent), model_(model)
{
    // A reset makes the view drop its open editors and persistent indexes, which suits replaced
    // rows. A change to one row goes out as dataChanged instead, so an open picker survives it.
    connect(&model, &OfflineOriginalsRelinkModel::rowsReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&model, &OfflineOriginalsRelinkModel::rowChanged, this, [this](int position) {
        const QModelIndex changed = index(position);
        Q_EMIT dataChanged(changed, changed);
    });
}

int OfflineRelinkRowList::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(model_.rows().size());
}

QVariant OfflineRelinkRowList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const OfflineRelinkReviewRow &row = model_.rows()[std::size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row.title;
    return {};
}

// The view's edit() refuses an index without the editable flag, so the picker could not open.
// Whether the row may be edited at the moment is decided in createEditor().
Qt::ItemFlags OfflineRelinkRowList::flags(const QModelIndex &index) const
{
    return QAbstractListModel::flags(index) | Qt::ItemIsEditable;
}

OfflineRelinkRowView::OfflineRelinkRowView(OfflineOriginalsRelinkModel &model, QAbstractItemView &view)
    : QStyledItemDelegate(&view), model_(model), view_(&view)
{
}

// The switch has no default, so a compiler can warn when a new confidence value is not handled.
// The unmatched case leaves the switch and takes the last return.
OfflineRelinkRowView::Badge OfflineRelinkRowView::confidenceLabel(RelinkMatchConfidence confidence)
{
    const QColor green(0x28, 0xa7, 0x45);
    switch (confidence) {
    case RelinkMatchConfidence::recordedPath:
        return {QStringLiteral("Recorded path readable"), green};
    case RelinkMatchConfidence::volumeMount:
        return {QStringLiteral("Found on mounted volume"), green};
    case RelinkMatchConfidence::suffix:
        return {QStringLiteral("Same folder layout under root"), green};
    case RelinkMatchConfidence::basename:
        return {QStringLiteral("Filename match (folder changed)"), QColor(0x00, 0x7a, 0xff)};
    case RelinkMatchConfidence::truncatedPrefix:
        return {QStringLiteral("Truncated name — prefix candidates"), QColor(0xff, 0x95, 0x00)};
    case RelinkMatchConfidence::thumbnail:
        return {QStringLiteral("Thumbnail content"), QColor(0xaf, 0x52, 0xde)};
    case RelinkMatchConfidence::confirmedParent:
    case RelinkMatchConfidence::confirmedAncestor:
        return {QStringLiteral("Suggested folder move — review"), green};
    case RelinkMatchConfidence::mappingConflict:
        return {QStringLiteral("Confirmed folder mappings conflict — review required"), green};
    case RelinkMatchConfidence::unmatched:
        break;
    }
    return {QStringLiteral("Not found"), green};
}

// Having a value also means that the row is one caption line taller: sizeHint() and paint() both
// test it, and must keep doing so together.
std::optional<QString> OfflineRelinkRowView::warning(const OfflineRelinkReviewRow &row)
{
    if (row.candidates.size() < 2)
        return std::nullopt;
    if (row.confidence == RelinkMatchConfidence::truncatedPrefix)
        return QStringLiteral("The catalog only kept a 31-character name; several files share that prefix. Pick the "
                              "right one — nothing is chosen automatically.");
    return QStringLiteral("Several files share this filename; the most similar folder is preselected. Confirm before "
                          "applying.");
}

QString OfflineRelinkRowView::candidateLabel(const RelinkCandidate &candidate)
{
    const QString path = candidate.url.isLocalFile() ? candidate.url.toLocalFile() : candidate.url.path();
    if (!candidate.thumbnailDistance)
        return path;
    return path + QStringLiteral("  (thumbnail distance ") + QString::number(*candidate.thumbnailDistance) +
           QStringLiteral(")");
}

QString OfflineRelinkRowView::pathLine(const OfflineRelinkReviewRow &row)
{
    return row.volume ? *row.volume + QStringLiteral(": ") + row.oldPath : row.oldPath;
}

QString OfflineRelinkRowView::evidenceText(const AdaptiveRelinkEvidence &evidence)
{
    return evidence.mappings.join(u'\n') + u'\n' + QString::number(evidence.sourceIDs.size()) +
           QStringLiteral(" confirmed source link(s). Unchanged filename and mapped folder, not verified image "
                          "identity. Review before applying.");
}

// The pointer leads into the model's own rows, so use it at once and do not keep it across a call
// that may replace them. Null stands for an invalid index or one past the current end, as can
// happen with an index from before a change.
const OfflineRelinkReviewRow *OfflineRelinkRowView::rowAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= int(model_.rows().size()))
        return nullptr;
    return &model_.rows()[std::size_t(index.row())];
}

// Eight pixels more than the bold text needs; the header with its buttons and the picker share
// this height. The application font stands in once the view is gone.
int OfflineRelinkRowView::lineHeight() const
{
    return QFontMetrics(headlineFont(view_ ? view_->font() : QApplication::font())).height() + 8;
}

int OfflineRelinkRowView::captionHeight() const
{
    return QFontMetrics(captionFont(view_ ? view_->font() : QApplication::font())).height();
}

// Lays the buttons out from the right edge. In a row 800 wide starting at 0, right is 793, Apply
// covers 729 to 792 and Skip 659 to 722, six pixels apart. Without Apply, Skip moves to 729. Only
// the rectangle's left, top and width matter here, not its height.
QRect OfflineRelinkRowView::partRect(Part part, const QRect &rowRect, const OfflineRelinkReviewRow &row) const
{
    const int right = rowRect.right() - margin;
    const QRect header(rowRect.left() + margin, rowRect.top() + margin, rowRect.width() - 2 * margin, lineHeight());
    const bool hasApply = !model_.isFolderReset();
    switch (part) {
    case Part::apply:
        return hasApply ? QRect(right - buttonWidth, header.top(), buttonWidth, header.height()) : QRect();
    case Part::skip: {
        const int end = hasApply ? right - buttonWidth - spacing : right;
        return QRect(end - buttonWidth, header.top(), buttonWidth, header.height());
    }
    case Part::picker:
        break;
    }
    // The picker comes after the header, two caption lines for the path and the evidence, if there
    // is some. With a header of 24 and captions of 14 its top is 6 + 24 + 6 + 28 + 6 = 70; two
    // mappings add 3 * 14 + 6 and make it 118. paint() adds up the same steps in y, so change both
    // together.
    const int top = header.bottom() + 1 + spacing + 2 * captionHeight() + spacing +
                    (row.adaptiveEvidence ? evidenceLines(row) * captionHeight() + spacing : 0);
    return QRect(header.left(), top, std::min(pickerWidth, header.width()), lineHeight());
}

QSize OfflineRelinkRowView::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const OfflineRelinkReviewRow *row = rowAt(index);
    if (!row)
        return {};
    // A rectangle of no height at the origin is enough, and makes the picker's lower edge the
    // height so far. QRect::bottom() is the last row inside, hence the + 1: a picker from 70 to 93
    // gives 94, and 100 with the margin.
    const QRect picker = partRect(Part::picker, QRect(0, 0, option.rect.width(), 0), *row);
    int height = picker.bottom() + 1 + margin;
    if (warning(*row))
        height += spacing + captionHeight();
    return {option.rect.width(), height};
}

void OfflineRelinkRowView::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const OfflineRelinkReviewRow *row = rowAt(index);
    if (!row)
        return;
    painter->save();
    const QPalette &palette = option.palette;
    const QColor secondary = palette.color(QPalette::PlaceholderText);
    const bool idle = model_.phase().isIdle();
    const QRect rect = option.rect;
    painter->setPen(palette.color(QPalette::Mid));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    // Header: title, badge, the skipped mark, then the buttons at the right.
    const QRect skip = partRect(Part::skip, rect, *row);
    const QRect apply = partRect(Part::apply, rect, *row);
    const QFont headline = headlineFont(option.font);
    const QFont caption = captionFont(option.font);
    int x = rect.left() + margin;
    const int headerTop = rect.top() + margin;
    const int textRight = skip.left() - spacing;
    painter->setFont(headline);
    painter->setPen(palette.color(QPalette::Text));
    const QFontMetrics headlineMetrics(headline);
    // The title gets at most half of the space before Skip, which leaves the rest to the badge and
    // the skipped mark. In the 800-wide row that is (653 - 6) / 2 = 323 pixels. The clamp keeps a
    // very narrow row from asking for a negative width.
    const QString title = headlineMetrics.elidedText(row->title, Qt::ElideMiddle, std::max(0, (textRight - x) / 2));
    painter->drawText(QRect(x, headerTop, textRight - x, lineHeight()), Qt::AlignVCenter | Qt::TextSingleLine, title);
    x += headlineMetrics.horizontalAdvance(title) + spacing;

    const Badge badge = confidenceLabel(row->confidence);
    painter->setFont(caption);
    const QFontMetrics captionMetrics(caption);
    const QRect badgeRect(x, headerTop + (lineHeight() - captionMetrics.height() - 4) / 2,
                          captionMetrics.horizontalAdvance(badge.label) + 12, captionMetrics.height() + 4);
    QColor fill = badge.colour;
    fill.setAlphaF(0.15);
    QPainterPath capsule;
    capsule.addRoundedRect(badgeRect, badgeRect.height() / 2.0, badgeRect.height() / 2.0);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(capsule, fill);
    painter->setPen(badge.colour);
    painter->drawText(badgeRect, Qt::AlignCenter, badge.label);
    x = badgeRect.right() + spacing;
    if (row->skipped) {
        painter->setPen(secondary);
        painter->drawText(QRect(x, headerTop, std::max(0, textRight - x), lineHeight()), Qt::AlignVCenter,
                          QStringLiteral("Skipped"));
    }

    // These buttons are pictures without a widget behind them; editorEvent() finds clicks by the
    // same rectangles. Leaving out State_Enabled makes the style draw the label as disabled.
    const auto drawButton = [&](const QRect &where, const QString &label, bool enabled) {
        QStyleOptionButton button;
        button.rect = where;
        button.text = label;
        button.palette = palette;
        button.state = enabled ? QStyle::State_Enabled | QStyle::State_Raised : QStyle::State_Raised;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter);
    };
    painter->setFont(option.font);
    drawButton(skip, QStringLiteral("Skip"), idle && !row->skipped);
    if (!apply.isEmpty())
        drawButton(apply, QStringLiteral("Apply"), idle && row->selected && !row->skipped);

    // The path, up to two lines, and the evidence.
    int y = headerTop + lineHeight() + spacing;
    const int width = rect.width() - 2 * margin;
    painter->setFont(caption);
    painter->setPen(secondary);
    painter->drawText(QRect(rect.left() + margin, y, width, 2 * captionHeight()),
                      Qt::TextWrapAnywhere | Qt::AlignTop, pathLine(*row));
    y += 2 * captionHeight() + spacing;
    if (row->adaptiveEvidence) {
        const int lines = evidenceLines(*row);
        painter->setPen(palette.color(QPalette::Text));
        painter->drawText(QRect(rect.left() + margin, y, width, lines * captionHeight()), Qt::AlignTop,
                          evidenceText(*row->adaptiveEvidence));
        y += lines * captionHeight() + spacing;
    }

    // The picker, drawn as a closed pop-up showing the live choice.
    const QRect picker = partRect(Part::picker, rect, *row);
    QStyleOptionComboBox combo;
    combo.rect = picker;
    combo.palette = palette;
    combo.state = idle ? QStyle::State_Enabled : QStyle::State_None;
    combo.currentText = chooseFileLabel();
    // A selection that is not among the candidates leaves the "Choose a file…" text in place. If a
    // URL occurs twice, the last match gives the label, as it also does in setEditorData().
    if (row->selected)
        for (const RelinkCandidate &candidate : row->candidates)
            if (candidate.url == *row->selected)
                combo.currentText = candidateLabel(candidate);
    combo.currentText = QStringLiteral("Candidate: ") + combo.currentText;
    painter->setFont(option.font);
    QApplication::style()->drawComplexControl(QStyle::CC_ComboBox, &combo, painter);
    // CC_ComboBox draws the frame and arrow but not the text, so the text is drawn into the
    // style's edit field by hand. Eliding in the middle keeps both the prefix and the file name in
    // view.
    QRect text = QApplication::style()->subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxEditField);
    painter->setPen(palette.color(idle ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(option.font).elidedText(combo.currentText, Qt::ElideMiddle, text.width()));

    if (const std::optional<QString> warned = warning(*row)) {
        painter->setFont(caption);
        painter->setPen(QColor(0xff, 0x95, 0x00));
        painter->drawText(QRect(rect.left() + margin, picker.bottom() + 1 + spacing, width, captionHeight()),
                          Qt::AlignTop | Qt::TextSingleLine, *warned);
    }
    painter->restore();
}

bool OfflineRelinkRowView::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const OfflineRelinkReviewRow *row = rowAt(index);
    if (!row || !model_.phase().isIdle())
        return false;
    const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
    // The id is copied first, so the operations below do not depend on the row pointer while the
    // model changes its rows.
    const Uuid id = row->id;
    if (partRect(Part::skip, option.rect, *row).contains(at)) {
        model_.skipRow(id);
        return true;
    }
    // In folder-reset mode this rectangle is null and contains no point, so applyRow() is out of
    // reach there.
    if (partRect(Part::apply, option.rect, *row).contains(at)) {
        model_.applyRow(id);
        return true;
    }
    if (partRect(Part::picker, option.rect, *row).contains(at) && view_) {
        // Opened once the click is over: the view is still handling it.
        QTimer::singleShot(0, view_, [view = view_, at = QPersistentModelIndex(index)] {
            // A reset between the click and this call invalidates the persistent index, and then
            // nothing opens.
            if (view && at.isValid())
                view->edit(at);
        });
        return true;
    }
    return false;
}

QWidget *OfflineRelinkRowView::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (!rowAt(index) || !model_.phase().isIdle())
        return nullptr;
    auto *picker = new QComboBox(parent);
    picker->setObjectName(QStringLiteral("candidate-picker"));
    picker->setAccessibleName(QStringLiteral("Candidate"));
    // activated reports a user's choice and not setCurrentIndex(), so filling the picker commits
    // nothing. The commit has to come before the close, because the view reads the choice from the
    // editor and closing releases it. The cast is needed since this method is const and the
    // signals are not.
    connect(picker, &QComboBox::activated, this, [this, picker] {
        auto *self = const_cast<OfflineRelinkRowView *>(this);
        Q_EMIT self->commitData(picker);
        Q_EMIT self->closeEditor(picker);
    });
    return picker;
}

void OfflineRelinkRowView::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *picker = qobject_cast<QComboBox *>(editor);
    const OfflineRelinkReviewRow *row = rowAt(index);
    if (!picker || !row)
        return;
    // The view calls this again for an open picker when its row reports a change; without
    // clearing, the entries would pile up.
    picker->clear();
    // The invalid value marks "no choice"; setModelData() turns it into an empty selection.
    picker->addItem(chooseFileLabel(), QVariant());
    // The live row's choice, not a copy's.
    const std::optional<QUrl> selected = model_.row(row->id) ? model_.row(row->id)->selected : std::nullopt;
    for (const RelinkCandidate &candidate : row->candidates) {
        picker->addItem(candidateLabel(candidate), candidate.url);
        if (selected && *selected == candidate.url)
            picker->setCurrentIndex(picker->count() - 1);
    }
    // Ties the picker to the row it was filled from. setModelData() drops the choice if the index
    // has come to show another row by then.
    picker->setProperty("rowID", QString::fromStdString(row->id.uuidString()));
    // On opening, the view shows the editor after this call returns, so the pop-up waits for the
    // next pass of the event loop. With the picker as context, the call is dropped if the picker
    // is destroyed first.
    QTimer::singleShot(0, picker, [picker] { picker->showPopup(); });
}

void OfflineRelinkRowView::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    auto *picker = qobject_cast<QComboBox *>(editor);
    const OfflineRelinkReviewRow *row = rowAt(index);
    if (!picker || !row || picker->property("rowID").toString() != QString::fromStdString(row->id.uuidString()))
        return;
    const QVariant chosen = picker->currentData();
    model_.selectCandidate(chosen.isValid() ? std::optional<QUrl>(chosen.toUrl()) : std::nullopt, row->id);
}

void OfflineRelinkRowView::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                const QModelIndex &index) const
{
    // Puts the real combo box exactly over the painted one.
    if (const OfflineRelinkReviewRow *row = rowAt(index))
        editor->setGeometry(partRect(Part::picker, option.rect, *row));
}

} // namespace pondlark
