// The views that show an item that is not a still image from its original: a 3D model to turn, a
// movie and a sound with our own player controls, a movie the player cannot play, and a PDF. Each
// view that reads the original holds the file's access for as long as that file is on screen,
// and a redraw with the same file never reloads it.
#pragma once

#include "items/BrowserItem.h"
#include "originals/OriginalFileAccess.h"
#include "platform/SceneGLRenderer.h"
#include "platform/SceneGraph.h"

#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QAudioOutput;
class QLabel;

class QPdfDocument;
class QPdfView;
class QProgressBar;
class QPushButton;
class QSlider;
class QToolButton;
class QVideoWidget;

namespace pondlark {

class BrowserItemImage;
class ThumbnailImageLoader;

// Play and pause, the position and the times of one player; compact for the audio view.
class MediaPlayerControls : public QWidget {
public:
    explicit MediaPlayerControls(bool compact, QWidget *parent = nullptr);
    void setPlayer(QMediaPlayer *player);
    QToolButton *playButton() const { return play_; }

private:
    void showState();
    void showPosition();

    QPointer<QMediaPlayer> player_;
    QToolButton *play_;
    QSlider *position_;
    QLabel *time_;
    bool compact_;
    QList<QMetaObject::Connection> connections_;
};

// One player per file: the same file keeps its player and position, a new one pauses the old
// player and replaces it. Playback starts only from the controls.
class MediaPlaybackSlot {
public:
    MediaPlaybackSlot(QWidget *owner, QVideoWidget *output, MediaPlayerControls *controls,
                      const OriginalFileAccessLayer *access);
    ~MediaPlaybackSlot();
    MediaPlaybackSlot(const MediaPlaybackSlot &) = delete;
    MediaPlaybackSlot &operator=(const MediaPlaybackSlot &) = delete;

    void show(const QUrl &url);
    // Pauses and removes the player and ends the file's access.
    void dismantle();
    QMediaPlayer *player() const { return player_; }
    const OriginalFileAccessHold &access() const { return access_; }

private:
    QWidget *owner_;
    QVideoWidget *output_;
    MediaPlayerControls *controls_;
    OriginalFileAccessHold access_;
    QPointer<QMediaPlayer> player_;
    QAudioOutput *audio_ = nullptr;
};

class MediaVideoPlayerView : public QWidget {
public:
    explicit MediaVideoPlayerView(QWidget *parent = nullptr, const OriginalFileAccessLayer *access = nullptr);
    void setUrl(const QUrl &url) { playback_.show(url); }
    void dismantle() { playback_.dismantle(); }
    const MediaPlaybackSlot &playback() const { return playback_; }
    MediaPlayerControls *controls() const { return controls_; }

private:
    QVideoWidget *video_;
    MediaPlayerControls *controls_;
    MediaPlaybackSlot playback_;
};

class MediaAudioPlayerView : public QWidget {
public:
    explicit MediaAudioPlayerView(QWidget *parent = nullptr, const OriginalFileAccessLayer *access = nullptr,
                                  ThumbnailImageLoader *loader = nullptr);
    void setItem(const BrowserItem &item, const QUrl &url);
    void dismantle() { playback_.dismantle(); }
    const MediaPlaybackSlot &playback() const { return playback_; }
    BrowserItemImage *artwork() const { return artwork_; }

private:
    BrowserItemImage *artwork_;
    MediaPlayerControls *controls_;
    MediaPlaybackSlot playback_;
};

// A movie in a format the player cannot play: its still, its title and the ways out.
class UnplayableMovieView : public QWidget {
public:
    explicit UnplayableMovieView(QWidget *parent = nullptr, ThumbnailImageLoader *loader = nullptr);
    // An empty command leaves its button disabled.
    void setItem(const BrowserItem &item, std::function<void()> openInDefaultApp,
                 std::function<void()> showInFileManager);
    QPushButton *openButton() const { return open_; }
    QPushButton *revealButton() const { return reveal_; }

private:
    BrowserItemImage *still_;
    QLabel *title_;
    QPushButton *open_;
    QPushButton *reveal_;
    std::function<void()> openInDefaultApp_;
    std::function<void()> showInFileManager_;
};

// One page at a time, fitted. The document of a load key stays until the key changes: the key is
// the file and the caller's retry revision, so that a retry after access was granted reopens it.
class MediaPDFView : public QWidget {
public:
    explicit MediaPDFView(QWidget *parent = nullptr, const OriginalFileAccessLayer *access = nullptr);
    // Called at the main thread's next turn after a new key was loaded; set once, at creation.
    void setCallbacks(std::function<void()> onLoadFailure, std::function<void()> onLoadSuccess);
    void load(const QUrl &url, int revision);
    QPdfDocument *document() const { return document_; }
    const OriginalFileAccessHold &access() const { return access_; }

private:
    QPdfView *view_;
    QPdfDocument *document_;
    OriginalFileAccessHold access_;
    std::optional<QString> loadKey_;
    std::function<void()> onLoadFailure_;
    std::function<void()> onLoadSuccess_;
};

// A 3D model loaded on one background thread and turned with the mouse: drag to orbit, the wheel
// to dolly, a right or Shift drag to pan. Where the display gives an OpenGL surface the model is
// drawn by the GPU with four samples; the software rasteriser's frame stands in without one, when
// the shader does not build, and for a model above the GPU budget.
class Media3DModelView : public QWidget {
public:
    explicit Media3DModelView(QWidget *parent = nullptr, const OriginalFileAccessLayer *access = nullptr);
    ~Media3DModelView() override;

    // The same file never reloads, also after a failure.
    void load(const QUrl &url);
    // Cancels the running load, drops a late result and ends the file's access.
    void stopLoading();
    // The vertex data above which a model loaded next is drawn in software (sceneGLBudgetBytes
    // unless set).
    void setGPUBudget(std::size_t bytes) { gpuBudget_ = bytes; }

    enum class Showing { nothing, loading, scene, failure };
    Showing showing() const { return showing_; }
    QString failureText() const;
    const OriginalFileAccessHold &access() const { return access_; }
    // Finished loads, for tests that wait for one.
    int finishedLoadCount() const { return finishedLoads_; }
    const Scene *shownScene() const { return scene_ ? &*scene_ : nullptr; }

    enum class Drawing { none, software, openGL };
    // How the last frame on screen was drawn.
    Drawing lastDrawing() const { return lastDrawing_; }

    // The software frame.
    void paintFrame(QPainter &painter, const QRect &rect);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Result;
    class GLCanvas;
    class PlainCanvas;
    void showScene(Scene scene, std::shared_ptr<const SceneGLMesh> mesh);
    void showFailure(const QString &message);
    void placeCamera();
    void showOnly(QWidget *shown);

    OriginalFileAccessHold access_;
    // Set when the load waiting in the queue is no longer wanted.
    std::shared_ptr<std::atomic<bool>> cancelled_;
    QUrl currentURL_;
    std::uint64_t generation_ = 0;
    QWidget *canvas_;
    GLCanvas *glCanvas_ = nullptr;
    QProgressBar *spinner_;
    QLabel *failureLabel_;
    Showing showing_ = Showing::nothing;
    std::optional<Scene> scene_;
    QVector3D target_;
    float radius_ = 1;
    float yaw_ = 0;
    float pitch_ = 0;
    float distance_ = 1;
    QPoint lastMouse_;
    bool panning_ = false;
    int finishedLoads_ = 0;
    Drawing lastDrawing_ = Drawing::none;
    std::size_t gpuBudget_ = sceneGLBudgetBytes;
};

} // namespace pondlark
