// The review list's rows, each text measured once: after a row's text, the rows or the font change,
// and when rows come back under other row numbers, every row still measures and lies where the
// standard delegate would put it.
#include "comparison/FamilyReviewListModel.h"
#include "comparison/views/FamilyReviewRowDelegate.h"

#include <QListView>
#include <QStyledItemDelegate>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

class List : public QListView {
public:
    using QListView::initViewItemOption;
};

ImageFamilyReviewRow row(const QString &name)
{
    ImageFamilyReviewRow made;
    made.id = Uuid::random();
    made.name = name;
    return made;
}

TEST(FamilyReviewRowDelegate, RowsMeasureAndLieAsTheStandardDelegatePutsThemAfterEachChange)
{
    FamilyReviewListModel model;
    List list;
    list.setItemDelegate(new FamilyReviewRowDelegate(model, &list));
    list.setModel(&model);
    list.resize(300, 400);
    list.show();

    const auto expectStandardRows = [&](const char *after) {
        QStyleOptionViewItem option;
        list.initViewItemOption(&option);
        const QStyledItemDelegate standard;
        int top = list.visualRect(model.index(0)).top();
        for (int index = 0; index < model.rowCount(); ++index) {
            const QModelIndex at = model.index(index);
            const QSize expected = standard.sizeHint(option, at);
            EXPECT_EQ(list.itemDelegate()->sizeHint(option, at), expected) << after << ", row " << index;
            EXPECT_EQ(list.visualRect(at).top(), top) << after << ", row " << index;
            top += expected.height();
        }
    };

    ImageFamilyReviewRow first = row(QStringLiteral("first.png"));
    ImageFamilyReviewRow second = row(QStringLiteral("second.png"));
    ImageFamilyReviewRow third = row(QStringLiteral("third.png"));
    model.setRows({&first, &second, &third});
    expectStandardRows("the first rows");

    // The same rows, the first a line taller: only it changes, in place.
    first.name = QStringLiteral("first\nof two lines.png");
    model.setRows({&first, &second, &third});
    expectStandardRows("a taller first row");

    model.setRows({&first, &second, &third}, {{second.id, ImageFamilyReviewDecision::Status::unrelated}});
    expectStandardRows("a decision");

    ImageFamilyReviewRow other = row(QStringLiteral("other\nof\nthree lines.png"));
    model.setRows({&other, &first});
    expectStandardRows("other rows");

    // As a filter cleared brings rows back: measured before under other row numbers, and one whose
    // text changed while it was out of the list.
    model.setRows({&first, &second, &third, &other}, {{second.id, ImageFamilyReviewDecision::Status::unrelated}});
    expectStandardRows("the rows back");
    third.name = QStringLiteral("third\nnow of two lines.png");
    model.setRows({&third});
    model.setRows({&first, &second, &third, &other});
    expectStandardRows("a row back with another text");

    QFont larger = list.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    list.setFont(larger);
    expectStandardRows("a larger font");
}

} // namespace
} // namespace pondlark
