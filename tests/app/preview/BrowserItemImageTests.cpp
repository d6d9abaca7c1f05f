/*
 * Drives a BrowserItemImage through loads of an item's original and preview, and checks what it
 * shows and which callbacks it makes, in order. A test hands inputs to setInputs, the view asks
 * the fake loader, and an original's decode waits at a gate until the test opens it, so the state
 * during a load can be examined. Images put in with storeImage act as the cache, because the fake
 * decoder produces no previews. Callbacks land as short strings in a Recorder, compared once the
 * expected call has come or background work has settled.
 */
#include "preview/BrowserItemImage.h"

#include "support/Gate.h"
#include "support/WaitUntil.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>

using namespace pondlark;
using pondlark::testing::Gate;
using pondlark::testing::settleBackgroundWork;
using pondlark::testing::waitUntil;

namespace {

// Each call draws a new random id, so two calls with one name give items with different ids; a
// test that needs the same item twice keeps it in a variable. The paths need not exist, since the
// fake decoder opens no file.
BrowserItem photo(const QString &name)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = name;
    item.fileURL = QUrl::fromLocalFile(QStringLiteral("/media/") + name);
    item.thumbnailFileURL = QUrl::fromLocalFile(QStringLiteral("/catalog/thumbs/") + name);
    item.originalStatus = BrowserItemOriginalStatus::available;
    return item;
}

QImage filled(int width, int height, Qt::GlobalColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A loader whose originals decode only where the test says, after the gate opens.
struct FakeLoader {
    // The loader's decode function captures this and uses the gate and both atomics, so the loader
    // stays the last member: it is then built after them and destroyed before them.
    ThumbnailViewportPriority viewport;
    Gate gate;
    std::atomic<bool> originalsReadable{true};
    std::atomic<int> originalDecodes{0};
    ThumbnailImageLoader loader{1, viewport, [this](const ThumbnailImageRequest &request) -> std::optional<QImage> {
                                    // A request that does not prefer the original gets nothing, so
                                    // a preview can reach a view only through storeImage.
                                    if (!request.prefersOriginalFile)
                                        return std::nullopt;
                                    // Counted before the wait, so a test can see that a decode has
                                    // begun while it is still held at the gate.
                                    ++originalDecodes;
                                    gate.wait();
                                    if (!originalsReadable)
                                        return std::nullopt;
                                    // The picture is 4:3 with the requested size as its width:
                                    // 4096 gives 4096 by 3072.
                                    return filled(request.maxPixelSize, request.maxPixelSize * 3 / 4, Qt::red);
                                }};
};

// The callbacks capture this, so a Recorder must outlive the view that holds them; the tests
// declare it before the view.
struct Recorder {
    QStringList calls;
    BrowserItemImageCallbacks callbacks()
    {
        BrowserItemImageCallbacks made;
        made.onOriginalLoadStarted = [this] { calls << "started"; };
        made.onOriginalLoadSuccess = [this] { calls << "success"; };
        made.onOriginalLoadFailure = [this] { calls << "failure"; };
        made.onOriginalLoadCancelled = [this] { calls << "cancelled"; };
        made.onDisplayedPixelSize = [this](QSizeF size) {
            // Whole numbers print without a decimal part, so the entry reads "size 4096x3072".
            calls << QStringLiteral("size %1x%2").arg(size.width()).arg(size.height());
        };
        return made;
    }
};

BrowserItemImageInputs original(const BrowserItem &item, int size, bool fallback)
{
    return BrowserItemImageInputs::of(item, size, true, fallback);
}

// The original is asked for at the full 8192, while its preview is held to 1600.
TEST(BrowserItemImage, RequestsOfTheOriginalAndThePreview)
{
    BrowserItemImageInputs inputs = original(photo("a.jpg"), 8192, false);
    const ThumbnailImageRequest request = BrowserItemImage::originalRequest(inputs);
    EXPECT_TRUE(request.originalFileIsAvailable);
    EXPECT_TRUE(request.prefersOriginalFile);
    EXPECT_TRUE(request.allowsOriginalFileFallback);
    EXPECT_EQ(request.maxPixelSize, 8192) << "no size bucket";
    EXPECT_FALSE(request.enforcesPixelLimit);
    const auto preview = BrowserItemImage::previewRequest(inputs);
    ASSERT_TRUE(preview);
    EXPECT_FALSE(preview->originalFileIsAvailable || preview->prefersOriginalFile);
    EXPECT_EQ(preview->maxPixelSize, 1600);
    inputs.item.originalStatus = BrowserItemOriginalStatus::offline;
    EXPECT_FALSE(BrowserItemImage::originalRequest(inputs).originalFileIsAvailable);
    // Without the preference for the original there is no separate preview to stand in, so
    // previewRequest is empty.
    inputs.prefersOriginalFile = false;
    EXPECT_FALSE(BrowserItemImage::previewRequest(inputs));

    // Apart from their random ids these items differ in name alone, so the extension picks the
    // symbol; the .stl falls to the general "photo".
    BrowserItem movie = photo("clip.mov");
    EXPECT_EQ(thumbnailPlaceholderSymbol(movie), "film");
    EXPECT_EQ(thumbnailPlaceholderSymbol(photo("song.mp3")), "waveform");
    EXPECT_EQ(thumbnailPlaceholderSymbol(photo("model.stl")), "photo");
}

TEST(BrowserItemImage, TheOriginalAloneWhileItLoadsWithoutFallback)
{
    FakeLoader fake;
    fake.loader.storeImage(filled(480, 360, Qt::blue),
                           *BrowserItemImage::previewRequest(original(photo("a.jpg"), 4096, false)));
    Recorder recorder;
    BrowserItemImage view(nullptr, &fake.loader);
    view.setCallbacks(recorder.callbacks());
    BrowserItem item = photo("b.jpg");
    view.setInputs(original(item, 4096, false));
    // Checked straight after setInputs with no wait, so "started" has to be called before
    // setInputs returns.
    EXPECT_EQ(recorder.calls, QStringList{"started"});
    EXPECT_FALSE(view.shownImage()) << "the placeholder, no preview, while the original loads";
    fake.gate.open();
    ASSERT_TRUE(waitUntil([&] { return recorder.calls.size() == 3; }));
    // The size is reported before the success, so a listener already knows it when told the
    // original is there.
    EXPECT_EQ(recorder.calls, (QStringList{"started", "size 4096x3072", "success"}));
    EXPECT_EQ(view.lastApplied(), "thumbnail.previewApply.loaded");
}

TEST(BrowserItemImage, ACachedPreviewStandsInThenTheOriginalReplacesIt)
{
    FakeLoader fake;
    const BrowserItem item = photo("a.jpg");
    ThumbnailImageRequest smaller = *BrowserItemImage::previewRequest(original(item, 4096, true));
    // Stored at 480 although the view will look for a larger preview, which proves that the sizes
    // need not match.
    smaller.maxPixelSize = 480;
    fake.loader.storeImage(filled(480, 360, Qt::blue), smaller);
    Recorder recorder;
    BrowserItemImage view(nullptr, &fake.loader);
    view.setCallbacks(recorder.callbacks());
    view.setInputs(original(item, 4096, true));
    // The gate is still shut, so the image here can only be the stored preview.
    ASSERT_TRUE(view.shownImage());
    EXPECT_EQ(view.shownImage()->width(), 480) << "any cached size of the preview serves at once";
    fake.gate.open();
    ASSERT_TRUE(waitUntil([&] { return recorder.calls.contains("success"); }));
    EXPECT_EQ(view.shownImage()->width(), 4096);

    // The same request again is served by the memory cache.
    Recorder again;
    BrowserItemImage second(nullptr, &fake.loader);
    second.setCallbacks(again.callbacks());
    second.setInputs(original(item, 4096, true));
    // A cached original answers inside setInputs: there is no wait here, and no "started" because
    // nothing had to load.
    EXPECT_EQ(again.calls, (QStringList{"size 4096x3072", "success"}));
    EXPECT_EQ(second.lastApplied(), "thumbnail.previewApply.cached");
}

// The fallback flag is off in both rounds, yet a cached preview is used once the original has
// failed; its size is recorded after "failure", not before.
TEST(BrowserItemImage, AFailedOriginalFallsBackToThePreviewOrKeepsThePlaceholder)
{
    FakeLoader fake;
    fake.originalsReadable = false;
    // Opened beforehand, as these rounds look at the outcome and not at the time during the load.
    fake.gate.open();
    const BrowserItem cachedItem = photo("cached.jpg");
    fake.loader.storeImage(filled(320, 240, Qt::blue),
                           *BrowserItemImage::previewRequest(original(cachedItem, 8192, false)));
    for (const bool hasPreview : {true, false}) {
        Recorder recorder;
        BrowserItemImage view(nullptr, &fake.loader);
        view.setCallbacks(recorder.callbacks());
        view.setInputs(original(hasPreview ? cachedItem : photo("bare.jpg"), 8192, false));
        ASSERT_TRUE(waitUntil([&] { return recorder.calls.contains("failure"); }));
        // The preview's size follows the failure, so the list is compared after things settle; in
        // the round without a preview, this also gives an unwanted late call time to appear.
        settleBackgroundWork();
        if (hasPreview) {
            EXPECT_EQ(recorder.calls, (QStringList{"started", "failure", "size 320x240"}));
            EXPECT_EQ(view.lastApplied(), "thumbnail.previewApply.originalFallback");
        } else {
            EXPECT_EQ(recorder.calls, (QStringList{"started", "failure"}));
            EXPECT_FALSE(view.shownImage());
        }
        EXPECT_TRUE(view.didFailOriginalLoad());
    }
}

TEST(BrowserItemImage, WithoutTheOriginalOnlySizesAreReported)
{
    FakeLoader fake;
    fake.gate.open();
    const BrowserItem item = photo("a.jpg");
    BrowserItemImageInputs inputs;
    inputs.item = item;
    inputs.maxPixelSize = 512;
    // With the original not preferred, originalRequest describes the ordinary thumbnail, so the
    // image stored under it is found at once.
    fake.loader.storeImage(filled(512, 384, Qt::green), BrowserItemImage::originalRequest(inputs));
    Recorder recorder;
    BrowserItemImage view(nullptr, &fake.loader);
    view.setCallbacks(recorder.callbacks());
    view.setInputs(inputs);
    EXPECT_EQ(recorder.calls, QStringList{"size 512x384"});
    // Nothing is stored for this item and the decoder refuses such requests, so the load fails and
    // the list must stay as it was.
    inputs.item = photo("none.jpg");
    view.setInputs(inputs);
    settleBackgroundWork();
    EXPECT_EQ(recorder.calls, QStringList{"size 512x384"}) << "a failed load without the original calls nothing";
}

TEST(BrowserItemImage, ARevisionReloadsKeepingTheImageAndANewRequestClearsIt)
{
    FakeLoader fake;
    fake.gate.open();
    Recorder recorder;
    BrowserItemImage view(nullptr, &fake.loader);
    view.setCallbacks(recorder.callbacks());
    BrowserItemImageInputs inputs = original(photo("a.jpg"), 1000, false);
    view.setInputs(inputs);
    ASSERT_TRUE(waitUntil([&] { return recorder.calls.contains("success"); }));
    // The load key ends in a bar and the load revision, so raising the revision from 0 to 1 makes
    // a new key for the same item and size.
    const QString key = view.loadKey();
    EXPECT_TRUE(key.endsWith("|0"));
    inputs.loadRevision = 1;
    view.setInputs(inputs);
    EXPECT_TRUE(view.loadKey().endsWith("|1"));
    EXPECT_TRUE(view.shownImage()) << "a retry keeps what is shown";
    inputs.item = photo("b.jpg");
    // Switched off before the new request, so that no picture of b.jpg can arrive and be taken for
    // the one that should have gone.
    fake.originalsReadable = false;
    view.setInputs(inputs);
    EXPECT_FALSE(view.shownImage()) << "another item's image is never shown for this one";
}

TEST(BrowserItemImage, ALoadGivenUpForAnotherRequestSaysSo)
{
    FakeLoader fake;
    Recorder recorder;
    BrowserItemImage view(nullptr, &fake.loader);
    view.setCallbacks(recorder.callbacks());
    BrowserItemImageInputs inputs = original(photo("a.jpg"), 1000, false);
    view.setInputs(inputs);
    // Waits until the decode is really held at the gate, so the next inputs interrupt a running
    // load and not one still queued.
    ASSERT_TRUE(waitUntil([&] { return fake.originalDecodes.load() == 1; }));
    // The original became unusable: the same item, now from its preview only.
    inputs.prefersOriginalFile = false;
    inputs.allowsPreviewFallback = true;
    view.setInputs(inputs);
    // Opened after the switch, so the abandoned decode now finishes with an image; its result must
    // bring neither a size nor a success.
    fake.gate.open();
    settleBackgroundWork();
    EXPECT_EQ(recorder.calls, (QStringList{"started", "cancelled"}))
        << "the cancelled load never answers, and its caller hears of it at once";
}

TEST(BrowserItemImage, ALargeImageKeepsAPyramidWithinATenthAndAHalfOfItsBytes)
{
    FakeLoader fake;
    fake.gate.open();
    Recorder recorder;
    BrowserItemImage view(nullptr, &fake.loader);
    view.resize(800, 600);
    view.setCallbacks(recorder.callbacks());
    view.setInputs(original(photo("large.jpg"), 8192, false));
    ASSERT_TRUE(waitUntil([&] { return view.pyramidLevelCount() > 0; }));
    EXPECT_EQ(view.pyramidLevelCount(), 3u) << "4096, 2048 and 1024 pixels wide";
    // The three levels add 1/4 + 1/16 + 1/64 of the full image, about 0.33, so the total of
    // roughly 1.33 stays under the limit of 1.4. The arithmetic is 64-bit because 201,326,592
    // bytes times 14 does not fit in an int.
    const qint64 decoded = qint64(8192) * 6144 * 4;
    EXPECT_LE(view.heldImageBytes(), decoded * 14 / 10);
    QImage frame(800, 600, QImage::Format_RGB32);
    view.render(&frame);
    // View and image are both 4:3 and the image is one colour, so the centre is red whichever
    // level is drawn.
    EXPECT_EQ(frame.pixelColor(400, 300), QColor(Qt::red));
}

} // namespace
