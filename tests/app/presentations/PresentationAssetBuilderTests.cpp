// The asset builder's decisions over a temporary package: stills from originals and thumbnails,
// video copies, reuse and keeping, skips, records from elsewhere that name files the builder would
// never write, a copy that fails, a locale with a decimal comma and originals that do not decode.
#include "presentations/PresentationAssetBuilder.h"

#include "records/CatalogError.h"
#include "support/LogTail.h"
#include "support/TemporaryDirectory.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>

namespace pondlark {
namespace {

QString qPath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// Encodes in memory. For JPEG, Qt's writer stores the transformation as EXIF orientation and
// leaves the pixel rows as they are, which is what the rotation test needs. The default
// transformation writes a plain image.
QByteArray encoded(const QImage &image, const char *format, QImageIOHandler::Transformations transformation = {})
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(transformation);
    writer.write(image);
    return bytes;
}

// A new QImage holds uninitialised pixels, so the fill is needed to give the same picture on each
// run. RGB32 carries no alpha, so these images need no flattening before they become a JPEG.
QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Creates missing parent folders and truncates an existing file, so a second call with the same
// path replaces the content. The temporary stream closes at the end of the statement, which puts
// the bytes in the file before the builder looks at it.
void writeFile(const std::filesystem::path &path, const QByteArray &bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

// A missing file, a folder and an empty file all give an empty array, so the result only tells
// something when it is compared with content that is not empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The tests build the expected file names from this exact spelling. The lower-case form of the
// same identifier counts as a foreign name.
QString idText(const Uuid &id)
{
    return QString::fromStdString(id.uuidString());
}

// Writes beyond the limit fail with EFBIG instead of raising a signal, until the limit is lifted.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, because the default action of SIGXFSZ ends the
    // process. Only the soft limit changes; the hard one stays, so the destructor may raise the
    // soft limit again without privileges. Both settings hold for the whole process, so keep the
    // scope of an instance small.
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undoes the constructor in reverse: the limit goes back while the signal is still ignored, so
    // no write in between can end the test process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

// One item with its package and its originals, which lie outside the package. The order of the
// members matters: the paths are initialised from folder, so folder has to be declared first. The
// item keeps one identifier for the whole fixture, so repeated builds of the same kind aim at the
// same file name.
struct AssetFixture {
    testing::TemporaryDirectory folder;
    std::filesystem::path package = folder.path() / "P.plk";
    std::filesystem::path originals = folder.path() / "originals";
    Uuid itemID = Uuid::random();

    QUrl packageURL() const { return QUrl::fromLocalFile(qPath(package)); }
    // Writes the file and returns its URL. Calling it again with the same name overwrites the
    // earlier original.
    QUrl original(const std::string &name, const QByteArray &bytes) const
    {
        writeFile(originals / name, bytes);
        return QUrl::fromLocalFile(qPath(originals / name));
    }
    // With neither an original nor a thumbnail the item has nothing to be built from, and then
    // only an existing record can be used. The default title has no extension, so it hints at no
    // kind of file.
    PresentationAssetSource source(std::optional<QUrl> original, std::optional<QByteArray> thumbnail = std::nullopt,
                                   const QString &title = QStringLiteral("item")) const
    {
        return {itemID, title, std::move(original), std::move(thumbnail)};
    }
    // Passes 100 as the time of generation, which the tests find again in generatedAt. The nullopt
    // before it means that existing records are looked for in the package being built, not in
    // another one.
    PresentationAssetBuildResult build(const PresentationAssetSource &source,
                                       const std::map<PresentationAssetRole, PresentationAssetRecord> &existing = {},
                                       bool forceRebuild = false) const
    {
        return buildPresentationAsset(source, existing, packageURL(), forceRebuild, std::nullopt, 100);
    }
    // Files the record under its own role, as a caller holding the result of an earlier build
    // would. The result must have a record, since the optional is dereferenced without a check.
    static std::map<PresentationAssetRole, PresentationAssetRecord> existing(const PresentationAssetBuildResult &result)
    {
        return {{result.record->role, *result.record}};
    }
    // Resolves against the fixture's package even when the record was built for another one.
    QString fileOf(const PresentationAssetRecord &record) const { return record.fileURL(packageURL()).toLocalFile(); }
};

// The steps build on one another: the record made first is passed as the existing one until the
// last build, while its original is first left alone, then given another time and finally deleted.
TEST(PresentationAssetBuilderTests, StillsFromTheOriginalAreMadeKeptAndRemade)
{
    AssetFixture fixture;
    const QUrl original = fixture.original("a.jpg", encoded(filled(96, 64, Qt::blue), "jpeg"));
    const auto made = fixture.build(fixture.source(original));
    ASSERT_EQ(made.disposition, PresentationAssetBuildDisposition::generated);
    ASSERT_TRUE(made.record);
    const PresentationAssetRecord &record = *made.record;
    EXPECT_EQ(record.role, PresentationAssetRole::stillImage);
    EXPECT_EQ(record.filename, idText(fixture.itemID) + QStringLiteral(".jpg"));
    EXPECT_EQ(record.mediaType, QStringLiteral("public.jpeg"));
    EXPECT_EQ(record.pixelWidth, 96);
    EXPECT_EQ(record.pixelHeight, 64);
    EXPECT_EQ(record.sourceKind, PresentationAssetSourceKind::original);
    EXPECT_EQ(record.generatedAt, 100);
    EXPECT_EQ(record.byteCount, readFile(fixture.fileOf(record)).size());
    EXPECT_EQ(record.sourceFingerprint, presentationAssetSourceFingerprint(original, PresentationAssetRole::stillImage));
    EXPECT_FALSE(made.skippedReason);

    // Unchanged: reused as it is; forced: made again.
    EXPECT_EQ(fixture.build(fixture.source(original), AssetFixture::existing(made)),
              (PresentationAssetBuildResult{record, PresentationAssetBuildDisposition::reused, std::nullopt}));
    // The source still matches its fingerprint here, so only the force flag can lead to a new
    // still.
    EXPECT_EQ(fixture.build(fixture.source(original), AssetFixture::existing(made), true).disposition,
              PresentationAssetBuildDisposition::generated);

    // Changed: made again. Gone: the old still stays in use before any thumbnail.
    std::filesystem::last_write_time(fixture.originals / "a.jpg", std::filesystem::file_time_type::clock::now() -
                                                                       std::chrono::hours(5));
    EXPECT_EQ(fixture.build(fixture.source(original), AssetFixture::existing(made)).disposition,
              PresentationAssetBuildDisposition::generated);
    // The source keeps naming the deleted file. From here on the builder gets an original URL with
    // nothing behind it, which is a different case from having no original at all.
    std::filesystem::remove(fixture.originals / "a.jpg");
    const QByteArray thumbnail = encoded(filled(16, 16, Qt::red), "jpeg");
    // Even a forced build gives reused here: with the original gone, the still made from it ranks
    // above the small thumbnail, so forcing must not replace it with something worse.
    EXPECT_EQ(fixture.build(fixture.source(original, thumbnail), AssetFixture::existing(made), true).disposition,
              PresentationAssetBuildDisposition::reused);
    // Without the old still, the thumbnail gives one.
    const auto fromThumbnail = fixture.build(fixture.source(original, thumbnail));
    ASSERT_EQ(fromThumbnail.disposition, PresentationAssetBuildDisposition::generated);
    EXPECT_EQ(fromThumbnail.record->sourceKind, PresentationAssetSourceKind::thumbnailDerived);
    // The fingerprint now comes from the bytes of the thumbnail, not from the original that the
    // source still names. The width of 16 instead of 96 shows that the new picture was really
    // used.
    EXPECT_EQ(fromThumbnail.record->sourceFingerprint, presentationAssetThumbnailFingerprint(thumbnail));
    EXPECT_EQ(fromThumbnail.record->pixelWidth, 16);
}

TEST(PresentationAssetBuilderTests, VideosAreCopiedOnlyFromOriginalsWithTheirOwnCopyableExtension)
{
    AssetFixture fixture;
    // These bytes are no real movie. The copy has to go by the file extension alone, and a builder
    // that tried to open the video would fail here.
    const QByteArray movie(300'000, 'm');
    const QUrl mov = fixture.original("clip.MOV", movie);
    const auto copied = fixture.build(fixture.source(mov));
    ASSERT_EQ(copied.disposition, PresentationAssetBuildDisposition::generated);
    EXPECT_EQ(copied.record->role, PresentationAssetRole::video);
    // The original ends in .MOV and the copy in .mov: the extension is matched without regard to
    // case and written in lower case.
    EXPECT_EQ(copied.record->filename, idText(fixture.itemID) + QStringLiteral(".mov"));
    EXPECT_EQ(copied.record->mediaType, QStringLiteral("com.apple.quicktime-movie"));
    EXPECT_FALSE(copied.record->pixelWidth);
    EXPECT_EQ(copied.record->byteCount, movie.size());
    EXPECT_EQ(readFile(fixture.fileOf(*copied.record)), movie);
    EXPECT_EQ(fixture.build(fixture.source(mov), AssetFixture::existing(copied)).disposition,
              PresentationAssetBuildDisposition::reused);
    // Nothing but the video is left in the folder.
    EXPECT_EQ(QDir(QFileInfo(fixture.fileOf(*copied.record)).path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // An AVI is no copyable video: skipped, unless a video of it is still there.
    const QUrl avi = fixture.original("clip.avi", movie);
    EXPECT_EQ(fixture.build(fixture.source(avi)),
              (PresentationAssetBuildResult{std::nullopt, PresentationAssetBuildDisposition::skipped,
                                            QStringLiteral("Unsupported video format")}));
    // The record passed in belongs to the earlier .mov copy, whose file is still in the package.
    // Keeping it is better than leaving the item without a video, so the unsupported source does
    // not lead to a skip.
    EXPECT_EQ(fixture.build(fixture.source(avi), AssetFixture::existing(copied)).disposition,
              PresentationAssetBuildDisposition::reused);

    // A title names no file: an original without a video extension is never copied, whatever the
    // title says, and it is no source for a still either.
    const QUrl secret = fixture.original("id_ed25519", QByteArray("PRIVATE KEY"));
    // The title claims a movie while the file name has no extension. If the title were trusted,
    // the private file would end up inside a package that is meant to be handed on.
    const auto titled = fixture.build(fixture.source(secret, std::nullopt, QStringLiteral("a.mov")));
    EXPECT_EQ(titled.disposition, PresentationAssetBuildDisposition::skipped);
    EXPECT_EQ(titled.skippedReason, QStringLiteral("No usable presentation source"));
    for (const auto &entry : std::filesystem::recursive_directory_iterator(fixture.package))
        EXPECT_NE(readFile(qPath(entry.path())), QByteArray("PRIVATE KEY")) << entry.path();

    // Without an original the title decides the kind, and no video can come of it.
    const QByteArray thumbnail = encoded(filled(8, 8, Qt::green), "jpeg");
    // The title b.mov makes the item a video, but there is no file to copy, so the thumbnail gives
    // a still instead. The record is read without a check because a thumbnail is present.
    EXPECT_EQ(fixture.build(fixture.source(std::nullopt, thumbnail, QStringLiteral("b.mov"))).record->sourceKind,
              PresentationAssetSourceKind::thumbnailDerived);
    // Audio and documents are never decoded from the original.
    const QUrl audio = fixture.original("song.mp3", encoded(filled(8, 8, Qt::green), "png"));
    EXPECT_EQ(fixture.build(fixture.source(audio, thumbnail)).record->sourceKind,
              PresentationAssetSourceKind::thumbnailDerived);
    EXPECT_EQ(fixture.build(fixture.source(std::nullopt)).skippedReason, QStringLiteral("No usable presentation source"));
}

// A replaced video goes through three states here: 1000 bytes of a, 2000 of b and a failed attempt
// at 3000 of c. The second one must survive the third.
TEST(PresentationAssetBuilderTests, AFailedVideoCopyLeavesTheOldVideoAndNoPartialFile)
{
    AssetFixture fixture;
    const QUrl mov = fixture.original("clip.mov", QByteArray(1000, 'a'));
    const auto first = fixture.build(fixture.source(mov));
    ASSERT_TRUE(first.record);
    const QString video = fixture.fileOf(*first.record);
    // The name of the temporary copy is spelled out here: a dot, the final file name and .partial,
    // in the same folder as the video. If the builder changes that pattern, the checks that the
    // file is gone would pass without testing anything.
    const QString partial = QFileInfo(video).path() + QStringLiteral("/.") + first.record->filename +
                            QStringLiteral(".partial");
    // A stale copy a killed save left is replaced.
    writeFile(partial.toStdString(), "stale");
    // Length and content both change, so the existing record no longer fits its source and the
    // builder has to copy again instead of reusing.
    writeFile(fixture.originals / "clip.mov", QByteArray(2000, 'b'));
    EXPECT_EQ(fixture.build(fixture.source(mov), AssetFixture::existing(first)).record->byteCount, 2000);
    EXPECT_EQ(readFile(video), QByteArray(2000, 'b'));
    EXPECT_FALSE(QFileInfo::exists(partial));

    // A copy that cannot be finished (here the process may write no file beyond 2,500 bytes)
    // fails and leaves the old video as it was.
    writeFile(fixture.originals / "clip.mov", QByteArray(3000, 'c'));
    {
        // The limit lies between the old video of 2000 bytes and the new one of 3000, so the copy
        // starts and then breaks off. The original is written before the limit is set, because it
        // would be cut short as well. The block ends before the checks below, which lifts the
        // limit for them.
        const FileSizeLimit limit(2500);
        EXPECT_THROW(fixture.build(fixture.source(mov), AssetFixture::existing(first)), CatalogError);
    }
    // The 2000 old bytes are still complete, which rules out a copy that writes straight over the
    // existing video.
    EXPECT_EQ(readFile(video), QByteArray(2000, 'b'));
    EXPECT_FALSE(QFileInfo::exists(partial));
}

// Records can come from a package made somewhere else, so their file names are untrusted input.
// The test first places real files, folders and links under the foreign names, so that a refusal
// cannot simply come from a missing file.
TEST(PresentationAssetBuilderTests, ARecordFromElsewhereIsUsedOnlyUnderTheBuildersOwnName)
{
    AssetFixture fixture;
    const QByteArray thumbnail = encoded(filled(24, 16, Qt::yellow), "jpeg");
    const auto made = fixture.build(fixture.source(std::nullopt, thumbnail));
    ASSERT_TRUE(made.record);
    const QString images = QFileInfo(fixture.fileOf(*made.record)).path();
    const std::filesystem::path outside = fixture.folder.path() / "outside.jpg";
    writeFile(outside, thumbnail);
    const QString id = idText(fixture.itemID);
    std::filesystem::create_directories((images + QStringLiteral("/folder.jpg")).toStdString());
    // The built still has the same name in its usual case, so this needs a file system that tells
    // upper and lower case apart.
    std::filesystem::create_symlink(outside, (images + u'/' + id.toLower() + QStringLiteral(".jpg")).toStdString());
    std::filesystem::create_directories((images + u'/' + idText(Uuid::random()) + QStringLiteral(".jpg")).toStdString());
    const QString other = idText(Uuid::random()) + QStringLiteral(".jpg");
    // A readable picture under a well-formed name; only the identifier is wrong. Accepting it
    // would show another item's still for this one.
    writeFile((images + u'/' + other).toStdString(), thumbnail);
    writeFile((images + u'/' + id + QStringLiteral(".png")).toStdString(), thumbnail);

    struct Hostile {
        QString filename;
        PresentationAssetRole role = PresentationAssetRole::stillImage;
    };
    // Each entry departs from the accepted name in its own way: paths that climb, a folder, a
    // different case, another item, another extension, the right name under the wrong role, a
    // trailing slash and no name at all. The ones with a prefix imitate the form a package save
    // uses, with another item's name behind it, a lower-case identifier in front or a prefix that
    // is no identifier.
    const Hostile names[] = {{QStringLiteral("../../outside.jpg")},
                             {QStringLiteral("../images/") + id + QStringLiteral(".jpg")},
                             {QStringLiteral("folder.jpg")},
                             {id.toLower() + QStringLiteral(".jpg")}, // a link, and not the builder's name
                             {other},                                 // another item's still
                             {id + QStringLiteral(".png")},
                             {id + QStringLiteral(".jpg"), PresentationAssetRole::video},
                             {idText(Uuid::random()) + u'-' + other},
                             {idText(Uuid::random()).toLower() + u'-' + id + QStringLiteral(".jpg")},
                             {QStringLiteral("x-") + id + QStringLiteral(".jpg")},
                             {id + QStringLiteral(".jpg/")},
                             {QString()}};
    for (const Hostile &hostile : names) {
        SCOPED_TRACE(hostile.filename.toStdString());
        // Everything but name and role stays as in the valid record, including the fingerprint of
        // the thumbnail. An accepted record would therefore be reused, and a refusal can only come
        // from the name or the role.
        PresentationAssetRecord record = *made.record;
        record.filename = hostile.filename;
        record.role = hostile.role;
        // Under its own role's key and under the still's key, the record counts as none.
        for (const PresentationAssetRole key : {PresentationAssetRole::stillImage, PresentationAssetRole::video}) {
            const auto result = fixture.build(fixture.source(std::nullopt, thumbnail), {{key, record}});
            EXPECT_EQ(result.disposition, PresentationAssetBuildDisposition::generated);
            EXPECT_EQ(result.record->filename, id + QStringLiteral(".jpg"));
        }
        // Without a thumbnail there is nothing to fall back on, so a refused record leads to a
        // skip.
        EXPECT_EQ(fixture.build(fixture.source(std::nullopt), {{hostile.role, record}}).disposition,
                  PresentationAssetBuildDisposition::skipped);
    }
    // The name a package save gives its files is the builder's own too.
    PresentationAssetRecord saved = *made.record;
    // The accepted form is an identifier, a hyphen and the builder's own name. The file is copied
    // under that name first, because a record whose file is missing could not be reused.
    saved.filename = idText(Uuid::random()) + u'-' + made.record->filename;
    QFile::copy(fixture.fileOf(*made.record), fixture.fileOf(saved));
    EXPECT_EQ(fixture.build(fixture.source(std::nullopt), {{saved.role, saved}}).disposition,
              PresentationAssetBuildDisposition::reused);
    // The builder's own name, as a link to a file outside, counts as none either.
    std::filesystem::remove(fixture.fileOf(*made.record).toStdString());
    // The real still has to go first, since creating a link over an existing file throws. The
    // target holds a perfectly readable JPEG, so the record is refused for being a link and not
    // for its content.
    std::filesystem::create_symlink(outside, fixture.fileOf(*made.record).toStdString());
    EXPECT_EQ(fixture.build(fixture.source(std::nullopt), AssetFixture::existing(made)).disposition,
              PresentationAssetBuildDisposition::skipped);
}

TEST(PresentationAssetBuilderTests, RecordsOfAnotherPackageAreLookedForThere)
{
    AssetFixture fixture;
    const QByteArray thumbnail = encoded(filled(24, 16, Qt::yellow), "jpeg");
    const auto made = fixture.build(fixture.source(std::nullopt, thumbnail));
    // The target package does not exist yet. The existing record belongs to the fixture's package,
    // as it would when a presentation is saved under a new name.
    const QUrl elsewhere = QUrl::fromLocalFile(qPath(fixture.folder.path() / "Copy.plk"));
    const auto kept = buildPresentationAsset(fixture.source(std::nullopt), AssetFixture::existing(made), elsewhere, false,
                                             fixture.packageURL(), 100);
    EXPECT_EQ(kept.disposition, PresentationAssetBuildDisposition::reused);
    // The same call without the package of origin looks for the file in the target, finds nothing
    // and has no source left.
    EXPECT_EQ(buildPresentationAsset(fixture.source(std::nullopt), AssetFixture::existing(made), elsewhere, false,
                                     std::nullopt, 100)
                  .disposition,
              PresentationAssetBuildDisposition::skipped);
}

TEST(PresentationAssetBuilderTests, AnExifRotatedJPEGGivesAPortraitStillAndAProfileIsKept)
{
    AssetFixture fixture;
    // The stored pixels stay 120 by 60 and only the orientation tag turns them, so a viewer shows
    // 60 by 120.
    const QUrl turned =
        fixture.original("turned.jpg", encoded(filled(120, 60, Qt::darkCyan), "jpeg", QImageIOHandler::TransformationRotate90));
    const auto portrait = fixture.build(fixture.source(turned));
    ASSERT_TRUE(portrait.record);
    EXPECT_EQ(portrait.record->pixelWidth, 60);
    EXPECT_EQ(portrait.record->pixelHeight, 120);
    QImageReader reader(fixture.fileOf(*portrait.record));
    // Without the automatic turn the reader gives the pixels as stored. Getting 60 by 120 here
    // means that the builder turned the pixels themselves and did not just pass the tag on.
    reader.setAutoTransform(false);
    EXPECT_EQ(reader.read().size(), QSize(60, 120));

    QImage wide = filled(120, 60, Qt::darkCyan);
    // This only labels the pixels with the profile and converts nothing; the writer then embeds
    // the profile in the JPEG.
    wide.setColorSpace(QColorSpace::DisplayP3);
    const auto profiled = fixture.build(fixture.source(fixture.original("p3.jpg", encoded(wide, "jpeg"))));
    ASSERT_TRUE(profiled.record);
    EXPECT_EQ(QImage(fixture.fileOf(*profiled.record)).colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    // A transparent original is flattened for JPEG and keeps its profile too.
    QImage clear(40, 30, QImage::Format_ARGB32);
    // JPEG has no alpha channel, so this image takes the flattening path, where a newly painted
    // image could easily lose the profile.
    clear.fill(Qt::transparent);
    clear.setColorSpace(QColorSpace::DisplayP3);
    const auto flattened = fixture.build(fixture.source(fixture.original("clear.png", encoded(clear, "png"))));
    ASSERT_TRUE(flattened.record);
    EXPECT_EQ(QImage(fixture.fileOf(*flattened.record)).colorSpace(), QColorSpace(QColorSpace::DisplayP3));
}

TEST(PresentationAssetBuilderTests, A40MegapixelPNGComesFromItsOriginal)
{
    AssetFixture fixture;
    // 16 bits a channel: eight bytes a pixel once decoded, beyond the reader's default limit.
    QImage deep(8000, 5000, QImage::Format_RGBA64);
    // 8000 times 5000 pixels at eight bytes each are 320,000,000 bytes, about 305 MiB, while Qt
    // refuses images above 256 MB by default. The builder has to raise that limit or it would end
    // up with the thumbnail.
    deep.fill(QColor(10, 200, 30));
    const QUrl original = fixture.original("large.png", encoded(deep, "png"));
    // Frees the 320 MB before the builder decodes the same picture again, so that both are not in
    // memory at once.
    deep = QImage();
    const auto made = fixture.build(fixture.source(original, encoded(filled(8, 8, Qt::red), "jpeg")));
    ASSERT_TRUE(made.record);
    EXPECT_EQ(made.record->sourceKind, PresentationAssetSourceKind::original);
    EXPECT_EQ(made.record->pixelWidth, 8000);
    EXPECT_EQ(made.record->pixelHeight, 5000);
}

TEST(PresentationAssetBuilderTests, AnUndecodableOriginalIsLoggedAndItsStillComesFromTheThumbnail)
{
    AssetFixture fixture;
    testing::LogTail log;
    // The data begins like a JPEG but cannot be decoded. The length of 12 is made of 3 marker
    // bytes, 8 characters of text and the closing zero of the literal.
    const QUrl original = fixture.original("damaged.jpg", QByteArray("\xff\xd8\xff garbage", 12));
    const auto made = fixture.build(fixture.source(original, encoded(filled(8, 8, Qt::red), "jpeg")));
    ASSERT_TRUE(made.record);
    EXPECT_EQ(made.record->sourceKind, PresentationAssetSourceKind::thumbnailDerived);
    const QStringList errors = log.matching(QStringLiteral("ERROR presentation-asset"));
    // One failed decode gives exactly one line in the log. The check has to stop the test, because
    // the lines below read the first element.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(idText(fixture.itemID)));
    EXPECT_TRUE(errors[0].contains(QStringLiteral("damaged.jpg")));
}

TEST(PresentationAssetBuilderTests, FingerprintsAreTheSameInALocaleWithADecimalComma)
{
    AssetFixture fixture;
    const QUrl original = fixture.original("a.jpg", QByteArray("x"));
    // The time has a fraction of a second, so the fingerprint contains a decimal separator. With a
    // whole second there would be nothing a locale could change.
    std::filesystem::last_write_time(fixture.originals / "a.jpg",
                                     std::filesystem::file_time_type(std::chrono::nanoseconds(1'700'000'000'123'456'789)));
    const auto plain = presentationAssetSourceFingerprint(original, PresentationAssetRole::stillImage);
    ASSERT_TRUE(plain);
    const QStringList parts = plain->split(u'|');
    ASSERT_EQ(parts.size(), 7);
    EXPECT_EQ(parts[4], QStringLiteral("1"));
    EXPECT_TRUE(parts[5].contains(u'.')) << parts[5].toStdString();
    EXPECT_EQ(parts[6], QStringLiteral("max=8192"));

    // Copied into a string because the pointer from setlocale may refer to storage that the next
    // call overwrites.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const QLocale previousDefault;
    // The C library's German locale may not be installed; Qt's own default locale always is.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // Number formatting can depend on the C library's locale or on Qt's default, so both are
    // switched. If the German C locale is missing, setlocale changes nothing and this line still
    // gives the test its decimal comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto german = presentationAssetSourceFingerprint(original, PresentationAssetRole::stillImage);
    // Both locales are process-wide, so they are restored before the comparison; later tests then
    // run as usual even if it fails.
    std::setlocale(LC_ALL, previous.c_str());
    QLocale::setDefault(previousDefault);
    EXPECT_EQ(german, plain);
}

} // namespace
} // namespace pondlark
