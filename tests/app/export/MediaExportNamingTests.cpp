// Names of exported files: the cleaning, the two styles, and uniqueness against the plan and the
// destination folder, case and Unicode form ignored.
#include "export/CollectionExportPlan.h"
#include "items/NameCharacters.h"
#include "export/MediaExportPlan.h"

#include "items/BrowserItem.h"
#include "support/TemporaryDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>

namespace pondlark {
namespace {

using MediaExportNaming::Input;

QString qPath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

TEST(MediaExportNaming, SplitsAndCleansNames)
{
    struct Row {
        const char16_t *name;
        const char16_t *stem;
        const char16_t *extension;
    };
    // Only the last dot can start an extension, so "archive.tar.gz" gives "gz" alone. A leading
    // dot, a trailing dot, or a space or slash after the dot means there is no extension, and the
    // whole name stays as the stem.
    for (const Row &row : {Row{u"archive.tar.gz", u"archive.tar", u"gz"}, Row{u".hidden", u".hidden", u""},
                           Row{u"Draft.2 final", u"Draft.2 final", u""}, Row{u"IMG_7.JPG", u"IMG_7", u"JPG"},
                           Row{u"trailing.", u"trailing.", u""}, Row{u"a.b/c", u"a.b/c", u""}}) {
        const auto [stem, extension] = MediaExportNaming::splitExtension(QString::fromUtf16(row.name));
        EXPECT_EQ(stem, QString::fromUtf16(row.stem)) << QString::fromUtf16(row.name).toStdString();
        EXPECT_EQ(extension, QString::fromUtf16(row.extension));
    }
    struct Clean {
        QString text;
        QString cleaned;
    };
    // Colons and slashes are dropped, not replaced, and runs of white space become one space.
    // Leading dots go once, then the space behind them: ".. .x y z" becomes ".x y z", and ". . ."
    // keeps ". .". In the third row the dropped characters stand between spaces, so white space
    // has to be merged after the dropping, or two spaces would remain.
    for (const Clean &row : {Clean{QStringLiteral("a:b/c"), QStringLiteral("abc")},
                             Clean{QStringLiteral("  ..  .x  y\t\n z "), QStringLiteral(".x y z")},
                             Clean{QStringLiteral("a \x01: \nb"), QStringLiteral("a b")},
                             Clean{QStringLiteral(". . ."), QStringLiteral(". .")},
                             Clean{QStringLiteral("..."), QString()}}) {
        EXPECT_EQ(MediaExportNaming::sanitizedComponent(row.text), row.cleaned) << row.text.toStdString();
    }
    // Whole characters only: a 300-letter title of two-byte letters keeps 100 of them.
    EXPECT_EQ(MediaExportNaming::sanitizedComponent(QString(300, u'é')), QString(100, u'é'));
    // The limit is 200 bytes of UTF-8, not 200 letters: one-byte letters keep 200, where the
    // two-byte ones above keep 100.
    EXPECT_EQ(MediaExportNaming::sanitizedComponent(QString(300, u'a')).size(), 200);
}

// A name must not show as another: the characters the collection export refuses in a name
// (categories Cc and Cf) are dropped here, the direction overrides and invisible spaces among them.
TEST(MediaExportNaming, ControlAndFormatCharactersAreDroppedAsTheCollectionExportRefusesThem)
{
    struct Row {
        QString text;
        QString cleaned;
    };
    // This character lies outside the basic plane and takes two UTF-16 units. Looking at single
    // units would see surrogates and not a format character, so the cleaning has to work on whole
    // code points.
    const QString languageTag = QString::fromUcs4(U"\U000E0001", 1);
    for (const Row &row : {Row{QStringLiteral("holiday\u202Egpj.exe"), QStringLiteral("holidaygpj.exe")},
                           Row{QStringLiteral("pay\u200Bpal"), QStringLiteral("paypal")},
                           Row{QStringLiteral("\uFEFF\u200E\u2066a\u2069\u00AD"), QStringLiteral("a")},
                           Row{QStringLiteral("tag") + languageTag + QStringLiteral("ged"), QStringLiteral("tagged")},
                           Row{QStringLiteral("del\x7F\u009Fete"), QStringLiteral("delete")},
                           Row{QStringLiteral("\u202E"), QString()}}) {
        // Each row is first shown to be one the collection export refuses, and its cleaned form
        // one it accepts. That ties the two rules together: a change to just one of them fails
        // here.
        EXPECT_TRUE(holdsForbiddenNameCharacter(row.text)) << row.text.toStdString();
        const QString cleaned = MediaExportNaming::sanitizedComponent(row.text);
        EXPECT_EQ(cleaned, row.cleaned) << row.text.toStdString();
        EXPECT_FALSE(holdsForbiddenNameCharacter(cleaned)) << row.text.toStdString();
    }
    // Through both styles, from the original's name and from the title.
    const std::vector<Input> inputs{{QStringLiteral("IMG\u202E1.JPG"), QStringLiteral("Sun\u200Bset"), QStringLiteral("jpg")}};
    // The names come back without an extension, which uniqueName adds later from the input's third
    // field.
    EXPECT_EQ(MediaExportNaming::baseNames(inputs, MediaExportNamingStyle::originalFilename), QStringList{"IMG1"});
    EXPECT_EQ(MediaExportNaming::baseNames(inputs, MediaExportNamingStyle::sequenceAndTitle), QStringList{"001 Sunset"});
}

TEST(MediaExportNaming, BaseNamesInBothStyles)
{
    // Each input holds the original's file name, the title and the extension of the exported file.
    // The first two rows differ only in the case of that extension, and the title loses its ".jpg"
    // in both. The last row exports a TIFF as jpg, so the stem must come from the original's name.
    const std::vector<Input> inputs{{QStringLiteral("IMG_7.JPG"), QStringLiteral("Sunset.jpg"), QStringLiteral("jpg")},
                                    {QStringLiteral("IMG_7.JPG"), QStringLiteral("Sunset.jpg"), QStringLiteral("JPG")},
                                    {QStringLiteral("...."), QString(), QStringLiteral("jpg")},
                                    {QStringLiteral("x.png"), QStringLiteral("Draft.2 final"), QStringLiteral("png")},
                                    {QStringLiteral("B.tif"), QStringLiteral("Sea: Night/Day"), QStringLiteral("jpg")}};
    // Equal names are left equal at this stage; uniqueName tells them apart later. A name with
    // nothing left after cleaning, such as "....", becomes "Untitled".
    EXPECT_EQ(MediaExportNaming::baseNames(inputs, MediaExportNamingStyle::originalFilename),
              (QStringList{"IMG_7", "IMG_7", "Untitled", "x", "B"}));
    // An empty title leaves the number alone, with no space behind it. In "Draft.2 final" the part
    // after the dot is not an extension, so it stays.
    EXPECT_EQ(MediaExportNaming::baseNames(inputs, MediaExportNamingStyle::sequenceAndTitle),
              (QStringList{"001 Sunset", "002 Sunset", "003", "004 Draft.2 final", "005 Sea NightDay"}));
    // The number has at least three digits and widens with the count of inputs: 5 inputs start at
    // 001, 1000 inputs at 0001. All numbers of one export are equally wide, so the names sort in
    // sequence order.
    EXPECT_EQ(MediaExportNaming::baseNames(std::vector<Input>(1000), MediaExportNamingStyle::sequenceAndTitle).last(),
              QStringLiteral("1000"));
    EXPECT_EQ(MediaExportNaming::baseNames(std::vector<Input>(1000), MediaExportNamingStyle::sequenceAndTitle).first(),
              QStringLiteral("0001"));
}

TEST(MediaExportNaming, UniqueNamesIgnoreCaseAndUnicodeForm)
{
    // The set holds comparison keys, not names, so a name already in the folder has to go through
    // comparisonKey before it is put in.
    QSet<QString> used{MediaExportNaming::comparisonKey(QStringLiteral("Café.jpg"))};
    const Input decomposed{QString(), QString(), QStringLiteral("jpg")};
    // "Cafe" with a combining acute accent is the same name as the precomposed one in the folder.
    EXPECT_EQ(MediaExportNaming::uniqueName(decomposed, QStringLiteral("Cafe\u0301"), used),
              QStringLiteral("Cafe\u0301 2.jpg"));
    // uniqueName also records what it hands out. "CAFÉ.jpg" meets the folder's name and "CAFÉ
    // 2.jpg" meets the decomposed one given just before, so the next free number is 3. The result
    // keeps the spelling it was asked for; only the comparison ignores case and form.
    EXPECT_EQ(MediaExportNaming::uniqueName(decomposed, QStringLiteral("CAFÉ"), used), QStringLiteral("CAFÉ 3.jpg"));
    // An empty extension adds no dot.
    EXPECT_EQ(MediaExportNaming::uniqueName({QString(), QString(), QString()}, QStringLiteral("x"), used),
              QStringLiteral("x"));
    // A name never grows past what the file system holds.
    const QString longName = MediaExportNaming::uniqueName(decomposed, QString(200, u'é'), used);
    // The base alone is 200 letters of two bytes, 400 in all, so it has to be shortened. The
    // extension is spared, since losing it would change the file's type.
    EXPECT_LE(longName.toUtf8().size(), 255);
    EXPECT_TRUE(longName.endsWith(u".jpg"));
}

TEST(MediaExportNaming, PlanNamesAgainstThePlanAndTheFolder)
{
    testing::TemporaryDirectory folder;
    std::filesystem::create_directory(folder.path() / "out");
    // Where the file system ignores case both writes reach the same file, and both entries still
    // find an original, so the test holds there too.
    for (const char *name : {"IMG_1.JPG", "img_1.jpg"})
        std::ofstream(folder.path() / name) << "x";
    std::vector<MediaExportEntry> entries;
    for (const char *name : {"IMG_1.JPG", "img_1.jpg"}) {
        MediaExportEntry entry;
        entry.sourcePath = qPath(folder.path() / name);
        entry.originalFilename = QString::fromLatin1(name);
        entries.push_back(entry);
    }
    MediaExportEntry missing;
    missing.originalFilename = QStringLiteral("gone.jpg");
    // Put first to show that an unavailable entry keeps its place in the plan, so the files stay
    // in step with the entries, but gets no file name and uses none up.
    entries.insert(entries.begin(), missing);
    const MediaExportOptions options;
    const QString out = qPath(folder.path() / "out");
    auto plan = MediaExportPlan::build(entries, options, out);
    ASSERT_EQ(plan.files.size(), 3u);
    EXPECT_EQ(plan.files[0].action, (MediaExportAction{MediaExportAction::Case::unavailable,
                                                       QStringLiteral("No original file location")}));
    EXPECT_EQ(plan.files[0].fileName, QString());
    EXPECT_EQ(plan.files[1].fileName, QStringLiteral("IMG_1.JPG"));
    // The two names differ only in case, so the second is numbered although both would fit on a
    // case-sensitive disk. Each keeps the case of its own extension.
    EXPECT_EQ(plan.files[2].fileName, QStringLiteral("img_1 2.jpg"));
    EXPECT_EQ(plan.unavailableCount(), 1);

    // The destination is read when a plan is built, so a new build sees this file. It takes the
    // plain name, and the two exports move on to 2 and 3.
    std::ofstream(folder.path() / "out" / "img_1.jpg") << "x";
    plan = MediaExportPlan::build(entries, options, out);
    EXPECT_EQ(plan.files[1].fileName, QStringLiteral("IMG_1 2.JPG"));
    EXPECT_EQ(plan.files[2].fileName, QStringLiteral("img_1 3.jpg"));

    // A stop keeps only the entries examined so far.
    std::stop_source stop;
    stop.request_stop();
    // The stop was requested before the build began, so no entry is examined and the plan is
    // empty.
    EXPECT_TRUE(MediaExportPlan::build(entries, options, out, stop.get_token()).files.empty());
}

TEST(MediaExportNaming, AvailabilityOfOriginals)
{
    testing::TemporaryDirectory folder;
    std::ofstream(folder.path() / "file") << "x";
    // The function returns the reason an original can't be used, and no value when it can. An item
    // without a path and a path without a file get different texts, and a folder is refused
    // although it exists.
    EXPECT_EQ(MediaExportPlan::unavailableReason(std::nullopt), QStringLiteral("No original file location"));
    EXPECT_EQ(MediaExportPlan::unavailableReason(qPath(folder.path() / "none")), QStringLiteral("Original not found"));
    EXPECT_EQ(MediaExportPlan::unavailableReason(qPath(folder.path())), QStringLiteral("Original is not a regular file"));
    EXPECT_EQ(MediaExportPlan::unavailableReason(qPath(folder.path() / "file")), std::nullopt);
}

TEST(MediaExportNaming, KindsSummaryAndMetadataOfItems)
{
    // An empty path leaves the URL unset, which is how a row below has its kind judged from the
    // title alone.
    const auto item = [](const char *path, const char *title = "") {
        BrowserItem value;
        if (*path)
            value.fileURL = QUrl::fromLocalFile(QString::fromLatin1(path));
        value.title = QString::fromLatin1(title);
        return value;
    };
    struct Row {
        BrowserItem item;
        MediaExportKind kind;
    };
    // The extension decides the kind with case ignored, and the files need not exist. An unknown
    // extension, or none, falls to other.
    const Row rows[] = {{item("/p/a.mov"), MediaExportKind::movie}, {item("/p/a.mp3"), MediaExportKind::audio},
                        {item("/p/a.stl"), MediaExportKind::model3D}, {item("/p/a.PDF"), MediaExportKind::pdf},
                        {item("", "Scan.pdf"), MediaExportKind::pdf},  {item("/p/a.jpg"), MediaExportKind::image},
                        {item("/p/a.xcf"), MediaExportKind::image},    {item("/p/a.txt"), MediaExportKind::other},
                        {item("/p/noext"), MediaExportKind::other}};
    for (const Row &row : rows)
        EXPECT_EQ(mediaExportKindForItem(row.item), row.kind) << row.item.fileURL.toLocalFile().toStdString();

    using K = MediaExportKind;
    EXPECT_EQ(mediaExportSummaryText({}), QStringLiteral("0 items"));
    EXPECT_EQ(mediaExportSummaryText({K::pdf}), QStringLiteral("1 item: 1 PDF"));
    // Kinds appear in a fixed order whatever the order of the input, those with no items are left
    // out, and each has its own singular and plural.
    EXPECT_EQ(mediaExportSummaryText({K::other, K::image, K::audio, K::image, K::audio}),
              QStringLiteral("5 items: 2 images, 2 audio files, 1 other file"));

    // Once trimmed, the title equals the file's stem with case ignored. It says nothing the name
    // doesn't, so no title field is made.
    BrowserItem tagged = item("/p/IMG_1.JPG", " img_1 ");
    tagged.keywords = {QStringLiteral(" Sea"), QStringLiteral("sea"), QString(), QStringLiteral("Sky")};
    tagged.rating = 7;
    tagged.notes = QStringLiteral("  ");
    auto fields = MediaExportMetadataFields::forItem(tagged);
    // Keywords are trimmed, empty ones dropped, and repeats removed with case ignored; the first
    // spelling stays, so " Sea" wins over "sea".
    EXPECT_EQ(fields.keywords, (QStringList{"Sea", "Sky"}));
    // A rating above the range is capped, 7 to 5, while 0 below counts as no rating and gives no
    // field.
    EXPECT_EQ(fields.rating, 5);
    EXPECT_EQ(fields.title, std::nullopt);
    EXPECT_EQ(fields.notes, std::nullopt);
    tagged.rating = 0;
    tagged.title = QStringLiteral("Harbour");
    fields = MediaExportMetadataFields::forItem(tagged);
    EXPECT_EQ(fields.rating, std::nullopt);
    EXPECT_EQ(fields.title, QStringLiteral("Harbour"));
    EXPECT_EQ(fields.iptcProperties().value(QStringLiteral("Iptc.Application2.ObjectName")).toString(),
              QStringLiteral("Harbour"));
}

} // namespace
} // namespace pondlark
