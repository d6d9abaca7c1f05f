// The rows of the family review list, drawn as the standard delegate draws them, each text measured
// once: a list whose rows differ in size lays every row out again after any change, a decision or
// a filter, and shaping the names of a whole catalog then is what the user waited for.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include <vector>

class QAbstractItemModel;

namespace pondlark {

class FamilyReviewRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The model's rows show their text alone, so a row's size is its text's; rows of any other
    // model are measured as the standard delegate measures them. Made before a view shows the
    // model, so that it hears of each change before the view lays the rows out again.
    explicit FamilyReviewRowDelegate(const QAbstractItemModel &model, QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Speed switch, on by default: a row's text is measured once until the font or the style
    // changes, whatever rows the list shows meanwhile; off, every layout measures every row.
    // Process-wide; benchmarks turn it off to measure what it gains.
    static void setRemembersRowSizes(bool on);

private:
    // What a row's size depends on besides its text.
    struct Measure {
        QPointer<const QStyle> style;
        QFont font;
        QFontMetrics metrics{QFont()};
        QStyleOptionViewItem::ViewItemFeatures features;
        QSize decorationSize;
        int wrapWidth = 0;
        bool isSet = false;
        bool sameAs(const QStyleOptionViewItem &option, const QStyle *optionStyle) const;
    };

    void forgetRows(int first, int last);
    void forgetRowNumbers();

    const QAbstractItemModel &model_;
    mutable Measure measure_;
    // By row, for a layout after a change of a few rows, which finds the others without asking
    // for their texts; an invalid size is one not looked up yet.
    mutable std::vector<QSize> rowSizes_;
    // By the row's text: a reset or a filter renumbers the rows, and the rows it brings back find
    // their sizes again. A row shows its name with one of seven titles below it, so this holds at
    // most seven texts for each name the list has shown.
    mutable QHash<QString, QSize> textSizes_;
};

} // namespace pondlark
