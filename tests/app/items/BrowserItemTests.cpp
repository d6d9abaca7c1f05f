// The browser item: kind tests, display texts, status parsers, folder trees, equality, labels.
#include "items/BrowserItem.h"

#include "items/BrowserText.h"
#include "records/CatalogJSON.h"

#include "EditMetadata.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace pondlark {
namespace {

// Each call draws a new random id, so a test that compares items starts from a copy of one item,
// not from a second call with the same path.
BrowserItem itemAt(const QString &path)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.fileURL = QUrl::fromLocalFile(path);
    item.title = QUrl::fromLocalFile(path).fileName();
    return item;
}

TEST(BrowserItemTests, KindFollowsTheFirstExtensionFound)
{
    // No file URL is set and the subtitle is a plain folder, so the extension has to come from the
    // title.
    BrowserItem raw;
    raw.subtitle = QStringLiteral("/Volumes/Disk/Folder");
    raw.title = QStringLiteral("IMG_0001.CR3");
    EXPECT_TRUE(raw.isImage());
    EXPECT_EQ(raw.kindDisplayName(), QStringLiteral("CR3"));

    // The extension is matched without regard to case. Movies and sound files get one word for
    // their group, pictures such as CR3 and HEIC show the extension itself, and ait has a name of
    // its own.
    const BrowserItem clip = itemAt(QStringLiteral("/a/clip.MOV"));
    EXPECT_TRUE(clip.isVideo());
    EXPECT_EQ(clip.kindDisplayName(), QStringLiteral("Movie"));
    EXPECT_EQ(itemAt(QStringLiteral("/a/scan.HEIC")).kindDisplayName(), QStringLiteral("HEIC"));
    EXPECT_EQ(itemAt(QStringLiteral("/a/song.flac")).kindDisplayName(), QStringLiteral("Audio"));
    EXPECT_TRUE(itemAt(QStringLiteral("/a/part.stl")).is3DModel());
    EXPECT_EQ(itemAt(QStringLiteral("/a/art.ait")).kindDisplayName(), QStringLiteral("Illustrator"));

    // Neither text holds an extension and there is no URL, so the search ends with nothing: the
    // name falls back to Unknown and the four kind tests are false.
    BrowserItem none;
    none.title = QStringLiteral("README");
    none.subtitle = QStringLiteral("/folder");
    EXPECT_EQ(none.kindDisplayName(), QStringLiteral("Unknown"));
    EXPECT_FALSE(none.isImage() || none.isVideo() || none.isAudio() || none.is3DModel());
}

TEST(BrowserItemTests, UnplayableVideoLooksAtTheFileItself)
{
    BrowserItem video;
    video.title = QStringLiteral("clip.mp4");
    // The title alone gives no verdict. The next step sets a wmv file while the title still says
    // mp4, and the answer turns true, so it follows the URL and not the title.
    EXPECT_FALSE(video.isUnplayableVideo());
    video.fileURL = QUrl::fromLocalFile(QStringLiteral("/a/clip.wmv"));
    EXPECT_TRUE(video.isUnplayableVideo());
    video.fileURL = QUrl::fromLocalFile(QStringLiteral("/a/clip.mp4"));
    EXPECT_FALSE(video.isUnplayableVideo());
}

TEST(BrowserItemTests, DisplayTexts)
{
    // The steps build on one item: the rotation, flips and metadata set earlier stay in force for
    // the later checks, so their order matters.
    BrowserItem item = itemAt(QStringLiteral("/a/b.jpg"));
    EXPECT_EQ(item.rotationText(), QStringLiteral("0 degrees"));
    item.rotationDegrees = 270;
    EXPECT_EQ(item.rotationText(), QStringLiteral("270 degrees clockwise"));
    item.rotationDegrees = 90;
    item.isFlippedHorizontally = true;
    // The flip text begins with the rotation text, so a turned and mirrored item reads as one
    // phrase.
    EXPECT_EQ(item.flipText(), QStringLiteral("90 degrees clockwise, flip: horizontal"));
    item.isFlippedVertically = true;
    EXPECT_EQ(item.flipText(), QStringLiteral("90 degrees clockwise, flip: horizontal and vertical"));

    EXPECT_EQ(item.dimensionsText(), QStringLiteral("-"));
    item.metadata = BrowserItemMetadata{};
    editMetadata(item, [&](BrowserItemMetadata &m) { m.pixelWidth = 4000; });
    // A width without a height still gives the dash. Both sides are needed before a size is shown.
    EXPECT_EQ(item.dimensionsText(), QStringLiteral("-"));
    editMetadata(item, [&](BrowserItemMetadata &m) { m.pixelHeight = 3000; });
    EXPECT_EQ(item.dimensionsText(), QStringLiteral("4000 x 3000"));

    // Missing camera data gives no text at all, unlike the size above, which gives a dash.
    EXPECT_FALSE(item.cameraText());
    editMetadata(item, [&](BrowserItemMetadata &m) { m.cameraMake = QStringLiteral("  Canon "); });
    editMetadata(item, [&](BrowserItemMetadata &m) { m.cameraModel = QStringLiteral(""); });
    // The make is trimmed, and a present but empty model adds nothing, not even a joining space.
    EXPECT_EQ(item.cameraText(), QStringLiteral("Canon"));

    EXPECT_EQ(item.colorLabelDisplayName(), QStringLiteral("-"));
    item.colorLabel = ColorLabel::grey;
    EXPECT_EQ(item.colorLabelDisplayName(), QStringLiteral("Gray"));
    // A present label text wins over the colour even when it is a null QString, so the result is
    // empty, neither Gray nor a dash.
    item.labelText = QString();
    EXPECT_EQ(item.colorLabelDisplayName(), QString());
}

TEST(BrowserItemTests, StatusTextsDependOnTheSource)
{
    BrowserItem item = itemAt(QStringLiteral("/a/b.jpg"));
    item.originalStatus = BrowserItemOriginalStatus::offline;
    item.previewStatus = BrowserItemPreviewStatus::catalogThumbnailMissing;
    // The preview status says the catalog thumbnail is missing, but this item does not come from
    // an iView catalog, so the text leaves the thumbnail out.
    EXPECT_EQ(item.statusSummaryText(), QStringLiteral("Original offline"));
    EXPECT_EQ(item.statusDetailText(true), QStringLiteral("Original missing"));
    // The statuses stay as they were and the source alone changes, which brings the thumbnail part
    // in. The summary joins its parts with a slash and says offline; the detail text uses a middle
    // dot and says missing.
    item.source = BrowserItemSource::iViewCatalog(QStringLiteral("Old"));
    EXPECT_EQ(item.statusSummaryText(), QStringLiteral("No catalog thumb / Original offline"));
    EXPECT_EQ(item.statusDetailText(true), QStringLiteral("No catalog thumb \u00B7 Original missing"));
}

// A card claims no check that has not run, and a file that cannot be shown says so first.
TEST(BrowserItemTests, CardTextsSayOnlyWhatIsKnown)
{
    using Facts = BrowserItem::CardFacts;
    BrowserItem item = itemAt(QStringLiteral("/a/b.jpg"));
    // The item's own status says available in every row, yet the first row expects no word about
    // the original. The card must therefore go by the facts passed in and not by this status.
    item.originalStatus = BrowserItemOriginalStatus::available;
    item.previewStatus = BrowserItemPreviewStatus::catalogThumbnailPresent;
    const QString cannot = QStringLiteral("Cannot be shown: no picture could be read from the file");
    // The facts are filled by position: found missing, then checked, then cannot be shown. A
    // change in the order of those members would silently alter what the rows mean.
    const struct {
        const char *name;
        Facts facts;
        // An absent text means the card has no status line to show, which is different from an
        // empty one.
        std::optional<QString> folderImport;
        std::optional<QString> iView;
    } cases[] = {
        {"not checked yet", {}, std::nullopt, QStringLiteral("Catalog thumb")},
        {"checked", {false, true, false}, QStringLiteral("Original found"),
         QStringLiteral("Catalog thumb \u00B7 Original found")},
        {"found missing before any check", {true, false, false}, QStringLiteral("Original missing"),
         QStringLiteral("Catalog thumb \u00B7 Original missing")},
        {"cannot be shown", {false, true, true}, cannot, QStringLiteral("Catalog thumb \u00B7 ") + cannot},
        {"cannot be shown, not checked", {false, false, true}, cannot, QStringLiteral("Catalog thumb \u00B7 ") + cannot},
    };
    // One item serves all rows, so the source has to be set again before each call; otherwise the
    // second row would start with the iView source left by the first.
    for (const auto &c : cases) {
        item.source = BrowserItemSource::folderImport();
        EXPECT_EQ(item.cardStatusText(c.facts), c.folderImport) << c.name;
        item.source = BrowserItemSource::iViewCatalog(QStringLiteral("Old"));
        EXPECT_EQ(item.cardStatusText(c.facts), c.iView) << c.name;
    }
}

TEST(BrowserItemTests, StatusParsersAreExactWithFixedFallbacks)
{
    EXPECT_EQ(parseBrowserItemOriginalStatus(QStringLiteral("Original found")),
              BrowserItemOriginalStatus::available);
    EXPECT_EQ(parseBrowserItemOriginalStatus(QStringLiteral("offline")), BrowserItemOriginalStatus::offline);
    // Matching is case-sensitive: a capital letter is enough to end in the unknown fallback.
    EXPECT_EQ(parseBrowserItemOriginalStatus(QStringLiteral("Available")),
              BrowserItemOriginalStatus::unknown);

    // A known status text decides by itself, even with no catalog name and a false flag.
    EXPECT_EQ(parseBrowserItemPreviewStatus(QStringLiteral("Catalog thumb"), std::nullopt, false),
              BrowserItemPreviewStatus::catalogThumbnailPresent);
    // The same text gives three results in these checks, so the other arguments decide. With a
    // catalog name the flag picks missing or present; without one the result is importedOriginal,
    // even when the flag is true.
    EXPECT_EQ(parseBrowserItemPreviewStatus(QStringLiteral("thumbnail"), QStringLiteral("Old"), false),
              BrowserItemPreviewStatus::catalogThumbnailMissing);
    EXPECT_EQ(parseBrowserItemPreviewStatus(QStringLiteral("thumbnail"), QStringLiteral("Old"), true),
              BrowserItemPreviewStatus::catalogThumbnailPresent);
    EXPECT_EQ(parseBrowserItemPreviewStatus(QStringLiteral("thumbnail"), std::nullopt, true),
              BrowserItemPreviewStatus::importedOriginal);
}

TEST(BrowserItemTests, FolderTreeNeedsTheSeparatorAndFoldsCaseAndAccents)
{
    const QString photos = QStringLiteral("/Photos/");
    EXPECT_TRUE(itemAt(QStringLiteral("/photos/a.jpg")).isInFolderTree(photos));
    EXPECT_TRUE(itemAt(QStringLiteral("/Photos/2024/a.jpg")).isInFolderTree(photos));
    // The path begins with the same letters but has a 2 where the separator should be, so a plain
    // prefix test would wrongly accept it.
    EXPECT_FALSE(itemAt(QStringLiteral("/Photos2/a.jpg")).isInFolderTree(photos));
    // Both kinds of folding are needed at once, fotos against Fotos and Été against Ete, and the
    // folder is given without its closing slash.
    EXPECT_TRUE(itemAt(QStringLiteral("/fotos/Été/a.jpg")).isInFolderTree(QStringLiteral("/Fotos/Ete")));
    // The root already ends in the separator. Adding another would make the prefix two slashes,
    // which this path does not begin with.
    EXPECT_TRUE(itemAt(QStringLiteral("/a.jpg")).isInFolderTree(QStringLiteral("/")));
    // Without a file there is no path to test, so the item is outside even the root, which holds
    // any absolute path.
    BrowserItem noFile;
    EXPECT_FALSE(noFile.isInFolderTree(QStringLiteral("/")));
}

TEST(BrowserItemTests, TheFolderOfAFileReadsTheSameFromEveryFormOfItsURL)
{
    // Folder and name as a compact URL holds them, including an empty folder, a folder ending in
    // "/" and an empty name, whose path then ends in "/".
    const std::vector<std::pair<QString, QString>> parts = {
        {QStringLiteral("/Photos/2024"), QStringLiteral("a.jpg")}, {QString(), QStringLiteral("a.jpg")},
        {QStringLiteral("/"), QStringLiteral("a.jpg")},          {QStringLiteral("/a/"), QStringLiteral("b.jpg")},
        {QStringLiteral("/a//"), QStringLiteral("b.jpg")},       {QStringLiteral("/a/b"), QString()},
        {QStringLiteral("relative"), QStringLiteral("x.jpg")},  {QStringLiteral("/a b/c#d?e"), QStringLiteral("f.jpg")},
    };
    for (const auto &[folder, name] : parts) {
        // The separator is added whatever the folder holds: an empty folder gives /a.jpg, the
        // folder / gives //a.jpg, and an empty name gives /a/b/ with a closing slash.
        const QString path = folder + u'/' + name;
        SCOPED_TRACE(path.toStdString());
        const QUrl url = QUrl::fromLocalFile(path);
        // The QUrl overload is the reference here. No folder is spelled out, so the test holds the
        // forms to agreement and does not fix what any one of them returns.
        EXPECT_EQ(folderPathOfFile(OptionalFileURL::fromLocalFile(folder, name)), folderPathOfFile(url));
        EXPECT_EQ(folderPathOfFile(OptionalFileURL::fromLocalFile(path)), folderPathOfFile(url));
    }
    // These cannot all be told as a folder and a name: the root has no file name, one URL has a
    // host and one is not a file URL.
    for (const QUrl &url : {QUrl::fromLocalFile(QStringLiteral("/")), QUrl::fromLocalFile(QStringLiteral("/a.jpg")),
                            QUrl(QStringLiteral("file://host/a/b.jpg")), QUrl(QStringLiteral("https://example.com/a/b.jpg"))}) {
        SCOPED_TRACE(url.toString().toStdString());
        EXPECT_EQ(folderPathOfFile(OptionalFileURL(url)), folderPathOfFile(url));
    }
}

TEST(BrowserItemTests, EqualityIgnoresRelativePathAndUnshownMetadata)
{
    BrowserItem a = itemAt(QStringLiteral("/a/b.jpg"));
    a.metadata = BrowserItemMetadata{};
    editMetadata(a, [&](BrowserItemMetadata &m) { m.cameraModel = QStringLiteral("EOS R5"); });
    // The copy keeps the id, so differences come from the edits that follow.
    BrowserItem b = a;
    b.originalRelativePath = QStringLiteral("b.jpg");
    // The two models differ, yet the items count as equal. Code that relies on item equality to
    // notice a change will not see this one.
    editMetadata(b, [&](BrowserItemMetadata &m) { m.cameraModel = QStringLiteral("EOS R6"); });
    EXPECT_EQ(a, b);
    b.notes = QStringLiteral("note");
    EXPECT_NE(a, b);
    BrowserItem c = a;
    // Whether metadata is there at all does count, although the camera model inside it does not.
    c.metadata.reset();
    EXPECT_NE(a, c);
}

TEST(ColorLabelTests, RawTextsNamesAndLenientReading)
{
    // Text typed as a label is read leniently: surrounding white space and case are ignored, and
    // both spellings give grey.
    EXPECT_EQ(colorLabelFromLabelText(QStringLiteral("  Grey\n")), ColorLabel::grey);
    EXPECT_EQ(colorLabelFromLabelText(QStringLiteral("GRAY")), ColorLabel::grey);
    EXPECT_EQ(colorLabelFromLabelText(QStringLiteral("Purple ")), ColorLabel::purple);
    EXPECT_FALSE(colorLabelFromLabelText(QString()));
    EXPECT_FALSE(colorLabelFromLabelText(QStringLiteral("rose")));

    // Stored text is read exactly, so the shown spelling gray and a capitalised Red give no value.
    // The two readers cannot stand in for each other.
    EXPECT_EQ(fromStoredText<ColorLabel>("grey"), ColorLabel::grey);
    EXPECT_FALSE(fromStoredText<ColorLabel>("gray"));
    EXPECT_FALSE(fromStoredText<ColorLabel>("Red"));
    EXPECT_EQ(displayName(ColorLabel::grey), QStringLiteral("Gray"));
    EXPECT_EQ(displayName(ColorLabel::red), QStringLiteral("Red"));
    // The count and both ends are fixed here, so adding or reordering a colour has to be matched
    // in this test.
    EXPECT_EQ(allColorLabels.size(), 7u);
    EXPECT_EQ(allColorLabels.front(), ColorLabel::red);
    EXPECT_EQ(allColorLabels.back(), ColorLabel::grey);

    EXPECT_EQ(json::decodeEnumeration<ColorLabel>(CatalogJSONValue::string("purple"), {}, "ColorLabel"),
              ColorLabel::purple);
    // In JSON an unreadable name is an error, where fromStoredText would just return no value.
    EXPECT_THROW(json::decodeEnumeration<ColorLabel>(CatalogJSONValue::string("Gray"), {}, "ColorLabel"),
                 CatalogDecodingError);
}

} // namespace
} // namespace pondlark
