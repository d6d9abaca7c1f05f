/*
 * Builds the preview widgets and drives the players, documents and models inside them. A sound or
 * movie goes through a playback slot, which swaps the player and hands it to the shared controls;
 * a PDF is opened at once on the calling thread and reports its outcome a turn later. A 3D model
 * is read on a background thread, comes back to the main thread as a result tagged with a
 * generation number, and is then drawn from the scene the view keeps. The two canvases hold no
 * scene of their own and ask their container for it at each paint, so the container must outlive
 * their painting. Orbit, pan and dolly change only the camera values, from which placeCamera
 * rewrites the scene's camera node.
 */
#include "preview/MediaPreviewViews.h"

#include "appearance/AppPalette.h"
#include "platform/ImageThumbnailSource.h"
#include "platform/MainThread.h"
#include "platform/RegularFile.h"
#include "platform/SceneRenderer.h"
#include "platform/UtilityPriority.h"
#include "preview/BrowserItemImage.h"
#include "thumbnails/Model3DLoader.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QSurfaceFormat>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <QWheelEvent>

#include <cmath>

namespace pondlark {

namespace {

QString timeText(qint64 milliseconds)
{
    // Negative times count as zero. Minutes are not split into hours: 3725000 ms is 3725 seconds
    // and reads "62:05".
    const qint64 seconds = std::max<qint64>(milliseconds, 0) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void fillWithWell(QWidget &widget)
{
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    // The colour is resolved once against the palette the widget has now; a later palette change
    // does not run this again.
    palette.setColor(QPalette::Window, AppPalette::well().resolve(widget.palette()));
    widget.setPalette(palette);
}

} // namespace

MediaPlayerControls::MediaPlayerControls(bool compact, QWidget *parent)
    : QWidget(parent), play_(new QToolButton(this)), position_(new QSlider(Qt::Horizontal, this)),
      time_(new QLabel(this)), compact_(compact)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(compact ? 0 : 12, 6, compact ? 0 : 12, 6);
    layout->setSpacing(8);
    play_->setAutoRaise(true);
    play_->setAccessibleName(QStringLiteral("Play"));
    layout->addWidget(play_);
    layout->addWidget(position_, 1);
    layout->addWidget(time_);
    position_->setRange(0, 0);
    time_->setText(compact ? timeText(0) : timeText(0) + QStringLiteral(" / ") + timeText(0));
    QObject::connect(play_, &QToolButton::clicked, this, [this] {
        if (!player_)
            return;
        if (player_->playbackState() == QMediaPlayer::PlayingState)
            player_->pause();
        else
            player_->play();
    });
    // sliderMoved comes only from the user's dragging, so the setValue calls in showPosition do
    // not seek the player.
    QObject::connect(position_, &QSlider::sliderMoved, this, [this](int value) {
        if (player_)
            player_->setPosition(value);
    });
    // Puts the buttons in their disabled state with zero times until a player is given.
    setPlayer(nullptr);
}

void MediaPlayerControls::setPlayer(QMediaPlayer *player)
{
    // The old player may live on until its deferred deletion runs, so its signals are cut off
    // first; otherwise it could still refresh these controls.
    for (const QMetaObject::Connection &connection : connections_)
        QObject::disconnect(connection);
    connections_.clear();
    player_ = player;
    play_->setEnabled(player != nullptr);
    position_->setEnabled(player != nullptr);
    if (player) {
        connections_ << QObject::connect(player, &QMediaPlayer::playbackStateChanged, this, [this] { showState(); })
                     << QObject::connect(player, &QMediaPlayer::positionChanged, this, [this] { showPosition(); })
                     << QObject::connect(player, &QMediaPlayer::durationChanged, this, [this] { showPosition(); });
    }
    // Called directly because a player that was just attached need not send any signal until
    // something changes.
    showState();
    showPosition();
}

void MediaPlayerControls::showState()
{
    const bool playing = player_ && player_->playbackState() == QMediaPlayer::PlayingState;
    play_->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    play_->setToolTip(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    play_->setAccessibleName(play_->toolTip());
}

void MediaPlayerControls::showPosition()
{
    const qint64 position = player_ ? player_->position() : 0;
    const qint64 duration = player_ ? player_->duration() : 0;
    // The slider counts in int while the player counts in 64 bits, so both values are capped at
    // the int maximum. The range is set before the value, since a slider bounds its value by the
    // range it has at that moment.
    position_->setRange(0, static_cast<int>(std::min<qint64>(duration, std::numeric_limits<int>::max())));
    // While the user holds the handle, playback must not pull it away; the time label goes on
    // showing the player's position.
    if (!position_->isSliderDown())
        position_->setValue(static_cast<int>(std::min<qint64>(position, std::numeric_limits<int>::max())));
    time_->setText(compact_ ? timeText(position) : timeText(position) + QStringLiteral(" / ") + timeText(duration));
}

MediaPlaybackSlot::MediaPlaybackSlot(QWidget *owner, QVideoWidget *output, MediaPlayerControls *controls,
                                     const OriginalFileAccessLayer *access)
    : owner_(owner), output_(output), controls_(controls), access_(access)
{
}

MediaPlaybackSlot::~MediaPlaybackSlot()
{
    // The slot is a member of its view, so this runs before the QWidget base deletes the child
    // widgets, and the controls that dismantle uses still exist.
    dismantle();
}

void MediaPlaybackSlot::show(const QUrl &url)
{
    // After dismantle there is no player, so the same address passes this test and gets a fresh
    // one.
    if (player_ && access_.url() == url)
        return;
    if (player_) {
        player_->pause();
        // Deferred deletion lets the old player finish any signal it is in; the controls still
        // refer to it until setPlayer below.
        player_->deleteLater();
    }
    // The old file's access ends before the new one's begins.
    access_.show(url);
    auto *player = new QMediaPlayer(owner_);
    // The audio output is made with the first player and reused for each later one; the owner
    // widget deletes it.
    if (!audio_)
        audio_ = new QAudioOutput(owner_);
    player->setAudioOutput(audio_);
    if (output_)
        player->setVideoOutput(output_);
    player->setSource(url);
    player_ = player;
    controls_->setPlayer(player);
}

void MediaPlaybackSlot::dismantle()
{
    if (player_) {
        player_->pause();
        // The controls let go of the player before it is given up, so they fall back to their
        // disabled state and zero times.
        controls_->setPlayer(nullptr);
        player_->setVideoOutput(nullptr);
        player_->deleteLater();
        player_ = nullptr;
    }
    // Outside the test above, so the access ends even if the player has already gone. Calling
    // dismantle twice is therefore allowed for by this function.
    access_.end();
}

MediaVideoPlayerView::MediaVideoPlayerView(QWidget *parent, const OriginalFileAccessLayer *access)
    : QWidget(parent), video_(new QVideoWidget(this)), controls_(new MediaPlayerControls(false, this)),
      playback_(this, video_, controls_, access)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    video_->setAspectRatioMode(Qt::KeepAspectRatio);
    layout->addWidget(video_, 1);
    layout->addWidget(controls_);
}

MediaAudioPlayerView::MediaAudioPlayerView(QWidget *parent, const OriginalFileAccessLayer *access,
                                           ThumbnailImageLoader *loader)
    : QWidget(parent), artwork_(new BrowserItemImage(this, loader)), controls_(new MediaPlayerControls(true, this)),
      playback_(this, nullptr, controls_, access)
{
    fillWithWell(*this);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(48, 40, 48, 36);
    layout->addWidget(artwork_, 1);
    layout->addSpacing(24);
    controls_->setFixedHeight(54);
    layout->addWidget(controls_);
}

void MediaAudioPlayerView::setItem(const BrowserItem &item, const QUrl &url)
{
    // The artwork inputs are set on each call, while the slot ignores an address it is already
    // playing, so refreshing an item does not interrupt the sound.
    artwork_->setInputs(BrowserItemImageInputs::of(item, 2048, true, true));
    playback_.show(url);
}

UnplayableMovieView::UnplayableMovieView(QWidget *parent, ThumbnailImageLoader *loader)
    : QWidget(parent), still_(new BrowserItemImage(this, loader)), title_(new QLabel(this)),
      open_(new QPushButton(QStringLiteral("Open in Default App"), this)),
      reveal_(new QPushButton(QStringLiteral("Show in File Manager"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    layout->addStretch(1);
    still_->setMaximumSize(240, 240);
    still_->setMinimumSize(120, 120);
    layout->addWidget(still_, 0, Qt::AlignHCenter);
    QFont headline = title_->font();
    headline.setBold(true);
    title_->setFont(headline);
    title_->setWordWrap(true);
    title_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_);
    auto *message = new QLabel(QStringLiteral("This movie format cannot be played on this computer."), this);
    message->setAlignment(Qt::AlignCenter);
    message->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(message);
    layout->addWidget(open_, 0, Qt::AlignHCenter);
    layout->addWidget(reveal_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // The command is looked up at the click, so a later setItem takes effect without a new
    // connection, and a click before the first setItem does nothing.
    QObject::connect(open_, &QPushButton::clicked, this, [this] {
        if (openInDefaultApp_)
            openInDefaultApp_();
    });
    QObject::connect(reveal_, &QPushButton::clicked, this, [this] {
        if (showInFileManager_)
            showInFileManager_();
    });
}

void UnplayableMovieView::setItem(const BrowserItem &item, std::function<void()> openInDefaultApp,
                                  std::function<void()> showInFileManager)
{
    still_->setInputs(BrowserItemImageInputs::of(item, 512, false, true));
    title_->setText(item.title);
    openInDefaultApp_ = std::move(openInDefaultApp);
    showInFileManager_ = std::move(showInFileManager);
    // Reads the stored members, because the parameters have been moved from by now.
    open_->setEnabled(static_cast<bool>(openInDefaultApp_));
    reveal_->setEnabled(static_cast<bool>(showInFileManager_));
}

MediaPDFView::MediaPDFView(QWidget *parent, const OriginalFileAccessLayer *access)
    : QWidget(parent), view_(new QPdfView(this)), document_(new QPdfDocument(this)), access_(access)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setPageMode(QPdfView::PageMode::SinglePage);
    view_->setZoomMode(QPdfView::ZoomMode::FitInView);
    view_->setDocument(document_);
}

void MediaPDFView::setCallbacks(std::function<void()> onLoadFailure, std::function<void()> onLoadSuccess)
{
    onLoadFailure_ = std::move(onLoadFailure);
    onLoadSuccess_ = std::move(onLoadSuccess);
}

void MediaPDFView::load(const QUrl &url, int revision)
{
    const QString key = url.toString() + QLatin1Char('|') + QString::number(revision);
    if (loadKey_ == key)
        return;
    // Recorded before the outcome is known, so a failed load is not tried again until the address
    // or the revision changes.
    loadKey_ = key;
    // A retry of the same file keeps its access; another file's access ends first.
    access_.show(url);
    document_->close();
    const QString path = url.toLocalFile();
    // Checked before the main thread opens it: a regular file no larger than documents the
    // thumbnails read.
    const std::optional<RegularFile> file = RegularFile::open(path);
    // The tests run from left to right, so the document is loaded only for a file that opened and
    // fits the size limit.
    const bool opened = file && file->size() <= ImageThumbnailSource::maximumPDFBytes && document_->load(path) == QPdfDocument::Error::None;
    if (!opened)
        document_->close();
    view_->setZoomMode(QPdfView::ZoomMode::FitInView);
    // The callback waits for the next turn of the event loop, so load returns before the caller
    // hears of it. Tied to this view, the timer does not fire once the view is gone. If revisions
    // 1 and 2 are loaded in the same turn, the key test lets only the callback for 2 through.
    QTimer::singleShot(0, this, [this, opened, key] {
        if (loadKey_ != key)
            return;
        const std::function<void()> &callback = opened ? onLoadSuccess_ : onLoadFailure_;
        if (callback)
            callback();
    });
}

namespace {

bool openGLAvailable()
{
    // Tried once and remembered for the life of the process: a context that can be made but not
    // made current also counts as unavailable.
    static const bool available = [] {
        QOpenGLContext context;
        if (!context.create())
            return false;
        QOffscreenSurface surface;
        surface.create();
        return context.makeCurrent(&surface);
    }();
    return available;
}

// Every 3D preview loads on this one background thread, in order; it lives as long as the process,
// so a view that goes never waits for the load it gave up.
QThreadPool &modelPreviewQueue()
{
    static QThreadPool *queue = [] {
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("quelbrook.pondlark.model-preview"));
        made->setMaxThreadCount(1);
        return made;
    }();
    return *queue;
}

// A drag of 100 points turns the model by 1 radian, about 57 degrees.
constexpr float orbitRadiansPerPoint = 0.01f;
// Just under a quarter turn (about 1.571), so the view direction never lines up with the vertical
// axis. At the pole, lookAt and the cross product used for panning would have no sideways
// direction to work with.
constexpr float maximumPitch = 1.5f;

} // namespace

// What one load carries from the background thread to the main thread. A scene, if present,
// decides what is shown; the mesh stays null when the GPU is not used or makeSceneGLMesh returns
// nothing, and the scene is then drawn in software.
struct Media3DModelView::Result {
    std::optional<Scene> scene;
    std::shared_ptr<const SceneGLMesh> mesh;
    QString failure;
};

// The drawing surface under the container; the container takes the mouse. The mesh goes to the
// GPU at the first paint after it arrives, and comes again from the shown scene when the context
// was made anew (the widget moved to another window).
class Media3DModelView::GLCanvas : public QOpenGLWidget {
public:
    explicit GLCanvas(Media3DModelView *container) : QOpenGLWidget(container), container_(container)
    {
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        format.setSamples(4);
        setFormat(format);
        // Every frame covers the whole surface (the GPU's clears it, the software frame fills its
        // backdrop), so nothing needs the framebuffer thrown away before a paint. Thrown away
        // after the window was composed on screen, it took the software frame painted next with
        // it, and the surface showed only the backdrop.
        setUpdateBehavior(QOpenGLWidget::PartialUpdate);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Runs when the container's QWidget base deletes its children, after the container's own
    // members are gone, so nothing called from here may use container_.
    ~GLCanvas() override
    {
        releaseGL();
        // The base class destroys the context after this part of the object is gone.
        QObject::disconnect(contextGoing_);
    }

    // nullptr: the scene is drawn in software, or there is none.
    void setMesh(std::shared_ptr<const SceneGLMesh> mesh)
    {
        pending_ = std::move(mesh);
        replace_ = true;
        // A mesh handed over replaces whatever was on the GPU, so a rebuild still due from an
        // earlier context is dropped.
        rebuild_ = false;
        update();
    }

protected:
    void initializeGL() override
    {
        // Direct: the context can be made current only while the signal runs.
        QObject::disconnect(contextGoing_);
        contextGoing_ = QObject::connect(context(), &QOpenGLContext::aboutToBeDestroyed, this,
                                         [this] { releaseGL(); }, Qt::DirectConnection);
        renderer_.initialize();
    }

    void paintGL() override
    {
        const bool drewOnGPU = drawOnGPU();
        if (!drewOnGPU) {
            QPainter painter(this);
            container_->paintFrame(painter, rect());
        }
        container_->lastDrawing_ = drewOnGPU ? Drawing::openGL : Drawing::software;
    }

private:
    // Returns false whenever the GPU did not produce the frame, and paintGL then paints the
    // software frame in its place. It runs inside paintGL, where the context is already current.
    bool drawOnGPU()
    {
        if (!context() || !context()->isValid() || !renderer_.initialize())
            return false;
        const Scene *scene = container_->shownScene();
        if (replace_) {
            replace_ = false;
            // A null pending mesh uploads an empty one, which takes the place of the old model's
            // data.
            renderer_.upload(pending_ ? *pending_ : SceneGLMesh{});
            pending_.reset();
        } else if (rebuild_ && scene) {
            // Cleared before the attempt, so a scene for which no mesh can be made is not
            // converted again at every paint.
            rebuild_ = false;
            if (const std::optional<SceneGLMesh> mesh = makeSceneGLMesh(*scene, container_->gpuBudget_))
                renderer_.upload(*mesh);
        }
        if (!scene || !renderer_.hasMesh())
            return false;
        // The viewport is in device pixels: a 400 x 300 widget at a ratio of 2 draws 800 x 600.
        return renderer_.draw(*scene, modelCameraNodeName, size() * devicePixelRatioF());
    }

    void releaseGL()
    {
        if (!context())
            return;
        makeCurrent();
        // Must be read before the release below, which gives up the mesh; the flag makes the next
        // context rebuild it from the scene.
        if (renderer_.hasMesh())
            rebuild_ = true;
        renderer_.release();
        doneCurrent();
    }

    Media3DModelView *container_;
    SceneGLRenderer renderer_;
    std::shared_ptr<const SceneGLMesh> pending_;
    bool replace_ = false;
    bool rebuild_ = false;
    QMetaObject::Connection contextGoing_;
};

// The surface used when no OpenGL context can be had. It paints each frame through the container's
// software path and leaves the mouse to the container.
class Media3DModelView::PlainCanvas : public QWidget {
public:
    explicit PlainCanvas(Media3DModelView *container) : QWidget(container), container_(container)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        container_->paintFrame(painter, rect());
        container_->lastDrawing_ = Drawing::software;
    }

private:
    Media3DModelView *container_;
};

Media3DModelView::Media3DModelView(QWidget *parent, const OriginalFileAccessLayer *access)
    : QWidget(parent), access_(access), spinner_(new QProgressBar(this)), failureLabel_(new QLabel(this))
{
    if (openGLAvailable())
        canvas_ = glCanvas_ = new GLCanvas(this);
    else
        canvas_ = new PlainCanvas(this);
    // An empty range makes the progress bar show a busy animation instead of a percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedWidth(120);
    failureLabel_->setAlignment(Qt::AlignCenter);
    failureLabel_->setWordWrap(true);
    failureLabel_->setForegroundRole(QPalette::PlaceholderText);
    QFont font = failureLabel_->font();
    font.setPointSize(13);
    font.setWeight(QFont::Medium);
    failureLabel_->setFont(font);
    showOnly(nullptr);
}

Media3DModelView::~Media3DModelView()
{
    stopLoading();
}

// Shows one of the three children and hides the others; nullptr hides them all.
void Media3DModelView::showOnly(QWidget *shown)
{
    canvas_->setVisible(shown == canvas_);
    spinner_->setVisible(shown == spinner_);
    failureLabel_->setVisible(shown == failureLabel_);
}

void Media3DModelView::resizeEvent(QResizeEvent *)
{
    canvas_->setGeometry(rect());
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->sizeHint().height()) / 2);
    spinner_->resize(spinner_->width(), spinner_->sizeHint().height());
    failureLabel_->setGeometry(rect().adjusted(32, 0, -32, 0));
}

void Media3DModelView::load(const QUrl &url)
{
    if (url == currentURL_)
        return;
    // Ends the previous load and clears the current address, so the new one must be set after this
    // call.
    stopLoading();
    currentURL_ = url;
    access_.show(url);
    scene_.reset();
    showing_ = Showing::loading;
    showOnly(spinner_);
    const std::uint64_t generation = ++generation_;
    const QPointer<Media3DModelView> self(this);
    const QString path = url.toLocalFile();
    // Each load gets its own flag, so cancelling an old load cannot touch the one that follows it.
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    const bool forGPU = glCanvas_ != nullptr;
    const std::size_t budget = gpuBudget_;
    // The task works on copies of the path, the budget and the flag, since the view belongs to the
    // main thread. The pointer to the view is only passed along for the return trip.
    startOnPool(modelPreviewQueue(), [self, generation, path, forGPU, budget, cancelled = cancelled_] {
        if (cancelled->load())
            return;
        auto result = std::make_shared<Result>();
        try {
            result->scene = Model3DLoader::loadScene(path);
            // The second look at the flag spares the mesh conversion when the load was given up
            // while the file was being read; the reading itself is not interrupted.
            if (forGPU && !cancelled->load())
                if (std::optional<SceneGLMesh> mesh = makeSceneGLMesh(*result->scene, budget))
                    result->mesh = std::make_shared<const SceneGLMesh>(std::move(*mesh));
        } catch (const Model3DLoaderError &error) {
            result->failure = error.errorDescription();
        } catch (const std::exception &error) {
            result->failure = QString::fromUtf8(error.what());
        }
        postToMainThread(self, [generation, result](Media3DModelView &view) {
            // A newer file or a dismantled view drops the result, even of a load already running.
            if (generation != view.generation_)
                return;
            // Counts failures as well as successes, but not results dropped by the test above.
            ++view.finishedLoads_;
            if (result->scene)
                view.showScene(std::move(*result->scene), std::move(result->mesh));
            else
                view.showFailure(result->failure);
        });
    });
}

void Media3DModelView::stopLoading()
{
    // Makes a result already on its way back fail its generation test, which the flag alone could
    // not do once the task has passed its last check.
    ++generation_;
    if (cancelled_)
        cancelled_->store(true);
    currentURL_ = QUrl();
    access_.end();
    scene_.reset();
    if (glCanvas_)
        glCanvas_->setMesh(nullptr);
}

QString Media3DModelView::failureText() const
{
    return failureLabel_->text();
}

void Media3DModelView::showScene(Scene scene, std::shared_ptr<const SceneGLMesh> mesh)
{
    const std::optional<ModelBoundingSphere> sphere = Model3DLoader::boundingSphere(scene.rootNode);
    if (!sphere) {
        showFailure(Model3DLoaderError::emptyScene().errorDescription());
        return;
    }
    Model3DLoader::prepareThumbnailScene(scene, sphere->centre, sphere->radius);
    scene_ = std::move(scene);
    target_ = sphere->centre;
    // A model whose points all coincide has a radius of 0; the floor keeps the camera distance and
    // the clipping range above zero.
    radius_ = std::max(sphere->radius, 0.0001f);
    // The thumbnails' viewpoint, from which the user turns the model.
    const QVector3D direction = QVector3D(1.45f, 1.05f, 1.75f).normalized();
    // Turns the direction into the two angles that placeCamera reads back: about 0.69 for yaw and
    // 0.43 for pitch, in radians.
    yaw_ = std::atan2(direction.x(), direction.z());
    pitch_ = std::asin(direction.y());
    // Half of a 35 degree angle of view is 17.5 degrees, whose tangent is about 0.315. The
    // distance is therefore about 4.06 radii, the factor 1.28 leaving a margin around the model.
    distance_ = radius_ / std::tan(35 * float(M_PI) / 360.0f) * 1.28f;
    if (glCanvas_)
        glCanvas_->setMesh(std::move(mesh));
    placeCamera();
    showing_ = Showing::scene;
    showOnly(canvas_);
    canvas_->update();
}

void Media3DModelView::showFailure(const QString &message)
{
    // Without a scene the mouse and wheel handlers do nothing, so a failed load leaves no camera
    // to move.
    scene_.reset();
    if (glCanvas_)
        glCanvas_->setMesh(nullptr);
    failureLabel_->setText(QStringLiteral("Could not load 3D model.\n") + message);
    showing_ = Showing::failure;
    showOnly(failureLabel_);
}

void Media3DModelView::placeCamera()
{
    if (!scene_)
        return;
    // Only direct children of the root are searched for the camera node.
    for (SceneNode &node : scene_->rootNode.children) {
        if (node.name != modelCameraNodeName)
            continue;
        const QVector3D direction(std::cos(pitch_) * std::sin(yaw_), std::sin(pitch_),
                                  std::cos(pitch_) * std::cos(yaw_));
        QMatrix4x4 view;
        view.lookAt(target_ + direction * distance_, target_, QVector3D(0, 1, 0));
        // lookAt maps the world into the camera's space, while the node needs the camera's place
        // in the world, hence the inverse.
        node.transform = view.inverted();
        if (node.camera) {
            // The clipping range follows the camera. At radius 1 and distance 4.06 it runs from
            // 0.06 to 8.06; close in, at 0.2, the difference is negative and the floor of 0.01
            // keeps the near plane in front of the camera.
            node.camera->zNear = std::max(0.01f * radius_, distance_ - 4 * radius_);
            node.camera->zFar = distance_ + 4 * radius_;
        }
    }
    canvas_->update();
}

void Media3DModelView::paintFrame(QPainter &painter, const QRect &rect)
{
    // Filled first, so the surface is covered even when there is no scene or the snapshot fails.
    painter.fillRect(rect, QColor::fromRgbF(0.94f, 0.94f, 0.94f));
    if (!scene_)
        return;
    const int side = std::min(rect.width(), rect.height());
    // The frame is a square of the shorter side in device pixels, at most 1024. A side of 400 at a
    // ratio of 2 renders 800; a side of 700 would need 1400, so 1024 are rendered and stretched.
    const int pixels = std::min(1024, static_cast<int>(side * painter.device()->devicePixelRatioF()));
    const std::optional<QImage> frame = SceneRenderer::snapshot(*scene_, modelCameraNodeName, pixels);
    if (!frame)
        return;
    const QRect square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(square, *frame);
}

void Media3DModelView::mousePressEvent(QMouseEvent *event)
{
    lastMouse_ = event->position().toPoint();
    // Decided at the press, so letting go of Shift during the drag does not switch from panning to
    // orbiting.
    panning_ = event->button() == Qt::RightButton || event->modifiers().testFlag(Qt::ShiftModifier);
}

void Media3DModelView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint delta = event->position().toPoint() - lastMouse_;
    // Updated before the early return, so movement without a scene or a button does not add up
    // into a jump later.
    lastMouse_ = event->position().toPoint();
    if (!scene_ || event->buttons() == Qt::NoButton)
        return;
    if (panning_) {
        // Moves the turning point in the view plane, one point of the view per point of the drag.
        const QVector3D forward(-std::cos(pitch_) * std::sin(yaw_), -std::sin(pitch_),
                                -std::cos(pitch_) * std::cos(yaw_));
        const QVector3D right = QVector3D::crossProduct(forward, QVector3D(0, 1, 0)).normalized();
        const QVector3D up = QVector3D::crossProduct(right, forward).normalized();
        // The height of the visible plane at the target, divided by the view's height. At distance
        // 4.06 and 600 points this is about 2.56 / 600 = 0.0043 per point; a height of 0 counts as
        // 1.
        const float perPoint = 2 * distance_ * std::tan(35 * float(M_PI) / 360.0f) / std::max(1, height());
        // The target moves against the drag sideways, so the model follows the pointer; y grows
        // downward on screen, which is why the up term has the opposite sign.
        target_ += (-right * float(delta.x()) + up * float(delta.y())) * perPoint;
    } else {
        yaw_ -= float(delta.x()) * orbitRadiansPerPoint;
        // From a pitch of 0.43, a drag of 120 points down would give 1.63 and stops at 1.5. Yaw
        // has no limit.
        pitch_ = std::clamp(pitch_ + float(delta.y()) * orbitRadiansPerPoint, -maximumPitch, maximumPitch);
    }
    placeCamera();
}

void Media3DModelView::mouseReleaseEvent(QMouseEvent *)
{
    panning_ = false;
}

void Media3DModelView::wheelEvent(QWheelEvent *event)
{
    if (!scene_)
        return;
    // A wheel notch reports 120 units of angle; a device that gives pixels counts 40 of them as
    // one notch.
    const double notches = event->pixelDelta().isNull() ? event->angleDelta().y() / 120.0
                                                        : event->pixelDelta().y() / 40.0;
    // Each notch up multiplies the distance by 0.9, so 4.06 becomes about 3.65, and a notch down
    // divides by it. The limits scale with the radius, so small and large models dolly alike.
    distance_ = std::clamp(distance_ * float(std::pow(0.9, notches)), radius_ * 0.2f, radius_ * 40);
    placeCamera();
    event->accept();
}

} // namespace pondlark
