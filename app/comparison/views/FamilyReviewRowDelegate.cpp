/*
 * Answers size hints for the top-level rows of one model from two caches, one by row number and
 * one by display text, and asks the standard delegate when a text has not been measured yet.
 * Signals from the model empty the row cache in part or in whole but leave the text cache, so
 * after a reset a row costs a text lookup instead of a new measurement. Both caches hold for one
 * set of style, font and option values, and sizeHint drops them when that set changes.
 */
#include "comparison/views/FamilyReviewRowDelegate.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <atomic>

namespace pondlark {

namespace {
std::atomic<bool> remembersRowSizes{true};

const QStyle *styleOf(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

int wrapWidthOf(const QStyleOptionViewItem &option)
{
    return option.features.testFlag(QStyleOptionViewItem::WrapText) ? option.rect.width() : 0;
}
} // namespace

void FamilyReviewRowDelegate::setRemembersRowSizes(bool on)
{
    remembersRowSizes.store(on, std::memory_order_relaxed);
}

FamilyReviewRowDelegate::FamilyReviewRowDelegate(const QAbstractItemModel &model, QObject *parent)
    : QStyledItemDelegate(parent), model_(model)
{
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                // Rows below another row are never cached, so their numbers must not clear the
                // entries of top-level rows.
                if (!topLeft.parent().isValid())
                    forgetRows(topLeft.row(), bottomRight.row());
            });
    // Anything that moves rows about renumbers them; their texts keep their sizes.
    connect(&model, &QAbstractItemModel::modelReset, this, &FamilyReviewRowDelegate::forgetRowNumbers);
    connect(&model, &QAbstractItemModel::layoutChanged, this, &FamilyReviewRowDelegate::forgetRowNumbers);
    connect(&model, &QAbstractItemModel::rowsInserted, this, &FamilyReviewRowDelegate::forgetRowNumbers);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &FamilyReviewRowDelegate::forgetRowNumbers);
    connect(&model, &QAbstractItemModel::rowsMoved, this, &FamilyReviewRowDelegate::forgetRowNumbers);
}

bool FamilyReviewRowDelegate::Measure::sameAs(const QStyleOptionViewItem &option, const QStyle *optionStyle) const
{
    // The font and metrics compare by their shared data first, so an unchanged view costs little.
    return isSet && style == optionStyle && features == option.features && decorationSize == option.decorationSize &&
           wrapWidth == wrapWidthOf(option) && metrics == option.fontMetrics && font == option.font;
}

QSize FamilyReviewRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!remembersRowSizes.load(std::memory_order_relaxed) || index.model() != &model_ || index.parent().isValid() ||
        index.column() != 0)
        return QStyledItemDelegate::sizeHint(option, index);
    const QStyle *style = styleOf(option);
    // This check has to come before the row lookup, because a valid row entry is returned at once
    // with no further test.
    if (!measure_.sameAs(option, style)) {
        rowSizes_.clear();
        textSizes_.clear();
        measure_ = Measure{style, option.font, option.fontMetrics, option.features, option.decorationSize,
                           wrapWidthOf(option), true};
    }
    const auto row = std::size_t(index.row());
    // Grows to the whole row count in one step, so a layout of 500 rows resizes once, at its first
    // row. The new entries are invalid sizes, which count as not looked up.
    if (row >= rowSizes_.size())
        rowSizes_.resize(std::max<std::size_t>(row + 1, std::size_t(model_.rowCount())));
    QSize &size = rowSizes_[row];
    if (size.isValid())
        return size;
    const QString text = index.data(Qt::DisplayRole).toString();
    auto remembered = textSizes_.constFind(text);
    if (remembered == textSizes_.constEnd())
        remembered = textSizes_.insert(text, QStyledItemDelegate::sizeHint(option, index));
    size = *remembered;
    return size;
}

void FamilyReviewRowDelegate::forgetRows(int first, int last)
{
    // The cache can be shorter than the changed range: with 5 entries, a change of rows 3 to 9
    // clears 3 and 4 and stops.
    for (int row = std::max(first, 0); row <= last && std::size_t(row) < rowSizes_.size(); ++row)
        rowSizes_[std::size_t(row)] = QSize();
}

void FamilyReviewRowDelegate::forgetRowNumbers()
{
    rowSizes_.clear();
}

} // namespace pondlark
