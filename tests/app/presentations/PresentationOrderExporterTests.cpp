// Order lists: the column line, eight fields on every line whatever the texts hold, the escaping
// round trip, and the file-name, title, path, label and suggested-name rules.
#include "presentations/PresentationOrderExporter.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// The header is compared whole, including the tabs and the final newline, so a renamed or
// reordered column fails the tests.
const QString columnLine = QStringLiteral("Position\tFile Name\tTitle\tOriginal Path\tCaption\tRating\tLabel\tNotes\n");

// Makes an item with a local file URL and a catalog title. Tests of the rules for items without a
// URL build theirs by hand.
BrowserItem itemAt(const QString &path, const QString &title)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.fileURL = QUrl::fromLocalFile(path);
    item.title = title;
    return item;
}

TEST(PresentationOrderExporterTests, AnEmptyListIsTheColumnLineAlone)
{
    EXPECT_EQ(PresentationOrderExporter::tabSeparatedText({}), columnLine);
    EXPECT_EQ(PresentationOrderExporter::tabSeparatedData({}), columnLine.toUtf8());
}

TEST(PresentationOrderExporterTests, EveryLineKeepsEightFieldsAndEscapedFieldsComeBack)
{
    // The texts hold the characters that matter to the format: tabs, line breaks and backslashes.
    // Left unescaped, they would add fields or lines.
    BrowserItem item = itemAt(QStringLiteral("/Photos/a\tb.jpg"), QStringLiteral("Line\none"));
    item.notes = QStringLiteral("a\tb\r\nc");
    item.rating = 4;
    item.labelText = QStringLiteral("back\\slash\r");
    // The matrix cell is row 3, column 7, but the positions written below are 1 and 2, since they
    // count places in the list. The same entry can be listed twice.
    SavedSlideshowItem entry{Uuid::random(), item.id, QStringLiteral("C:\\photos\\"), 3, 7};
    const auto rows = PresentationOrderExporter::rowsForEntries({{entry, item}, {entry, item}});
    const QString text = PresentationOrderExporter::tabSeparatedText(rows);
    ASSERT_TRUE(text.startsWith(columnLine));
    EXPECT_TRUE(text.endsWith(u'\n'));
    // Drops the last newline before splitting, because it would otherwise produce an empty fourth
    // line.
    const QStringList lines = text.chopped(1).split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    for (const QString &line : lines)
        EXPECT_EQ(line.split(u'\t').size(), 8) << line.toStdString();
    const QStringList fields = lines[1].split(u'\t');
    EXPECT_EQ(fields[0], QStringLiteral("1"));
    EXPECT_EQ(lines[2].split(u'\t')[0], QStringLiteral("2"));
    EXPECT_EQ(fields[5], QStringLiteral("4"));
    EXPECT_EQ(fields[7], QStringLiteral("a\\tb\\r\\nc"));
    // Backslashes are doubled, so one that belongs to the text cannot be taken for the start of an
    // escape when the field is read back.
    EXPECT_EQ(fields[4], QStringLiteral("C:\\\\photos\\\\"));
    // Column 6 is the one that does not come back in full: labels are trimmed before they are
    // escaped, so the trailing carriage return is gone.
    const std::vector<std::pair<int, QString>> originals{{1, QStringLiteral("a\tb.jpg")},
                                                         {2, QStringLiteral("Line\none")},
                                                         {3, QStringLiteral("/Photos/a\tb.jpg")},
                                                         {4, QStringLiteral("C:\\photos\\")},
                                                         {6, QStringLiteral("back\\slash")},
                                                         {7, QStringLiteral("a\tb\r\nc")}};
    for (const auto &[column, original] : originals)
        EXPECT_EQ(PresentationOrderExporter::unescapedField(fields[column]), original) << column;

    // Unknown escapes and a lone backslash at the end are kept as they are. Two backslashes
    // followed by n read as a backslash and an n, not as a newline, so the text has to be read
    // from left to right, one escape at a time.
    const std::vector<std::pair<QString, QString>> unescaping{
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("\\q"), QStringLiteral("\\q")},
        {QStringLiteral("end\\"), QStringLiteral("end\\")},
        {QStringLiteral("\\\\n"), QStringLiteral("\\n")},
        {QStringLiteral("\\r\\n"), QStringLiteral("\r\n")}};
    for (const auto &[written, read] : unescaping)
        EXPECT_EQ(PresentationOrderExporter::unescapedField(written), read) << written.toStdString();
}

TEST(PresentationOrderExporterTests, TheBytesAreTheTextInUTF8WhateverTheFieldsHold)
{
    // Other scripts, a pair outside the basic plane, and broken pairs at the ends of fields,
    // beside the tab that follows them, which the encoding replaces.
    const QChar high = QChar(char16_t(0xD83D));
    // Together with the high half this would form one character. In the rows below the halves
    // stand in separate fields, so each one is unpaired.
    const QChar low = QChar(char16_t(0xDE00));
    // The last two rows have the largest and smallest 64-bit positions. The smallest is written as
    // a subtraction because its digits without the sign do not fit the type.
    const std::vector<PresentationOrderExportRow> rows{
        {1, QStringLiteral("Sch\u00f6n.jpg"), QStringLiteral("\u65e5\u672c"), QStringLiteral("/Fotos/\U0001F600.jpg"),
         QString(high), -2, QString(low) + QStringLiteral("x"), QStringLiteral("a\tb") + high},
        {9'223'372'036'854'775'807, QString(), QString(), QString(), QStringLiteral("\\"), 5, QString(), QString(low)},
        {-9'223'372'036'854'775'807 - 1, QStringLiteral("plain"), QString(), QString(), QString(), 0, QString(), QString()}};
    const QString text = PresentationOrderExporter::tabSeparatedText(rows);
    // The bytes must be what encoding the whole text at once gives, even where a broken half
    // stands right before a tab or a newline.
    EXPECT_EQ(PresentationOrderExporter::tabSeparatedData(rows), text.toUtf8());
    EXPECT_TRUE(text.contains(QStringLiteral("\n9223372036854775807\t")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n-9223372036854775808\tplain\t")));
    EXPECT_TRUE(text.contains(QStringLiteral("\t-2\t")));
}

TEST(PresentationOrderExporterTests, FileNameTitleAndPathRules)
{
    // The original's URL wins; a title that repeats the file name or its stem is left out.
    for (const char *title : {"IMG_1.jpg", "IMG_1", " IMG_1 "}) {
        // The third title has spaces around the stem, so the comparison with the file name ignores
        // outer spaces.
        const BrowserItem item = itemAt(QStringLiteral("/Photos/IMG_1.jpg"), QString::fromUtf8(title));
        EXPECT_EQ(PresentationOrderExporter::fileName(item), QStringLiteral("IMG_1.jpg"));
        EXPECT_EQ(PresentationOrderExporter::displayTitle(item), QString()) << title;
        EXPECT_EQ(PresentationOrderExporter::originalPath(item), QStringLiteral("/Photos/IMG_1.jpg"));
    }
    // The embedded title comes first, untrimmed.
    BrowserItem titled = itemAt(QStringLiteral("/Photos/IMG_1.jpg"), QStringLiteral("Catalog title"));
    BrowserItemMetadata metadata;
    // The item holds a copy of the metadata, so it is assigned again after each change.
    metadata.title = QStringLiteral(" Dusk ");
    titled.metadata = metadata;
    EXPECT_EQ(PresentationOrderExporter::displayTitle(titled), QStringLiteral(" Dusk "));
    metadata.title = QStringLiteral("IMG_1");
    titled.metadata = metadata;
    // An embedded title that repeats the file's stem is passed over, and the catalog title is used
    // instead of leaving the field empty.
    EXPECT_EQ(PresentationOrderExporter::displayTitle(titled), QStringLiteral("Catalog title"));

    // Without a URL: the trimmed relative path, then the metadata's source path.
    BrowserItem relative;
    relative.title = QStringLiteral("t");
    relative.originalRelativePath = QStringLiteral("  Originals/b.tif \n");
    EXPECT_EQ(PresentationOrderExporter::fileName(relative), QStringLiteral("b.tif"));
    EXPECT_EQ(PresentationOrderExporter::originalPath(relative), QStringLiteral("Originals/b.tif"));
    BrowserItem sourced;
    sourced.title = QStringLiteral("t");
    // A relative path of spaces counts as missing, so the metadata's source path is used, trimmed
    // in the same way.
    sourced.originalRelativePath = QStringLiteral("   ");
    BrowserItemMetadata source;
    source.sourcePath = QStringLiteral(" /Old/c.png ");
    sourced.metadata = source;
    EXPECT_EQ(PresentationOrderExporter::fileName(sourced), QStringLiteral("c.png"));
    EXPECT_EQ(PresentationOrderExporter::originalPath(sourced), QStringLiteral("/Old/c.png"));

    // Nothing at all: the title untrimmed as the file name, no path, no repeated title.
    BrowserItem bare;
    bare.title = QStringLiteral(" only title ");
    EXPECT_EQ(PresentationOrderExporter::fileName(bare), QStringLiteral(" only title "));
    EXPECT_EQ(PresentationOrderExporter::originalPath(bare), QString());
    // The title already serves as the file name here, so showing it again as the title would be a
    // repetition.
    EXPECT_EQ(PresentationOrderExporter::displayTitle(bare), QString());
}

TEST(PresentationOrderExporterTests, LabelsCaptionsNotesAndPositions)
{
    BrowserItem grey = itemAt(QStringLiteral("/a.jpg"), QString());
    // A color label wins over the label text, and grey is written as Gray. Without a color the
    // trimmed text is used, as in the second item.
    grey.colorLabel = ColorLabel::grey;
    grey.labelText = QStringLiteral("ignored");
    BrowserItem named = itemAt(QStringLiteral("/b.jpg"), QString());
    named.labelText = QStringLiteral("  Select  ");
    named.notes = QStringLiteral("  note \n");
    // Rows made from items alone have no caption, as captions belong to presentation entries. The
    // third item has neither a color nor a label text and gets an empty label.
    const auto rows = PresentationOrderExporter::rowsForItems({grey, named, BrowserItem{}});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, QStringLiteral("Gray"));
    EXPECT_EQ(rows[1].label, QStringLiteral("Select"));
    EXPECT_EQ(rows[1].notes, QStringLiteral("note"));
    EXPECT_EQ(rows[2].label, QString());
    EXPECT_EQ(rows[2].position, 3);
    EXPECT_EQ(rows[0].caption, QString());

    SavedSlideshowItem entry{Uuid::random(), grey.id, QStringLiteral("  caption "), 5, 2};
    const auto entryRows = PresentationOrderExporter::rowsForEntries({{entry, grey}});
    EXPECT_EQ(entryRows[0].caption, QStringLiteral("caption"));
    // Positions follow the list, not the matrix cell.
    EXPECT_EQ(entryRows[0].position, 1);
}

TEST(PresentationOrderExporterTests, SuggestedFileNames)
{
    // Colons and slashes become hyphens, and outer spaces are dropped. A blank title falls back to
    // Presentation, but a single slash turns into a hyphen, which is not blank, and so gives -
    // Order.tsv.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("Trips: Rome/Day 2"), QStringLiteral("Trips- Rome-Day 2 Order.tsv")},
        {QStringLiteral("   "), QStringLiteral("Presentation Order.tsv")},
        {QString(), QStringLiteral("Presentation Order.tsv")},
        {QStringLiteral(" Rome "), QStringLiteral("Rome Order.tsv")},
        {QStringLiteral("/"), QStringLiteral("- Order.tsv")}};
    for (const auto &[title, name] : cases)
        EXPECT_EQ(PresentationOrderExporter::suggestedFileName(title), name) << title.toStdString();
}

} // namespace
} // namespace pondlark
