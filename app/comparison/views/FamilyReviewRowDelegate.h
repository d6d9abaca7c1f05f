// The rows of the family review list, drawn as the standard delegate draws them, each measured
// once: a list whose rows differ in size lays every row out again after a change to any one, and
// shaping the names of a whole catalog then is what each recorded decision waited for.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QPointer>
#include <QSize>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include <vector>

class QAbstractItemModel;

namespace pondlark {

class FamilyReviewRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Forgets a row's size as the model changes it. Made before a view shows the model, so that
    // it hears of each change before the view lays the rows out again.
    explicit FamilyReviewRowDelegate(const QAbstractItemModel &model, QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Speed switch, on by default: a row's size is measured once until the row, the font or the
    // style changes; off, every layout measures every row. Process-wide; benchmarks turn it off to
    // measure what it gains.
    static void setRemembersRowSizes(bool on);

private:
    // What a row's size depends on besides the row itself.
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
    void forgetAll();

    const QAbstractItemModel &model_;
    mutable Measure measure_;
    // By row; an invalid size is one not measured yet.
    mutable std::vector<QSize> sizes_;
};

} // namespace pondlark
