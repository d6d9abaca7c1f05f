/*
 * Builds a whole deck on the calling thread while a private thread pool renders the pictures.
 * exportDeck opens the staging archive, writes the parts that every deck has, then for each slide
 * takes the next picture outcome from SlideRenderQueue and hands it to writeSlide. The archive
 * writer and the result counts are touched by the calling thread alone; the pool's children read
 * the request and call the cancellation test, so that test must bear calls from several threads at
 * once. Any exception after the file has been created closes the writer, discards the staging file
 * and goes on to the caller unchanged.
 */
#include "export/PowerPointExportService.h"

#include "export/ExportDestination.h"
#include "export/PowerPointPackage.h"
#include "export/ZipArchiveWriter.h"
#include "platform/CancellationError.h"
#include "presentations/PresentationOrderExporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <QThreadPool>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <deque>
#include <cerrno>
#include <cstring>
#include <variant>

#include <sys/stat.h>
#include <unistd.h>

namespace pondlark::PowerPointExportService {

namespace {

const QString previewStatus = QStringLiteral("original unavailable — exported from catalog preview");
const QString unreadablePrefix = QStringLiteral("could not be read — ");

// A failed picture travels as a value in its slide's place, so the order of outcomes still matches
// the order of the inputs.
struct Unreadable {
    QString reason;
};
using Rendered = std::variant<PowerPointSlideImage, Unreadable>;

// Read once as each export builds its queue, so a change takes effect from the next export on.
std::atomic<bool> reusesDecodeBuffers{true};

// The hidden staging file beside the destination, and the identity of the file we created, so
// that clean-up never removes anything else that came to stand at that name.
class PartialFile {
public:
    // Staying in the destination's folder keeps the later rename within one directory, and the
    // random UUID keeps two exports to the same destination apart. For Talk.pptx the name is
    // .Talk.pptx. followed by the UUID and .partial.
    explicit PartialFile(const QString &destination)
    {
        const QFileInfo target(destination);
        path_ = target.dir().filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".") +
                                      QString::fromStdString(Uuid::random().uuidString()) +
                                      QStringLiteral(".partial"));
    }
    const QString &path() const { return path_; }
    // Call right after the writer has created the file. If lstat fails or finds something other
    // than a regular file, created_ stays false and discard removes nothing.
    void noteCreated()
    {
        struct stat status {};
        if (::lstat(QFile::encodeName(path_).constData(), &status) == 0 && S_ISREG(status.st_mode)) {
            device_ = status.st_dev;
            inode_ = status.st_ino;
            created_ = true;
        }
    }
    // After the rename the file belongs to the destination, so discard must have nothing left to
    // do.
    void installed() { created_ = false; }
    // Runs inside a catch handler, hence noexcept. The name is unlinked only while it still leads
    // to the recorded device and inode; a second call does nothing.
    void discard() noexcept
    {
        if (!created_)
            return;
        struct stat status {};
        const QByteArray name = QFile::encodeName(path_);
        if (::lstat(name.constData(), &status) == 0 && S_ISREG(status.st_mode) && status.st_dev == device_ &&
            status.st_ino == inode_)
            ::unlink(name.constData());
        created_ = false;
    }

private:
    QString path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool created_ = false;
};

// The UTF-8 bytes match the encoding that the XML declaration of every part names.
void append(ZipArchiveWriter &writer, const QString &name, const QString &text)
{
    writer.append(name, text.toUtf8(), true);
}

// The content types, the presentation and its relationships announce count slides here, before the
// first one is written. writeSlide must therefore produce a slide and a notes page for each input,
// even for one whose picture failed.
void appendFixedParts(ZipArchiveWriter &writer, const Request &request, std::int64_t count)
{
    using namespace PowerPointPackage;
    append(writer, QStringLiteral("[Content_Types].xml"), contentTypesXML(count));
    append(writer, QStringLiteral("_rels/.rels"), relationshipsXML(packageRelationships()));
    append(writer, QStringLiteral("docProps/app.xml"), appPropertiesXML(count));
    append(writer, QStringLiteral("docProps/core.xml"), corePropertiesXML(request.title, request.date));
    append(writer, QStringLiteral("ppt/presentation.xml"),
           presentationXML(count, request.slideWidth, request.slideHeight));
    append(writer, QStringLiteral("ppt/_rels/presentation.xml.rels"), presentationRelationshipsXML(count));
    // The slide master's relationships point to theme1 and the notes master's to theme2, so both
    // names are fixed by PowerPointPackage.
    append(writer, QStringLiteral("ppt/theme/theme1.xml"), themeXML(QStringLiteral("Pondlark")));
    append(writer, QStringLiteral("ppt/theme/theme2.xml"), themeXML(QStringLiteral("Pondlark Notes")));
    append(writer, QStringLiteral("ppt/slideMasters/slideMaster1.xml"), slideMasterXML());
    append(writer, QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"),
           relationshipsXML(slideMasterRelationships()));
    append(writer, QStringLiteral("ppt/slideLayouts/slideLayout1.xml"), slideLayoutXML());
    append(writer, QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"),
           relationshipsXML(slideLayoutRelationships()));
    append(writer, QStringLiteral("ppt/notesMasters/notesMaster1.xml"), notesMasterXML());
    append(writer, QStringLiteral("ppt/notesMasters/_rels/notesMaster1.xml.rels"),
           relationshipsXML(notesMasterRelationships()));
}

// Runs on a pool thread. Only a PowerPointSlideImageFailure becomes an outcome here; a
// cancellation or any other exception is kept in the future until next() asks for the result.
Rendered renderSlide(const PowerPointSlideInput &input, const PowerPointExportOptions &options,
                     const CancellationTest &isCancelled, QImage *decodeBuffer)
{
    if (isCancelled && isCancelled())
        throw CancellationError();
    try {
        return PowerPointSlideImages::make(input, options.imageSize, options.jpegQuality, isCancelled, decodeBuffer);
    } catch (const PowerPointSlideImageFailure &failure) {
        return Unreadable{failure.message()};
    }
}

// The slides' pictures, rendered on the export's own pool a batch at a time and handed out in
// slide order; the next batch starts once the last one is handed out whole, so at most a batch of
// pictures is held. The slide at each place of a batch decodes into that place's buffer, when
// there are buffers. Children always end before the queue does, since they read what it points to.
class SlideRenderQueue {
public:
    // Pool, inputs, options and test are held by reference and must outlive the queue. The places
    // must be at least 1, or next() would find no future to take. The buffers are sized once and
    // never resized, so the pointers given to children stay valid.
    SlideRenderQueue(QThreadPool &pool, const std::vector<PowerPointSlideInput> &inputs,
                     const PowerPointExportOptions &options, const CancellationTest &isCancelled, std::size_t places,
                     bool reusesBuffers)
        : pool_(pool), inputs_(inputs), options_(options), isCancelled_(isCancelled), places_(places),
          buffers_(reusesBuffers ? places : 0)
    {
    }
    SlideRenderQueue(const SlideRenderQueue &) = delete;
    SlideRenderQueue &operator=(const SlideRenderQueue &) = delete;
    // Also reached when writeSlide or the progress callback throws: no child is left reading the
    // request or writing into a buffer when these go.
    ~SlideRenderQueue() { waitForRunning(); }

    // The next slide's outcome; a cancellation in any child is passed on once the slides started
    // with it have ended.
    Rendered next()
    {
        // At most one call per input is allowed, since a further one would take the front of an
        // empty queue.
        if (isCancelled_ && isCancelled_()) {
            waitForRunning();
            throw CancellationError();
        }
        // With 4 places and 10 inputs the first call starts slides 0 to 3, the fifth starts 4 to 7
        // and the ninth starts 8 and 9; the calls between start nothing.
        if (handedOut_ == started_)
            while (started_ < inputs_.size() && started_ < handedOut_ + places_)
                start();
        // Taken off the queue before its result is awaited, so a later waitForRunning deals only
        // with the other children.
        QFuture<Rendered> future = std::move(running_.front());
        running_.pop_front();
        ++handedOut_;
        try {
            return future.result();
        } catch (const QUnhandledException &unhandled) {
            // The pool hands back exceptions of other types wrapped.
            if (unhandled.exception()) {
                // The type of a wrapped exception shows only when it is thrown again. A
                // cancellation ends the export; anything else falls through and costs just this
                // slide its picture.
                try {
                    std::rethrow_exception(unhandled.exception());
                } catch (const CancellationError &) {
                    waitForRunning();
                    throw;
                } catch (...) {
                }
            }
            return Unreadable{QStringLiteral("not rendered")};
        } catch (...) {
            // Exceptions derived from QException arrive unwrapped and end here. exportDeck tests
            // for cancellation straight after next(), before the outcome is written.
            return Unreadable{QStringLiteral("not rendered")};
        }
    }

private:
    // Waiting rethrows what a child threw; what the others threw is not wanted once one is.
    void waitForRunning() noexcept
    {
        // The try stands inside the loop so that one child's exception does not cut short the wait
        // for the rest.
        for (QFuture<Rendered> &future : running_)
            try {
                future.waitForFinished();
            } catch (...) {
            }
        running_.clear();
    }

    void start()
    {
        // The child gets pointers and never the queue itself, because started_ moves on while the
        // child runs.
        const PowerPointSlideInput *input = &inputs_[started_];
        // Batches begin at multiples of places_, so no two children of a batch share a buffer.
        // With 4 places, indexes 1, 5 and 9 use buffer 1, each after the earlier result has been
        // collected.
        QImage *buffer = buffers_.empty() ? nullptr : &buffers_[started_ % places_];
        running_.push_back(QtConcurrent::run(&pool_, [input, options = &options_, isCancelled = &isCancelled_, buffer] {
            return renderSlide(*input, *options, *isCancelled, buffer);
        }));
        ++started_;
    }

    QThreadPool &pool_;
    const std::vector<PowerPointSlideInput> &inputs_;
    const PowerPointExportOptions &options_;
    const CancellationTest &isCancelled_;
    const std::size_t places_;
    std::vector<QImage> buffers_;
    std::deque<QFuture<Rendered>> running_;
    std::size_t started_ = 0;
    std::size_t handedOut_ = 0;
};

void writeSlide(ZipArchiveWriter &writer, const Request &request, std::size_t index, Rendered &outcome,
                PowerPointExportResult &result)
{
    using namespace PowerPointPackage;
    const PowerPointSlideInput &input = request.inputs[index];
    // Part names count from 1: index 0 gives slide1.xml, image1 and notesSlide1.xml, the names
    // that contentTypesXML and the relationships use.
    const QString number = QString::number(index + 1);
    SlideSpec spec;
    spec.number = std::int64_t(index) + 1;
    std::optional<QString> status;
    if (auto *unreadable = std::get_if<Unreadable>(&outcome)) {
        ++result.unreadableCount;
        status = unreadablePrefix + unreadable->reason;
    } else {
        auto &image = std::get<PowerPointSlideImage>(outcome);
        if (image.usedPreview) {
            ++result.previewFallbackCount;
            status = previewStatus;
        }
        // The extension must be jpg, jpeg or png, the ones that contentTypesXML gives a picture
        // type.
        writer.append(QStringLiteral("ppt/media/image") + number + QStringLiteral(".") + image.fileExtension,
                      image.data, false);
        spec.image = SlideImage{image.fileExtension, image.pixelWidth, image.pixelHeight};
        // The encoded bytes are in the archive now, so this hold on them is dropped before the
        // slide's XML is built; the spec keeps only extension and size.
        image.data = {};
    }
    spec.fallbackText = input.fileName;
    spec.pictureName = input.fileName;
    // An unset caption line lets pictureFrame use the full height of the slide.
    if (request.options.includesCaptionLine)
        spec.captionLine = input.caption;
    spec.notesLines = input.notesLines(status);
    const bool white = request.options.background == PowerPointExportOptions::Background::white;
    append(writer, QStringLiteral("ppt/slides/slide") + number + QStringLiteral(".xml"),
           slideXML(spec, request.slideWidth, request.slideHeight, white));
    append(writer, QStringLiteral("ppt/slides/_rels/slide") + number + QStringLiteral(".xml.rels"),
           slideRelationshipsXML(spec));
    append(writer, QStringLiteral("ppt/notesSlides/notesSlide") + number + QStringLiteral(".xml"),
           notesSlideXML(spec));
    append(writer, QStringLiteral("ppt/notesSlides/_rels/notesSlide") + number + QStringLiteral(".xml.rels"),
           notesSlideRelationshipsXML(spec));
}

} // namespace

QString suggestedFileName(const QString &title)
{
    return PresentationOrderExporter::suggestedFileStem(title) + QStringLiteral(".pptx");
}

// The division rounds down, so 6 processors give 3 workers and 7 give 3 too. QThread reports 1
// when it cannot tell the number, which gives 2.
int workerCountFor(int processors)
{
    if (processors < 4)
        return 2;
    if (processors < 8)
        return processors / 2;
    return 4;
}

int workerCount()
{
    static const int count = workerCountFor(QThread::idealThreadCount());
    return count;
}

void setReusesDecodeBuffers(bool reuses)
{
    // Relaxed order is enough, since no other data is published with the flag.
    reusesDecodeBuffers.store(reuses, std::memory_order_relaxed);
}

PowerPointExportResult exportDeck(const Request &request, const Progress &progress,
                                  const CancellationTest &isCancelled)
{
    const auto checkCancelled = [&isCancelled] {
        if (isCancelled && isCancelled())
            throw CancellationError();
    };
    const std::size_t total = request.inputs.size();
    if (total == 0)
        throw PowerPointExportFailure(QStringLiteral("This presentation has no slides to export."));
    // Said before any slide is drawn, and of the folder rather than of the hidden partial file.
    if (const std::optional<QString> problem = destinationWriteProblem(QFileInfo(request.destination).path()))
        throw PowerPointExportFailure(*problem);

    // The order matters: this only picks the name, the writer then creates the file, and
    // noteCreated records which file that was.
    PartialFile partial(request.destination);
    ZipArchiveWriter writer(partial.path(), ZipArchiveWriter::Creation::newFileOnly, request.sizeLimit);
    partial.noteCreated();
    PowerPointExportResult result;
    try {
        appendFixedParts(writer, request, std::int64_t(total));
        checkCancelled();
        // Zero and negative requests both take the default, so the queue always gets at least one
        // place.
        const int workers = request.workers > 0 ? request.workers : workerCount();
        // A pool of its own rather than the shared pool: the request's worker count bounds it, and
        // the export, itself on a thread of the shared pool, waits for every slide it started.
        QThreadPool pool;
        pool.setMaxThreadCount(workers);
        // Declared after the pool, so it is destroyed first. Both are gone before the catch block
        // below runs.
        SlideRenderQueue slides(pool, request.inputs, request.options, isCancelled, std::size_t(workers),
                                reusesDecodeBuffers.load(std::memory_order_relaxed));
        for (std::size_t index = 0; index < total; ++index) {
            Rendered outcome = slides.next();
            // The picture may have taken long, so a cancellation is noticed before anything more
            // goes into the archive.
            checkCancelled();
            writeSlide(writer, request, index, outcome, result);
            if (progress)
                progress(std::int64_t(index + 1), std::int64_t(total));
        }
        // The last point at which a cancellation counts. Progress has already reported the full
        // total here, while finishing and renaming are still to come.
        checkCancelled();
        writer.finish();
        // One rename replaces the old deck, so a failed move leaves the old deck in place.
        if (::rename(QFile::encodeName(partial.path()).constData(),
                     QFile::encodeName(request.destination).constData()) != 0)
            throw ZipArchiveWriter::Failure(QStringLiteral("Could not move the deck to ") +
                                            QFileInfo(request.destination).fileName() + QStringLiteral(" (") +
                                            QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(")."));
        partial.installed();
    } catch (...) {
        // The file is closed before it is removed, and the rethrow keeps the type, so the caller
        // can tell a cancellation from a failure.
        writer.closeQuietly();
        partial.discard();
        throw;
    }
    result.path = request.destination;
    result.slideCount = std::int64_t(total);
    const QFileInfo finished(request.destination);
    result.fileSize = finished.exists() ? finished.size() : 0;
    return result;
}

} // namespace pondlark::PowerPointExportService
