// The grid tile: which lines it shows and in which role, the badge and frames by thumbnail size,
// the selection look in light and dark, the tooltip, and when it rebuilds; and its thumbnail
// requests against a fake loader: an exact hit without a task, a smaller image before the exact
// one, a size in the same bucket issuing nothing, a reuse during the debounce never applying.
#include "grid/MediaGridTileView.h"

#include "app/grid/GridFixtures.h"
#include "grid/MediaGridPalette.h"

#include <QPainter>
#include <QPalette>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::FakeThumbnailLoader;
using testing::gridItem;
using testing::solidImage;
using Role = MediaGridTileView::TextRole;

// Of a catalog whose originals were checked, unless said otherwise.
MediaGridTileConfiguration configurationFor(const BrowserItem &item, double t, bool names = true,
                                            std::vector<BrowserMetadataField> fields = {}, bool missing = false,
                                            bool checked = true)
{
    // Filled by position, so the values must keep to the order of the members. Settings that few
    // tests need are assigned by name afterwards.
    MediaGridTileConfiguration configuration{item.id, t, names, std::move(fields),
                                             BrowserMetadataDateFormat::standard(), missing, false};
    configuration.isOriginalChecked = checked;
    return configuration;
}

// A negative fieldCount means the configuration's own number of fields. A test passes another
// number to get a cell whose height does not match its fields. The 800 points of width give four
// columns of 180 points at a thumbnail size of 160.
MediaGridMetrics metricsFor(const MediaGridTileConfiguration &configuration, std::int64_t fieldCount = -1)
{
    return MediaGridMetrics{configuration.thumbnailSize, configuration.showsFileNames,
                            fieldCount >= 0 ? fieldCount : std::int64_t(configuration.metadataFields.size()), 10, 800};
}

// A tile with a loader of its own, so the recorded lookups and loads belong to this tile alone and
// can be counted exactly.
struct Tile {
    void configure(const BrowserItem &item, const MediaGridTileConfiguration &configuration, bool selected = false,
                   bool primary = false, std::int64_t fieldCount = -1)
    {
        // Passes no item revision, so a tile configured through here makes its own set-up and does
        // not take one from an earlier tile.
        tile.configure(item, metricsFor(configuration, fieldCount), configuration, selected, primary, loader);
    }
    std::shared_ptr<FakeThumbnailLoader> loader = std::make_shared<FakeThumbnailLoader>();
    MediaGridTileView tile;
};

TEST(MediaGridTileView, LinesFollowTheNameSettingTheFieldsAndTheThumbnailSize)
{
    BrowserItem rated = gridItem(1);
    rated.rating = 3;
    struct Case {
        const char *name;
        double t;
        bool names;
        std::vector<BrowserMetadataField> fields;
        bool missing;
        QStringList lines;
        std::vector<Role> roles;
    };
    // The second line goes to the first field that has a value, and to the status only if none
    // has. In the third field case camera is empty and rating is 3, so "Rating: 3" stands where
    // "Original found" would have been.
    const std::vector<Case> cases{
        {"status line from 140", 160, true, {}, false, {"IMG_0001.JPG", "Original found"}, {Role::title, Role::secondary}},
        {"missing status", 160, true, {}, true, {"IMG_0001.JPG", "Original missing"}, {Role::title, Role::missing}},
        {"no status below 140", 120, true, {}, false, {"IMG_0001.JPG"}, {Role::title}},
        {"fields without a value are skipped",
         160, true, {BrowserMetadataField::camera, BrowserMetadataField::rating}, false,
         {"IMG_0001.JPG", "Rating: 3"}, {Role::title, Role::secondary}},
        {"names hidden: fields only, never a status", 160, false,
         {BrowserMetadataField::rating, BrowserMetadataField::camera}, false, {"Rating: 3"}, {Role::secondary}},
    };
    for (const Case &c : cases) {
        Tile tile;
        tile.configure(rated, configurationFor(rated, c.t, c.names, c.fields, c.missing));
        EXPECT_EQ(tile.tile.lineTexts(), c.lines) << c.name;
        EXPECT_EQ(tile.tile.textRoles(), c.roles) << c.name;
    }

    // With t ≥ 140 and no field having a value, the status takes the second place.
    Tile unrated;
    const BrowserItem plain = gridItem(2);
    unrated.configure(plain, configurationFor(plain, 160, true, {BrowserMetadataField::camera, BrowserMetadataField::rating}));
    EXPECT_EQ(unrated.tile.lineTexts(), (QStringList{"IMG_0002.JPG", "Original found"}));

    // More lines than the cell has room for: the surplus is dropped.
    Tile crowded;
    BrowserItem sized = rated;
    sized.labelText = QStringLiteral("Client");
    // The metrics allow for one field, so the cell has room for two lines. The name and the rating
    // take them, and the label is dropped although it has a value.
    crowded.configure(sized, configurationFor(sized, 120, true, {BrowserMetadataField::rating, BrowserMetadataField::label}),
                      false, false, 1);
    EXPECT_EQ(crowded.tile.lineTexts(), (QStringList{"IMG_0001.JPG", "Rating: 3"}));
    // Labels are reused, surplus ones hidden.
    crowded.configure(sized, configurationFor(sized, 120, false, {}));
    // The two labels made for the previous configuration are kept, while the texts cover just the
    // visible ones. The number of labels is therefore no measure of the number of lines.
    EXPECT_TRUE(crowded.tile.lineTexts().isEmpty());
    EXPECT_EQ(crowded.tile.labels().size(), 2u);
}

TEST(MediaGridTileView, BadgeSizeAndInsetFollowTheThumbnailSize)
{
    struct Case {
        double t;
        double side;
        double inset;
    };
    // The sizes stand on both sides of each step. From 139 to 140 the side grows from 15 to 18 and
    // the inset from 3 to 5; from 219 to 220 the side grows to 22 and the inset stays at 5.
    for (const Case &c : {Case{139, 15, 3}, Case{140, 18, 5}, Case{219, 18, 5}, Case{220, 22, 5}}) {
        Tile tile;
        const BrowserItem item = gridItem(1);
        tile.configure(item, configurationFor(item, c.t, true, {}, true));
        const QRectF host = tile.tile.imageHostFrame();
        const QRectF badge = tile.tile.missingBadgeFrame();
        EXPECT_EQ(badge.width(), c.side) << c.t;
        // The right and bottom of a QRectF are its position plus its size, without the one-pixel
        // difference of QRect, so the subtraction gives the inset itself.
        EXPECT_DOUBLE_EQ(host.right() - badge.right(), c.inset) << c.t;
        EXPECT_DOUBLE_EQ(host.bottom() - badge.bottom(), c.inset) << c.t;
        EXPECT_FALSE(tile.tile.isMissingBadgeHidden());
    }
    Tile present;
    const BrowserItem item = gridItem(1);
    present.configure(item, configurationFor(item, 160));
    EXPECT_TRUE(present.tile.isMissingBadgeHidden());
    // The cell is 180 wide and the image area lies 6 points inside it, which leaves 168. The
    // 22-point placeholder is centred there: (168 − 22) / 2 = 73 and (120 − 22) / 2 = 49.
    EXPECT_EQ(present.tile.imageHostFrame(), QRectF(6, 6, 168, 120));
    EXPECT_EQ(present.tile.placeholderFrame(), QRectF(6 + 73, 6 + 49, 22, 22));
}

// The window colour is the one role in which the light and dark palettes differ, so it is what
// decides the appearance. The highlight is fixed, to be recognised as the accent of a selected
// tile.
QPalette paletteWithWindow(QColor window)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Highlight, QColor(0, 100, 220));
    return palette;
}

TEST(MediaGridTileView, TheLookFollowsSelectionMissingOriginalAndAppearance)
{
    const QPalette light = paletteWithWindow(Qt::white);
    const QPalette dark = paletteWithWindow(QColor(30, 30, 30));
    const QColor accent(0, 100, 220);
    const BrowserItem item = gridItem(1);
    Tile tile;
    // Selected, primary and missing at once: the primary look takes the image border and the
    // title, and the missing border becomes thinner, 1 instead of the 1.5 of an unselected tile.
    tile.configure(item, configurationFor(item, 160, true, {}, true), true, true);
    auto look = tile.tile.look(light);
    EXPECT_EQ(look.imageBorder, MediaGridPalette::strongText().light);
    EXPECT_EQ(look.imageBorderWidth, 2);
    EXPECT_NEAR(look.tileBorder.alphaF(), 0.85, 0.001);
    EXPECT_EQ(look.tileBorderWidth, 2);
    EXPECT_EQ(look.titleText, MediaGridPalette::strongText().light);
    EXPECT_EQ(look.missingBorderWidth, 1);
    EXPECT_EQ(tile.tile.labels()[0].font.weight(), QFont::DemiBold);
    // Dark recolours without configuring again.
    const auto rebuilds = tile.tile.rebuildCount();
    // The look is worked out from the palette given with the call, so a change of appearance needs
    // a repaint and no new set-up.
    look = tile.tile.look(dark);
    EXPECT_EQ(look.imageBorder, MediaGridPalette::strongText().dark);
    EXPECT_EQ(look.imageWell, MediaGridPalette::imageWell().dark);
    EXPECT_EQ(look.missingBorder, MediaGridPalette::missingOriginal().dark);
    EXPECT_EQ(tile.tile.rebuildCount(), rebuilds);

    // Selected without being primary: the border turns from the strong text colour to the accent,
    // and the tile border becomes fainter, 0.62 instead of 0.85.
    tile.configure(item, configurationFor(item, 160, true, {}, true), true, false);
    look = tile.tile.look(light);
    EXPECT_EQ(look.imageBorder, accent);
    EXPECT_NEAR(look.tileBorder.alphaF(), 0.62, 0.001);
    EXPECT_EQ(tile.tile.rebuildCount(), rebuilds); // a selection change does not rebuild

    // With the selection gone the tile border disappears altogether, the image border shrinks to
    // half a point and the title returns to normal weight.
    tile.configure(item, configurationFor(item, 160, true, {}, true), false, false);
    look = tile.tile.look(light);
    EXPECT_EQ(look.imageBorder, MediaGridPalette::imageBorder().light);
    EXPECT_EQ(look.imageBorderWidth, 0.5);
    EXPECT_EQ(look.tileBorderWidth, 0);
    EXPECT_EQ(look.missingBorderWidth, 1.5);
    EXPECT_EQ(look.titleText, MediaGridPalette::titleText().light);
    EXPECT_EQ(tile.tile.labels()[0].font.weight(), QFont::Normal);
}

TEST(MediaGridTileView, TooltipAndAccessibilityTellTheSourceAndStatus)
{
    BrowserItem folder = gridItem(1);
    Tile tile;
    tile.configure(folder, configurationFor(folder, 120));
    // Source and status are the same two parts in both texts. The tooltip puts them on separate
    // lines, and the accessibility help joins them into sentences.
    EXPECT_EQ(tile.tile.toolTip(), QStringLiteral("Imported file\nOriginal found"));
    EXPECT_EQ(tile.tile.accessibilityHelp(), QStringLiteral("Imported file. Original found"));
    EXPECT_EQ(tile.tile.accessibilityLabel(), QStringLiteral("IMG_0001.JPG"));

    BrowserItem imported = gridItem(2);
    // The catalog's name contains markup characters on purpose: the tooltip text is expected to
    // hold them unchanged.
    imported.source = BrowserItemSource::iViewCatalog(QStringLiteral("<b>Archive</b>"));
    imported.previewStatus = BrowserItemPreviewStatus::catalogThumbnailPresent;
    imported.originalStatus = BrowserItemOriginalStatus::offline;
    tile.configure(imported, configurationFor(imported, 120));
    // For a catalog item the second line has two parts, the preview's status and then the
    // original's, with a middle dot between them.
    EXPECT_EQ(tile.tile.toolTip(), QStringLiteral("iView: <b>Archive</b>\nCatalog thumb \u00B7 Original offline"));
}

// Before any check of the disk the card claims nothing of the original; a missing one it tells.
TEST(MediaGridTileView, NothingIsClaimedOfAnOriginalNotYetChecked)
{
    const BrowserItem item = gridItem(1);
    Tile tile;
    // The last argument says that the original was not checked. The status line is then left out,
    // the tooltip has no second line, and the help ends after the source.
    tile.configure(item, configurationFor(item, 160, true, {}, false, false));
    EXPECT_EQ(tile.tile.lineTexts(), QStringList{"IMG_0001.JPG"});
    EXPECT_EQ(tile.tile.toolTip(), QStringLiteral("Imported file"));
    EXPECT_EQ(tile.tile.accessibilityHelp(), QStringLiteral("Imported file."));
    // Still unchecked, but marked as missing: this status is told regardless, since it is just the
    // reassuring one that has to wait for a check.
    tile.configure(item, configurationFor(item, 160, true, {}, true, false));
    EXPECT_EQ(tile.tile.lineTexts(), (QStringList{"IMG_0001.JPG", "Original missing"}));
    tile.configure(item, configurationFor(item, 160));
    EXPECT_EQ(tile.tile.toolTip(), QStringLiteral("Imported file\nOriginal found"));
}

// A still image that may be read and gives nothing is reported once its load ends; sounds and
// films, which have placeholders of their own, are not. Reported, its card and tooltip say so.
TEST(MediaGridTileThumbnail, AStillImageThatGivesNoPictureIsReportedAndSaysSo)
{
    std::vector<Uuid> reported;
    // The tile lives inside the lambda, so it must outlast the end of its load. Waiting for one
    // load shows that the loader was asked, and the events handled afterwards let the empty result
    // reach the tile before it is destroyed.
    const auto loadAndWait = [&](const BrowserItem &item) {
        Tile tile;
        tile.tile.onImageUnavailable = [&](const Uuid &id) { reported.push_back(id); };
        MediaGridTileConfiguration configuration = configurationFor(item, 160);
        // Lets the request use the original file, since the still image reported here has to be
        // one that could be read.
        configuration.allowsOriginalFileFallback = true;
        tile.configure(item, configuration);
        EXPECT_TRUE(testing::waitFor([&] { return tile.loader->loads.size() == 1; }));
        testing::processPendingEvents();
    };
    BrowserItem picture = gridItem(1);
    picture.fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/IMG_0001.JPG"));
    BrowserItem film = gridItem(2);
    film.fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/clip.mov"));
    loadAndWait(picture);
    loadAndWait(film);
    // Both items were loaded and neither gave a picture, so the film's absence is due to its kind
    // and not to a load that was skipped.
    EXPECT_EQ(reported, std::vector<Uuid>{picture.id});

    Tile shown;
    MediaGridTileConfiguration configuration = configurationFor(picture, 160);
    // The original is neither missing nor unchecked here, so the status would read "Original
    // found". The reason takes its place in both the card and the tooltip, with the role of a
    // missing original.
    configuration.cannotBeShown = true;
    shown.configure(picture, configuration);
    const QString reason = QStringLiteral("Cannot be shown: no picture could be read from the file");
    EXPECT_EQ(shown.tile.lineTexts(), (QStringList{"IMG_0001.JPG", reason}));
    EXPECT_EQ(shown.tile.textRoles(), (std::vector<Role>{Role::title, Role::missing}));
    EXPECT_EQ(shown.tile.toolTip(), QStringLiteral("Imported file\n") + reason);
}

TEST(MediaGridTileView, RebuildsOnlyWhenWhatShapesTheCellChanges)
{
    const BrowserItem item = gridItem(1);
    Tile tile;
    const auto configuration = configurationFor(item, 160);
    tile.configure(item, configuration);
    EXPECT_EQ(tile.tile.rebuildCount(), 1);
    // A new request would begin with a lookup in the cache, so an unchanged number of lookups
    // shows that none was made.
    const auto lookups = tile.loader->cachedCalls.size();
    tile.configure(item, configuration, true, true);
    MediaGridMetrics moreItems = metricsFor(configuration);
    moreItems.itemCount = 5000;
    // Four columns leave 803 − 80 = 723 points, or 180.75 for each cell, which is still a width of
    // 180. The 900 points used further down give 820 / 4 = 205 and so a rebuild.
    moreItems.availableWidth = 803; // the same cell width
    tile.tile.configure(item, moreItems, configuration, false, false, tile.loader);
    EXPECT_EQ(tile.tile.rebuildCount(), 1);
    EXPECT_EQ(tile.loader->cachedCalls.size(), lookups); // no new request

    BrowserItem renamed = item;
    renamed.title = QStringLiteral("Other.JPG");
    // The item's id is unchanged, so an item has to be compared by its content, not merely by its
    // id.
    tile.configure(renamed, configuration);
    EXPECT_EQ(tile.tile.rebuildCount(), 2);
    MediaGridMetrics wider = metricsFor(configuration);
    wider.availableWidth = 900;
    tile.tile.configure(renamed, wider, configuration, false, false, tile.loader);
    EXPECT_EQ(tile.tile.rebuildCount(), 3);

    // Reuse forgets the configuration and the request key. The next configure is therefore a
    // rebuild even with an item and settings equal to the earlier ones; otherwise an emptied tile
    // would be taken for one already set up.
    tile.tile.prepareForReuse();
    EXPECT_FALSE(tile.tile.configuration());
    EXPECT_FALSE(tile.tile.requestKey());
    tile.configure(renamed, configuration);
    EXPECT_EQ(tile.tile.rebuildCount(), 4);
}

TEST(MediaGridTileView, PlaceholderSymbolFollowsTheKind)
{
    for (const auto &[title, symbol] : {std::pair{"clip.mov", "film"}, std::pair{"song.mp3", "waveform"},
                                        std::pair{"photo.jpg", "photo"}}) {
        // The title is all that changes between the cases, so its extension decides the kind and
        // with it the symbol.
        BrowserItem item = gridItem(1);
        item.title = QString::fromUtf8(title);
        Tile tile;
        tile.configure(item, configurationFor(item, 160));
        EXPECT_EQ(tile.tile.placeholderName(), QString::fromUtf8(symbol)) << title;
        EXPECT_FALSE(tile.tile.isPlaceholderHidden());
    }
}

BrowserItem itemWithThumbnail()
{
    BrowserItem item = gridItem(1);
    // These bytes are not a picture. Their presence is what matters to the request, while the
    // images shown come from the fake loader.
    item.thumbnailData = QByteArray("catalog thumbnail");
    return item;
}

// The cached look is a copy of what drawing the parts in place leaves: for every look (selection,
// primary, missing original, image or placeholder, light or dark) and at a sub-pixel offset; and
// so is what a tile paints without the look cache.
TEST(MediaGridTileView, TheCachedLookDrawsTheSamePixelsAsThePartsInPlace)
{
    const QPalette light = paletteWithWindow(Qt::white);
    const QPalette dark = paletteWithWindow(QColor(30, 30, 30));
    struct Case {
        const char *name;
        bool selected;
        bool primary;
        bool missing;
        bool image;
        QPointF origin;
    };
    const std::vector<Case> cases{
        {"plain placeholder", false, false, false, false, {16, 16}},
        {"image, selected", true, false, false, true, {212, 40}},
        {"primary, missing", true, true, true, true, {16, 208}},
        {"missing placeholder off the pixel grid", false, false, true, false, {16.5, 23.25}},
    };
    for (const bool cachesLooks : {true, false}) {
        for (const QPalette &palette : {light, dark}) {
            for (const Case &c : cases) {
                Tile tile;
                // 240 is the pixel size that a 160-point tile asks for, so this is an exact hit
                // and the image is there at the first paint, with no load to wait for.
                if (c.image)
                    tile.loader->cached.insert(240, solidImage(240, 180, QColor(40, 160, 90)));
                BrowserItem item = itemWithThumbnail();
                item.title = QStringLiteral("A rather long file name that must be elided.JPG");
                MediaGridTileConfiguration configuration = configurationFor(item, 160, true, {}, c.missing);
                // With the cache off, paint() has to give the same pixels by another way, so all
                // cases are run through both settings.
                configuration.cachesLooks = cachesLooks;
                tile.configure(item, configuration, c.selected, c.primary);
                // The three ways to draw a tile: its parts directly, through paint() on a finished
                // background, and through paint() with the background filled in later around what
                // the tile says it covered.
                enum class Mode { parts, cached, fillAround };
                const auto render = [&](Mode mode) {
                    QImage image(420, 420, QImage::Format_ARGB32_Premultiplied);
                    const QColor background = MediaGridPalette::background().resolve(palette);
                    // Filling around the tile starts from anything but the background.
                    image.fill(mode == Mode::fillAround ? QColor(Qt::magenta) : background);
                    QPainter painter(&image);
                    painter.setRenderHint(QPainter::Antialiasing);
                    QRegion covered;
                    switch (mode) {
                    case Mode::parts:
                        tile.tile.paintParts(painter, c.origin, palette);
                        break;
                    case Mode::cached:
                        tile.tile.paint(painter, c.origin, palette);
                        break;
                    case Mode::fillAround:
                        // Here the tile reports the region that it filled itself, including the
                        // background within it. The caller leaves that region alone afterwards.
                        tile.tile.paint(painter, c.origin, palette, &covered);
                        break;
                    }
                    if (mode == Mode::fillAround) {
                        // The comparison catches errors in both directions. A pixel wrongly
                        // reported as covered stays magenta, and a pixel that the tile drew but
                        // did not report is painted over with the background.
                        for (const QRect &rect : QRegion(image.rect()) - covered)
                            painter.fillRect(rect, background);
                    }
                    return image;
                };
                const QImage inPlace = render(Mode::parts);
                // The first paint may have to make the look and the next one can copy it, which is
                // why the same comparison is made twice.
                EXPECT_EQ(render(Mode::cached), inPlace) << c.name << cachesLooks;
                // Drawn again from the cache, and only where it differs from the background.
                EXPECT_EQ(render(Mode::cached), inPlace) << c.name << cachesLooks;
                EXPECT_EQ(render(Mode::fillAround), inPlace) << c.name << cachesLooks;
            }
        }
    }
}

// A tile configured with the items' revision may take what a tile made before for the same item,
// configuration and cell shape: it must end up exactly as a tile that made everything itself,
// in its lines, texts, request, loader calls and pixels, through changes of the item, the
// configuration, the cell, the selection and the image.
TEST(MediaGridTileView, ATileThatTakesAnEarlierSetUpEqualsOneThatMakesItsOwn)
{
    const QPalette palette = paletteWithWindow(Qt::white);
    // Draws a tile at a whole-pixel position on the grid's background, so that two tiles can be
    // compared as complete images.
    const auto pixels = [&palette](const MediaGridTileView &tile) {
        QImage image(240, 260, QImage::Format_ARGB32_Premultiplied);
        image.fill(MediaGridPalette::background().resolve(palette));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        tile.paint(painter, QPointF(16, 16), palette);
        return image;
    };
    struct Step {
        const char *name;
        BrowserItem item;
        MediaGridTileConfiguration configuration;
        double width;
        bool selected;
        std::optional<QColor> image;
        std::int64_t revision;
    };
    BrowserItem item = itemWithThumbnail();
    BrowserItem renamed = item;
    renamed.title = QStringLiteral("Renamed.JPG");
    BrowserItem movie = gridItem(2);
    movie.fileURL = QUrl::fromLocalFile(QStringLiteral("/videos/clip.mov"));
    const MediaGridTileConfiguration plain = configurationFor(item, 160);
    // The order matters, because a step can take what earlier steps left behind. "again" and
    // "selected" can use the set-up of "first". "renamed, same revision" changes the item while
    // the revision stays 1, so the revision alone must not be taken as proof of equal content.
    // "next revision" returns to the first item under another number.
    const std::vector<Step> steps{
        {"first", item, plain, 800, false, QColor(Qt::red), 1},
        {"again", item, plain, 800, false, QColor(Qt::red), 1},
        {"selected", item, plain, 800, true, QColor(Qt::red), 1},
        {"another image", item, plain, 800, false, QColor(Qt::blue), 1},
        {"no image", item, plain, 800, false, std::nullopt, 1},
        {"renamed, same revision", renamed, plain, 800, false, QColor(Qt::red), 1},
        {"missing original", renamed, configurationFor(renamed, 160, true, {}, true), 800, false, QColor(Qt::red), 1},
        {"with a field", renamed, configurationFor(renamed, 160, true, {BrowserMetadataField::rating}), 800, false,
         QColor(Qt::red), 1},
        {"wider cells", renamed, plain, 900, false, QColor(Qt::red), 1},
        {"next revision", item, plain, 800, false, QColor(Qt::red), 2},
        {"a movie without image", movie, configurationFor(movie, 160), 800, false, std::nullopt, 2},
    };
    for (const Step &step : steps) {
        const MediaGridMetrics metrics{step.configuration.thumbnailSize, step.configuration.showsFileNames,
                                       std::int64_t(step.configuration.metadataFields.size()), 10, step.width};
        // Both tiles are new in each step, so whatever the second one takes was kept outside the
        // tiles by earlier steps. The first one gets no revision and serves as the reference.
        Tile made;
        Tile taken;
        for (Tile *tile : {&made, &taken}) {
            if (step.image)
                tile->loader->cached.insert(240, solidImage(240, 180, *step.image));
        }
        made.tile.configure(step.item, metrics, step.configuration, step.selected, false, made.loader);
        taken.tile.configure(step.item, metrics, step.configuration, step.selected, false, taken.loader,
                             step.revision);
        EXPECT_EQ(taken.tile.lineTexts(), made.tile.lineTexts()) << step.name;
        EXPECT_EQ(taken.tile.textRoles(), made.tile.textRoles()) << step.name;
        ASSERT_EQ(taken.tile.labels().size(), made.tile.labels().size()) << step.name;
        for (std::size_t index = 0; index < made.tile.labels().size(); ++index) {
            EXPECT_EQ(taken.tile.labels()[index].frame, made.tile.labels()[index].frame) << step.name;
            EXPECT_EQ(taken.tile.labels()[index].font, made.tile.labels()[index].font) << step.name;
        }
        EXPECT_EQ(taken.tile.toolTip(), made.tile.toolTip()) << step.name;
        EXPECT_EQ(taken.tile.accessibilityLabel(), made.tile.accessibilityLabel()) << step.name;
        EXPECT_EQ(taken.tile.accessibilityHelp(), made.tile.accessibilityHelp()) << step.name;
        EXPECT_EQ(taken.tile.placeholderName(), made.tile.placeholderName()) << step.name;
        EXPECT_EQ(taken.tile.requestKey(), made.tile.requestKey()) << step.name;
        EXPECT_EQ(taken.tile.displayedImageKey(), made.tile.displayedImageKey()) << step.name;
        EXPECT_EQ(taken.tile.hasLoadTask(), made.tile.hasLoadTask()) << step.name;
        // Taking an earlier set-up may save work on the texts, but not the lookups: the loader
        // must see the same calls in the same order, or a changed image would go unnoticed.
        ASSERT_EQ(taken.loader->cachedCalls.size(), made.loader->cachedCalls.size()) << step.name;
        for (std::size_t index = 0; index < made.loader->cachedCalls.size(); ++index) {
            EXPECT_EQ(taken.loader->cachedCalls[index].request, made.loader->cachedCalls[index].request) << step.name;
            EXPECT_EQ(taken.loader->cachedCalls[index].allowsSmaller, made.loader->cachedCalls[index].allowsSmaller)
                << step.name;
        }
        // Drawn from the reference tile first, and then kept as the standard for all three
        // comparisons of this step.
        const QImage expected = pixels(made.tile);
        EXPECT_EQ(pixels(taken.tile), expected) << step.name;
        // Drawn again, now from the look remembered with the set-up.
        EXPECT_EQ(pixels(taken.tile), expected) << step.name;
        // On a screen of another density, and back: the image is fitted for each.
        for (const double scale : {2.0, 1.0}) {
            // The density goes to 2 and back to 1, so the last comparison of pixels also shows
            // that no image fitted for the denser screen is left in use.
            made.tile.setBackingScale(scale);
            taken.tile.setBackingScale(scale);
            EXPECT_EQ(taken.tile.scaledImage().toImage(), made.tile.scaledImage().toImage()) << step.name;
            EXPECT_EQ(taken.tile.scaledImage().devicePixelRatio(), made.tile.scaledImage().devicePixelRatio())
                << step.name;
        }
        EXPECT_EQ(pixels(taken.tile), expected) << step.name;
    }
}

TEST(MediaGridTileThumbnail, AnExactHitShowsAtOnceWithoutATask)
{
    const BrowserItem item = itemWithThumbnail();
    Tile tile;
    tile.loader->cached.insert(240, solidImage(240, 180, Qt::red));
    tile.configure(item, configurationFor(item, 160)); // 160 points ask for 240 pixels
    EXPECT_TRUE(tile.tile.currentImage());
    EXPECT_FALSE(tile.tile.hasLoadTask());
    EXPECT_TRUE(tile.tile.isPlaceholderHidden());
    // Equal keys mean that the image shown is the very one requested, and not a smaller one
    // standing in for it.
    EXPECT_EQ(tile.tile.displayedImageKey(), tile.tile.requestKey());
    // Pre-scaled once into the image area: 168 by 120 points take a 160 by 120 image.
    EXPECT_EQ(tile.tile.scaledImage().size(), QSize(160, 120));
    // On a screen of twice the density the same image is fitted anew, sharp.
    tile.tile.setBackingScale(2);
    // The 240 by 180 image is fitted by its height: 240 / 180 makes it 320 by 240, which leaves 16
    // of the 336 pixels of width unused.
    EXPECT_EQ(tile.tile.scaledImage().size(), QSize(320, 240)); // device pixels of a 336 by 240 area
    EXPECT_EQ(tile.tile.scaledImage().devicePixelRatio(), 2);
    testing::processPendingEvents();
    EXPECT_TRUE(tile.loader->loads.empty());
}

TEST(MediaGridTileThumbnail, ASmallerImageShowsFirstAndTheExactOneAfterTheLoad)
{
    const BrowserItem item = itemWithThumbnail();
    // A cache that holds only a smaller size.
    struct SmallerOnly : FakeThumbnailLoader {
        std::optional<QImage> cachedImage(const ThumbnailImageRequest &request, bool allowsSmaller) const override
        {
            // The override replaces the base's lookup, so it has to record the call itself. It
            // refuses the exact size and gives an image just when a smaller one is allowed, which
            // forces the tile through both stages.
            cachedCalls.push_back({request, allowsSmaller});
            if (!allowsSmaller)
                return std::nullopt;
            return solidImage(180, 135, Qt::blue);
        }
    };
    auto loader = std::make_shared<SmallerOnly>();
    loader->loadable = solidImage(240, 180, Qt::green);
    // The view is used without the Tile helper, because it needs this special loader.
    MediaGridTileView view;
    const auto configuration = configurationFor(item, 160);
    view.configure(item, metricsFor(configuration), configuration, false, false, loader);
    ASSERT_TRUE(view.currentImage());
    // The widths tell the images apart: 180 is the smaller one from the cache and 240 the one that
    // the load gives.
    EXPECT_EQ(view.currentImage()->width(), 180);
    EXPECT_TRUE(view.hasLoadTask());
    EXPECT_TRUE(loader->loads.empty()); // still in its debounce
    // Waits for the image to be applied and not for the load to be asked for, since the request
    // comes earlier than its result.
    ASSERT_TRUE(testing::waitFor([&] { return view.loadedImageApplyCount() == 1; }));
    EXPECT_EQ(view.currentImage()->width(), 240);
    ASSERT_EQ(loader->loads.size(), 1u);
    EXPECT_EQ(loader->loads[0].priority, ThumbnailImageLoadPriority::grid);
    EXPECT_EQ(loader->loads[0].request.maxPixelSize, 240);
}

TEST(MediaGridTileThumbnail, ASizeInTheSameBucketIssuesNothingAndAnotherBucketLoadsAgain)
{
    const BrowserItem item = itemWithThumbnail();
    Tile tile;
    // The loader has no image at all, so the load ends with nothing. Even so, a later configure
    // with the same key must not ask again.
    tile.configure(item, configurationFor(item, 160));
    const auto key = tile.tile.requestKey();
    ASSERT_TRUE(testing::waitFor([&] { return tile.loader->loads.size() == 1; }));
    tile.configure(item, configurationFor(item, 170)); // rebuilds, but 170 × 1.35 is still 240
    EXPECT_EQ(tile.tile.requestKey(), key);
    testing::processPendingEvents();
    EXPECT_EQ(tile.loader->loads.size(), 1u);
    // 200 × 1.35 = 270 is above 240 and goes to the next bucket, 320, whereas 170 × 1.35 = 229.5
    // still fits into 240.
    tile.configure(item, configurationFor(item, 200)); // 320 pixels
    EXPECT_NE(tile.tile.requestKey(), key);
    ASSERT_TRUE(testing::waitFor([&] { return tile.loader->loads.size() == 2; }));
    EXPECT_EQ(tile.loader->loads[1].request.maxPixelSize, 320);
}

TEST(MediaGridTileThumbnail, AReuseDuringTheDebounceNeverApplies)
{
    const BrowserItem first = itemWithThumbnail();
    Tile tile;
    tile.loader->loadable = solidImage(240, 180, Qt::green);
    tile.configure(first, configurationFor(first, 160));
    // Comes before any event is handled, so the tile's task is still in its pause and has not
    // asked the loader.
    tile.tile.prepareForReuse();
    // Past the longest pause a tile waits (80 ms): a task the reuse left would have asked by then.
    const auto pastTheDebounce = std::chrono::milliseconds(200);
    ASSERT_TRUE(testing::runTimersDueWithin(pastTheDebounce));
    testing::processPendingEvents();
    // No load was even requested, which is more than a result being thrown away: the reuse ended
    // the task itself.
    EXPECT_TRUE(tile.loader->loads.empty());
    EXPECT_EQ(tile.tile.loadedImageApplyCount(), 0);
    EXPECT_FALSE(tile.tile.currentImage());

    // A destroyed tile never receives its image either.
    auto doomed = std::make_unique<MediaGridTileView>();
    const auto configuration = configurationFor(first, 160);
    doomed->configure(first, metricsFor(configuration), configuration, false, false, tile.loader);
    // Destroys the view with its task still waiting. The loader is shared with the other tile and
    // lives on, so its list of loads can still be read below.
    doomed.reset();
    ASSERT_TRUE(testing::runTimersDueWithin(pastTheDebounce));
    testing::processPendingEvents();
    EXPECT_TRUE(tile.loader->loads.empty());
}

TEST(MediaGridTileThumbnail, ATileWhoseImageCannotBeHadKeepsItsPlaceholderAndDoesNotRetry)
{
    const BrowserItem damaged = itemWithThumbnail();
    Tile tile; // the loader has nothing in memory and nothing decodes
    const auto configuration = configurationFor(damaged, 160);
    tile.configure(damaged, configuration);
    ASSERT_TRUE(testing::waitFor([&] { return tile.loader->loads.size() == 1; }));
    testing::processPendingEvents();
    EXPECT_FALSE(tile.tile.isPlaceholderHidden());
    EXPECT_FALSE(tile.tile.currentImage());
    EXPECT_EQ(tile.tile.loadedImageApplyCount(), 0);
    BrowserItem changedOnlyInRating = damaged;
    changedOnlyInRating.rating = 4; // rebuilds, same request key
    // The rating is part of the item but not of the request key. The cell is built again, as the
    // count of 2 shows, while the load that gave nothing counts as done and is not repeated.
    tile.configure(changedOnlyInRating, configuration);
    testing::processPendingEvents();
    EXPECT_EQ(tile.tile.rebuildCount(), 2);
    EXPECT_EQ(tile.loader->loads.size(), 1u);
}

TEST(MediaGridTileThumbnail, TheRequestSaysWhichSourcesMayServe)
{
    BrowserItem video = gridItem(1);
    video.title = QStringLiteral("clip.mov");
    video.fileURL = QUrl::fromLocalFile(QStringLiteral("/media/clip.mov"));
    // The third argument says whether the original may be accessed, and the fourth whether a
    // request may prefer it to the catalog's sources.
    auto request = mediaGridThumbnailRequest(video, 240, true, true);
    EXPECT_TRUE(request.prefersOriginalFile);
    EXPECT_TRUE(request.originalFileIsAvailable);
    // 80 ms, the pause of an item that needs its original file. The item with a catalog thumbnail
    // further down waits just 8 ms.
    EXPECT_EQ(request.loadDelayNanoseconds(), 80'000'000u);
    EXPECT_EQ(request.sourceDisplayName, QStringLiteral("clip.mov"));
    EXPECT_FALSE(mediaGridThumbnailRequest(video, 240, true, false).prefersOriginalFile); // the preheat's

    // Not accessible, or offline: only catalog sources serve.
    request = mediaGridThumbnailRequest(video, 240, false, true);
    EXPECT_FALSE(request.originalFileIsAvailable);
    EXPECT_FALSE(request.prefersOriginalFile);
    // The status overrules the argument: an offline original is not available even when access is
    // allowed.
    video.originalStatus = BrowserItemOriginalStatus::offline;
    EXPECT_FALSE(mediaGridThumbnailRequest(video, 240, true, true).originalFileIsAvailable);

    BrowserItem withThumbnail = itemWithThumbnail();
    EXPECT_EQ(mediaGridThumbnailRequest(withThumbnail, 240, true, true).loadDelayNanoseconds(), 8'000'000u);
    // The key is the source's own key followed by the pixel size. Two sizes of one source
    // therefore differ, while thumbnail sizes that round to the same pixel size share a key and
    // need no new load.
    EXPECT_EQ(mediaGridThumbnailRequestKey(mediaGridThumbnailRequest(withThumbnail, 240, true, true)),
              mediaGridThumbnailRequest(withThumbnail, 240, true, true).sourceCacheKey() + "|240");
}

} // namespace
} // namespace pondlark
