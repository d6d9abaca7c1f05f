// The Sync Selected dialog starts with nothing chosen and keywords added, keeps the user's choice
// across redraws, and the next review's dialog starts afresh.
#include "metadata/SelectedMetadataSyncDefaults.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using SelectedMetadataSync::Fields;
using SelectedMetadataSync::KeywordMode;

TEST(SelectedMetadataSyncDefaults, ANewDialogChoosesNothingAndTheKeywordModeAloneChoosesNothing)
{
    const Fields fields = SelectedMetadataSyncDefaults::defaultFields();
    EXPECT_FALSE(fields.orientation || fields.rating || fields.keywords || fields.notes);
    EXPECT_EQ(fields.keywordMode, KeywordMode::add);
    EXPECT_FALSE(fields.choosesAnything());
    Fields replace = fields;
    replace.keywordMode = KeywordMode::replace;
    EXPECT_FALSE(replace.choosesAnything());
    replace.notes = true;
    EXPECT_TRUE(replace.choosesAnything());
    EXPECT_EQ(storedText(KeywordMode::add), "Add");
    EXPECT_EQ(storedText(KeywordMode::replace), "Replace");
    EXPECT_EQ(SelectedMetadataSync::allKeywordModes.front(), KeywordMode::add);
}

TEST(SelectedMetadataSyncDefaults, TheDefaultIsMadeOncePerDialogAndRedrawsKeepTheChoice)
{
    SelectedMetadataSyncSheet sheet;
    int produced = 0;
    const auto producer = [&] {
        ++produced;
        return SelectedMetadataSyncDefaults::defaultFields();
    };
    const Uuid first = Uuid::random();
    sheet.show(first, producer).fields().rating = true;
    sheet.show(first, producer).fields().keywordMode = KeywordMode::replace;
    // A redraw while the dialog is up shows the same choice.
    const Fields kept = sheet.show(first, producer).fields();
    EXPECT_TRUE(kept.rating);
    EXPECT_EQ(kept.keywordMode, KeywordMode::replace);
    EXPECT_FALSE(sheet.show(first, producer).stale());
    EXPECT_EQ(produced, 1);

    // Closing and starting the copy again: the default, not the earlier choice.
    sheet.close();
    EXPECT_FALSE(sheet.isShown());
    EXPECT_EQ(sheet.show(first, producer).fields(), SelectedMetadataSyncDefaults::defaultFields());
    EXPECT_EQ(produced, 2);
    sheet.show(first, producer).fields().notes = true;
    EXPECT_EQ(sheet.show(Uuid::random(), producer).fields(), SelectedMetadataSyncDefaults::defaultFields());
    EXPECT_EQ(produced, 3);
}

} // namespace
} // namespace pondlark
