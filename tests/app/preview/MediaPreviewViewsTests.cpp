/*
 * Exercises the preview views for 3D models, video, audio, PDF and unplayable movies with real
 * files, some written on the spot and some taken from fixtures. Loading finishes later, so the
 * tests wait for a count, a status or a callback before they look at the result. Where an
 * AccessLog is passed in, it records when a view begins and ends its access to a file: access to
 * the old file ends before access to a new one begins, and ends once when the view is done with
 * it.
 */
#include "preview/MediaPreviewViews.h"

#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace pondlark;
using pondlark::testing::TemporaryDirectory;
using pondlark::testing::settleBackgroundWork;
using pondlark::testing::waitUntil;

namespace {

// An access layer that writes down every begin and end, by file name.
struct AccessLog {
    // Declared before the layer whose functions append to it. The log must outlive the views that
    // use the layer, since a view may end its access as late as its destruction.
    QStringList calls;
    OriginalFileAccessLayer layer{[this](const QString &path) {
                                      calls << "begin " + QFileInfo(path).fileName();
                                      return true;
                                  },
                                  [this](const QString &path) { calls << "end " + QFileInfo(path).fileName(); }};
};

// PONDLARK_TEST_FIXTURES has to be a string literal, because it is joined to the next literal at
// compile time.
QUrl fixture(const char *name)
{
    return QUrl::fromLocalFile(QStringLiteral(PONDLARK_TEST_FIXTURES "/preview/") + QLatin1String(name));
}

QUrl write(const TemporaryDirectory &folder, const std::string &name, const QByteArray &bytes)
{
    const QString path = QString::fromStdString((folder / name).string());
    QFile file(path);
    // An EXPECT, since the ASSERT macros need a function that returns void. The file is closed
    // when this function returns, so its bytes are written out before a view opens it.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return QUrl::fromLocalFile(path);
}

// The smallest useful model: an ASCII STL with one facet, lying flat in the plane z = 0.
const QByteArray triangle = "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                            "endloop\nendfacet\nendsolid t\n";

TEST(Media3DModelView, ASecondModelMidLoadDropsTheFirstAndSwitchesAccessInOrder)
{
    TemporaryDirectory folder;
    const QUrl broken = write(folder, "broken.stl", "solid nothing here");
    const QUrl good = write(folder, "good.stl", triangle);
    AccessLog access;
    {
        // The view lives in an inner scope so that its destructor has run by the time the last
        // entries of the log are checked.
        Media3DModelView view(nullptr, &access.layer);
        view.resize(200, 200);
        view.load(broken);
        // Follows with no turn of the event loop in between, so the result for the first file
        // cannot have been delivered yet.
        view.load(good);
        EXPECT_EQ(access.calls, (QStringList{"begin broken.stl", "end broken.stl", "begin good.stl"}));
        ASSERT_TRUE(waitUntil([&] { return view.finishedLoadCount() == 1; }));
        // Leaves time for a late result of the first file, which would raise the count to 2.
        settleBackgroundWork();
        EXPECT_EQ(view.finishedLoadCount(), 1) << "the first file's result was dropped";
        EXPECT_EQ(view.showing(), Media3DModelView::Showing::scene);
        QImage frame(200, 200, QImage::Format_RGB32);
        QPainter painter(&frame);
        view.paintFrame(painter, frame.rect());
        painter.end();
        int drawn = 0;
        // The corner pixel stands for the backdrop; pixels that differ from it are counted as part
        // of the model.
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                drawn += frame.pixel(x, y) != frame.pixel(0, 0);
        EXPECT_GT(drawn, 100) << "the model is drawn over the backdrop";

        view.load(good);
        EXPECT_EQ(access.calls.size(), 3) << "the same file never reloads";
    }
    EXPECT_EQ(access.calls.last(), "end good.stl");
    EXPECT_EQ(access.calls.count("end good.stl"), 1);
}

TEST(Media3DModelView, DismantlingMidLoadEndsAccessOnceAndAFailureStays)
{
    TemporaryDirectory folder;
    const QUrl good = write(folder, "good.stl", triangle);
    const QUrl broken = write(folder, "broken.ply", "ply\nformat nonsense\n");
    AccessLog access;
    {
        Media3DModelView view(nullptr, &access.layer);
        view.load(good);
        // Stops before any result could be delivered, so the count for this view must remain 0.
        view.stopLoading();
        // The next load on the same queue finishing means the first has come back and was dropped.
        Media3DModelView other(nullptr, &access.layer);
        other.load(broken);
        ASSERT_TRUE(waitUntil([&] { return other.finishedLoadCount() == 1; }));
        settleBackgroundWork();
        EXPECT_EQ(view.finishedLoadCount(), 0);
        EXPECT_EQ(other.showing(), Media3DModelView::Showing::failure);
        // The heading and its line break are fixed; the reason after it may vary and is not
        // compared.
        EXPECT_TRUE(other.failureText().startsWith("Could not load 3D model.\n"));
        other.load(broken);
        EXPECT_EQ(other.showing(), Media3DModelView::Showing::failure) << "an update with the same file keeps it";
    }
    EXPECT_EQ(access.calls.count("end good.stl"), 1) << "stopped once, not again when the view went";
    // Loading the same failed file twice did not begin a second access, so there is one end to
    // match.
    EXPECT_EQ(access.calls.count("end broken.ply"), 1);
}

TEST(Media3DModelView, AUSDZWithACrateRootLayerShowsItsMeshes)
{
    // Written by the reference USD library: three meshes of 1, 3 and 3 triangles in a binary layer.
    Media3DModelView view;
    view.resize(240, 160);
    view.load(QUrl::fromLocalFile(QStringLiteral(PONDLARK_TEST_FIXTURES "/usd/several.usdz")));
    ASSERT_TRUE(waitUntil([&] { return view.finishedLoadCount() == 1; }));
    // An assertion, because the scene is dereferenced below and a failed load would have none to
    // show.
    ASSERT_EQ(view.showing(), Media3DModelView::Showing::scene) << view.failureText().toStdString();
    std::size_t triangles = 0;
    // Only direct children of the root are visited, so the meshes must sit there for 1 + 3 + 3 to
    // make 7.
    for (const SceneNode &node : view.shownScene()->rootNode.children)
        triangles += node.geometry ? node.geometry->triangleCount() : 0;
    EXPECT_EQ(triangles, 7u);
}

TEST(Media3DModelView, WithoutAnOpenGLContextTheSoftwareFrameIsDrawn)
{
    QOpenGLContext probe;
    if (probe.create())
        GTEST_SKIP() << "this platform gives OpenGL; the screenshot tests compare both frames";
    TemporaryDirectory folder;
    Media3DModelView view;
    view.resize(240, 160);
    view.load(write(folder, "good.stl", triangle));
    ASSERT_TRUE(waitUntil([&] { return view.finishedLoadCount() == 1; }));
    // Loading alone paints nothing: the view was never shown, and the grab below causes the first
    // drawing.
    EXPECT_EQ(view.lastDrawing(), Media3DModelView::Drawing::none);
    const QImage shown = view.grab().toImage();
    EXPECT_EQ(view.lastDrawing(), Media3DModelView::Drawing::software);
    // Takes its size and format from the grabbed picture, so that the two can be compared pixel
    // for pixel.
    QImage software(shown.size(), shown.format());
    QPainter painter(&software);
    view.paintFrame(painter, view.rect());
    painter.end();
    EXPECT_EQ(shown, software);
}

TEST(MediaVideoPlayerView, TheSameFileKeepsItsPlayerAndANewOnePausesAndReplacesIt)
{
    TemporaryDirectory folder;
    // A copy of the same clip under another name: the URL, not the content, decides whether the
    // player is replaced.
    QFile::copy(fixture("clip.mp4").toLocalFile(), QString::fromStdString((folder / "second.mp4").string()));
    const QUrl first = fixture("clip.mp4");
    const QUrl second = QUrl::fromLocalFile(QString::fromStdString((folder / "second.mp4").string()));
    AccessLog access;
    MediaVideoPlayerView view(nullptr, &access.layer);
    view.setUrl(first);
    // A QPointer turns null when its player is deleted, so the test can tell below whether the old
    // player still exists.
    QPointer<QMediaPlayer> player = view.playback().player();
    ASSERT_TRUE(player);
    ASSERT_TRUE(waitUntil([&] {
        // An invalid file ends the wait too, so the assertion after it can report the player's
        // error instead of a timeout.
        return player->mediaStatus() == QMediaPlayer::LoadedMedia || player->mediaStatus() == QMediaPlayer::InvalidMedia;
    }));
    ASSERT_EQ(player->mediaStatus(), QMediaPlayer::LoadedMedia) << player->errorString().toStdString();
    EXPECT_EQ(player->playbackState(), QMediaPlayer::StoppedState) << "never autoplays";

    view.controls()->playButton()->click();
    ASSERT_TRUE(waitUntil([&] { return player->playbackState() == QMediaPlayer::PlayingState; }));
    view.setUrl(first);
    EXPECT_EQ(view.playback().player(), player.data()) << "the same file keeps its player and position";
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PlayingState);

    view.setUrl(second);
    EXPECT_NE(view.playback().player(), player.data());
    // The event loop has not run since the switch, so the old player still exists and its state
    // can be read.
    ASSERT_TRUE(player) << "deleted only at the next turn";
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PausedState) << "the old player was paused";
    EXPECT_EQ(access.calls, (QStringList{"begin clip.mp4", "end clip.mp4", "begin second.mp4"}));
    // Dismantling gives up the player and ends file access at once, without waiting for the view's
    // destruction.
    view.dismantle();
    EXPECT_FALSE(view.playback().player());
    EXPECT_EQ(access.calls.last(), "end second.mp4");
}

TEST(MediaAudioPlayerView, PlaysOnlyWhenAsked)
{
    AccessLog access;
    BrowserItem item;
    item.id = Uuid::random();
    item.title = "tone.wav";
    item.fileURL = fixture("tone.wav");
    MediaAudioPlayerView view(nullptr, &access.layer);
    view.setItem(item, *item.fileURL);
    QMediaPlayer *player = view.playback().player();
    ASSERT_TRUE(player);
    // Waits for the media first, as a player that started by itself might do so only once loaded.
    ASSERT_TRUE(waitUntil([&] { return player->mediaStatus() == QMediaPlayer::LoadedMedia; }));
    EXPECT_EQ(player->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_EQ(access.calls, QStringList{"begin tone.wav"});
}

TEST(MediaPDFView, OpensADocumentAndReportsAFailureOncePerKey)
{
    TemporaryDirectory folder;
    const QString path = QString::fromStdString((folder / "doc.PDF").string());
    {
        // The painter and then the writer are destroyed at the end of this scope, which completes
        // the PDF before it is opened. The capital extension shows that its case does not matter.
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Page one"));
    }
    const QUrl notPDF = write(folder, "fake.pdf", "this is no document");
    AccessLog access;
    QStringList calls;
    MediaPDFView view(nullptr, &access.layer);
    // The failure callback comes first and the success callback second.
    view.setCallbacks([&] { calls << "failure"; }, [&] { calls << "success"; });
    view.load(QUrl::fromLocalFile(path), 0);
    EXPECT_TRUE(calls.isEmpty()) << "told after the update has finished";
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls, QStringList{"success"});
    EXPECT_EQ(view.document()->pageCount(), 1);

    view.load(notPDF, 0);
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls.last(), "failure");
    // The earlier document does not linger after a failure: its one page is gone.
    EXPECT_EQ(view.document()->pageCount(), 0);
    view.load(notPDF, 0);
    settleBackgroundWork();
    EXPECT_EQ(calls.size(), 2) << "the same key calls nothing";
    // The number is part of the key along with the file, so raising it to 1 opens the file again
    // and reports again.
    view.load(notPDF, 1);
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 3; })) << "a retry reopens the same file";
    EXPECT_EQ(calls.last(), "failure");
    EXPECT_EQ(access.calls, (QStringList{"begin doc.PDF", "end doc.PDF", "begin fake.pdf"}))
        << "a retry of the same file keeps its access";
}

TEST(UnplayableMovieView, ItsButtonsRunTheirCommandsOrStayDisabled)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = "old.wmv";
    item.fileURL = QUrl::fromLocalFile("/media/old.wmv");
    UnplayableMovieView view;
    int opened = 0;
    // The empty last argument leaves the reveal button without a command, and it is therefore
    // disabled. The file need not exist, as the open command here merely counts.
    view.setItem(item, [&] { ++opened; }, {});
    view.openButton()->click();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(view.revealButton()->isEnabled());
}

} // namespace
