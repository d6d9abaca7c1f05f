// A generated folder of camera media, with the traps a real disk holds (a hidden file, an app
// bundle, a link loop, a FIFO), imported from the drop to the fingerprints.
#include "FakeImportWindow.h"
#include "ImportTestSupport.h"
#include "app/metadata/Exiv2Tagging.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

using namespace pondlark;
using namespace pondlark::testing;
namespace fs = std::filesystem;

// The folder on disk and what an import of it should yield, kept in one object. The member order
// matters: root is a path inside directory, so directory has to be built first.
struct MediaFolder {
    TemporaryDirectory directory;
    fs::path root = directory / "Card";
    QStringList expectedOrder; // file names in preview-priority order
};

// The seed sets both the colour and the capture day, so two photos never have the same contents:
// seed 1 gives hue 40 and 1 May, seed 2 gives hue 80 and 2 May. It has to stay between 1 and 9,
// since the day is built as "0" plus the seed.
void makeCameraJPEG(const fs::path &path, int seed)
{
    QImage image(6000, 4000, QImage::Format_RGB32); // 24 megapixels
    image.fill(QColor::fromHsv((seed * 40) % 360, 160, 200));
    QPainter painter(&image);
    painter.fillRect(1000, 1000, 2000, 1500, Qt::white);
    // Painting has to be finished before the image is saved.
    painter.end();
    ASSERT_TRUE(image.save(qpath(path), "JPEG", 85));
    // The tags go into the finished file, so they must be written after the save, which would
    // otherwise replace them.
    fixtures::tagWithExiv2(qpath(path), {{"Exif.Image.Make", "Pondlark Optics"},
                                         {"Exif.Image.Model", "PL-24"},
                                         {"Exif.Photo.DateTimeOriginal", "2024:05:0" + std::to_string(seed) + " 10:00:00"}});
}

// A little-endian TIFF header and an empty directory, the container DNG files use.
void makeDNG(const fs::path &path, int seed)
{
    // The length 10 is needed because the text contains zero bytes; without it the string would
    // end after "II*". The header points to offset 8, where a directory with zero entries follows.
    std::string bytes("II*\0\x08\0\0\0\0\0", 10);
    // The filler differs in length and value: 4097 bytes of 1 for seed 1, 4098 bytes of 2 for seed
    // 2. Equal files would look like duplicates of each other.
    bytes += std::string(4096 + seed, char(seed));
    writeBytes(path, bytes);
}

// Reports failure as false and not as a test failure, so the caller can skip the suite on a
// machine without ffmpeg.
bool makeMP4(const fs::path &path)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    QProcess process;
    // The picture comes from ffmpeg's own test source, so no input file is needed: one second of
    // 320x240 at 10 frames per second.
    process.start(ffmpeg, {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                           QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc=size=320x240:rate=10"), QStringLiteral("-t"), QStringLiteral("1"),
                           QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), qpath(path)});
    // The checks run in this order because the exit code means nothing until the process has
    // ended. The last one makes sure that a file was really written.
    return process.waitForFinished(60000) && process.exitCode() == 0 && fs::exists(path);
}

void makePDF(const fs::path &path)
{
    QPdfWriter writer(qpath(path));
    // Declared after the writer and so destroyed before it; the painter's end completes the page
    // while the writer still exists.
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("Contact sheet"));
}

// Builds the whole card, or returns null if the video can't be made. The files are deliberately
// not created in the order the import should show.
std::unique_ptr<MediaFolder> makeMediaFolder()
{
    auto folder = std::make_unique<MediaFolder>();
    const fs::path &root = folder->root;
    fs::create_directories(root / "DCIM/100PLARK");
    makeCameraJPEG(root / "DCIM/100PLARK/IMG_10.JPG", 1);
    makeCameraJPEG(root / "DCIM/100PLARK/IMG_9.JPG", 2);
    makeDNG(root / "DCIM/100PLARK/IMG_9.DNG", 1);
    makeDNG(root / "DCIM/100PLARK/IMG_10.DNG", 2);
    // Leaving here also destroys the half-built folder, since the unique_ptr still owns it.
    if (!makeMP4(root / "DCIM/100PLARK/CLIP_1.MP4"))
        return nullptr;
    makePDF(root / "Sheet.pdf");
    writeBytes(root / ".secret.jpg");
    writeBytes(root / "Viewer.app/Contents/Resources/icon.png");
    // Leads back to the top folder. An enumeration that followed it would go round and find the
    // same photos again under longer and longer paths.
    fs::create_directory_symlink(root, root / "DCIM/loop");
    ::mkfifo((root / "DCIM/pipe.jpg").c_str(), 0600);
    // Photos come first, then the DNG files, the video and the PDF. Within a group the numbers
    // count as numbers: IMG_9 precedes IMG_10, though plain text order would reverse them.
    folder->expectedOrder = {QStringLiteral("IMG_9.JPG"), QStringLiteral("IMG_10.JPG"), QStringLiteral("IMG_9.DNG"),
                             QStringLiteral("IMG_10.DNG"), QStringLiteral("CLIP_1.MP4"), QStringLiteral("Sheet.pdf")};
    return folder;
}

QStringList titles(const std::vector<BrowserItem> &items)
{
    QStringList result;
    for (const BrowserItem &item : items)
        result.append(item.title);
    return result;
}

// All tests of the suite share one generated folder, so none may change what lies under its root:
// the counts in importFolder hold for exactly these files. Anything extra belongs beside root,
// inside directory.
class ImportEndToEndTests : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Set before any text is formatted, since the tests compare displayed text word for word.
        // TearDownTestSuite puts the system's locale back for the suites that run later in the
        // same process.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Ownership passes to the static pointer and ends with the delete in TearDownTestSuite.
        // The pointer is null when the folder could not be made.
        folder_ = makeMediaFolder().release();
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
        QLocale::setDefault(QLocale::system());
    }
    void SetUp() override
    {
        // The tests use folder_ without checking it, so they must not run when it is null. A skip
        // in SetUp keeps the test's body from starting.
        if (!folder_)
            GTEST_SKIP() << "ffmpeg is needed to make the video";
    }

    // Imports the folder into the window and checks what every import of it shows.
    void importFolder(FakeImportWindow &window, std::int64_t expectedNew, std::int64_t expectedMatched)
    {
        // Has to exist before the import starts, or the first START line would be missed.
        const LogCapture log;
        window.driver.startMediaImport(window.arguments({fileURL(folder_->root)}));
        // A finished job marks the end of the whole run, fingerprints included, so everything
        // below reads final values.
        ASSERT_TRUE(waitUntil([&] { return !window.finishedJobs.empty(); }, std::chrono::seconds(120)));
        ASSERT_EQ(window.plans.size(), 1U);
        const ImportPlan &plan = window.plans[0];
        // Counts all files found, matched ones too: 6 new, or 5 new and 1 matched.
        EXPECT_EQ(plan.collectedCount, 6);
        EXPECT_EQ(plan.matchedExistingCount, expectedMatched);
        ASSERT_EQ(std::int64_t(plan.items.size()), expectedNew);
        QStringList expectedOrder = folder_->expectedOrder;
        // The one file that can match is IMG_9.JPG, because the test with the large catalog puts
        // exactly that path into it. A test that matches another file would need another name
        // here.
        if (expectedMatched)
            expectedOrder.removeOne(QStringLiteral("IMG_9.JPG"));
        EXPECT_EQ(titles(plan.items), expectedOrder);
        // Card, DCIM and DCIM/100PLARK; not the bundle, the hidden or the looping folder.
        EXPECT_EQ(plan.folderPaths.size(), 3);
        const QString count = QString::number(expectedNew);

        EXPECT_EQ(log.linesStartingWith(QStringLiteral("START enumerate")),
                  QStringList{QStringLiteral("START enumerate catalog=\"") + window.catalogDisplayName() +
                              QStringLiteral("\" items=1 workers=1 performance=serial")});
        const QStringList ends = log.linesStartingWith(QStringLiteral("END   enumerate"));
        ASSERT_EQ(ends.size(), 1);
        // The parts add up to the items: indexed 5 and reused 1 make 6. The START line says
        // items=1 because it counts what was dropped, a single folder.
        EXPECT_TRUE(ends[0].endsWith(QStringLiteral(" items=6 workers=1 indexed=") + count + QStringLiteral(" reused=") +
                                     QString::number(expectedMatched) + QStringLiteral(" skipped=0 cancelled=false")))
            << ends[0].toStdString();
        const QStringList prep = log.linesStartingWith(QStringLiteral("IMPORT-PREP "));
        ASSERT_EQ(prep.size(), 5);
        EXPECT_TRUE(prep[4].startsWith(QStringLiteral("IMPORT-PREP phase=ready items=") + count));

        const std::vector<QString> &texts = window.workProgressTexts;
        ASSERT_FALSE(texts.empty());
        EXPECT_TRUE(texts.front().startsWith(QStringLiteral("Finding files: ")) && texts.front().endsWith(QStringLiteral(" found")))
            << texts.front().toStdString();
        // Leaves out the first text, which was checked above. The assertion before it that texts
        // is not empty is what allows front() and begin() + 1.
        const std::vector<QString> phases(texts.begin() + 1, texts.end());
        // The first three phases cover all 6 files. Duplicates are known only after the third, so
        // the last phase names the new items alone, for example 5.
        EXPECT_EQ(phases, (std::vector<QString>{QStringLiteral("Ordering 6 files..."), QStringLiteral("Preparing 6 items..."),
                                                QStringLiteral("Checking 6 items for duplicates..."),
                                                QStringLiteral("Prioritizing previews for ") + count +
                                                    QStringLiteral(" items...")}));

        EXPECT_EQ(log.linesStartingWith(QStringLiteral("START fingerprint")).size(), 1);
        const QStringList fingerprintEnds = log.linesStartingWith(QStringLiteral("END   fingerprint"));
        ASSERT_EQ(fingerprintEnds.size(), 1);
        EXPECT_TRUE(fingerprintEnds[0].endsWith(QStringLiteral(" items=") + count + QStringLiteral(" workers=2 indexed=") +
                                                count + QStringLiteral(" reused=0 skipped=0 cancelled=false")))
            << fingerprintEnds[0].toStdString();
        const auto &progress = window.previewProgressTexts;
        // At least three entries, so that the index size() - 2 below is valid and differs from the
        // first entry.
        ASSERT_GE(progress.size(), 3U);
        EXPECT_EQ(progress.front(), QStringLiteral("Fingerprinting originals\u2026 0 of ") + count);
        EXPECT_EQ(progress[progress.size() - 2], QStringLiteral("Fingerprinting originals\u2026 ") + count +
                                                     QStringLiteral(" of ") + count);
        EXPECT_TRUE(window.statusModel.statusText().endsWith(QStringLiteral("; fingerprints recorded for ") + count +
                                                             QStringLiteral(" of ") + count + QStringLiteral(" originals")))
            << window.statusModel.statusText().toStdString();
        std::int64_t fingerprinted = 0;
        for (const BrowserItem &item : window.session.items())
            fingerprinted += item.originalContentSHA256.has_value();
        EXPECT_EQ(fingerprinted, expectedNew);
        EXPECT_FALSE(window.statusModel.isWorking());
    }

    static MediaFolder *folder_;
};

// Null until SetUpTestSuite fills it, which happens before the first SetUp looks at it.
MediaFolder *ImportEndToEndTests::folder_ = nullptr;

TEST_F(ImportEndToEndTests, IntoAnEmptyCatalog)
{
    FakeImportWindow window;
    importFolder(window, 6, 0);
}

TEST_F(ImportEndToEndTests, IntoACatalogOf100000Items)
{
    FakeImportWindow window;
    window.session.setSavedCatalogURL(fileURL(folder_->directory / "Big.plk"));
    std::vector<BrowserItem> existing;
    existing.reserve(100'000);
    // 500 items share a folder, so the paths spread over the folders 0 to 199. None of them lies
    // on the card.
    for (int index = 0; index < 100'000; ++index)
        existing.push_back(itemAt(QStringLiteral("/Volumes/Archive/%1/IMG_%2.JPG").arg(index / 500).arg(index)));
    // Replaces one entry with a file that is on the card, giving exactly one match. The total
    // stays at 100,000.
    existing[4242] = itemAt(qpath(folder_->root / "DCIM/100PLARK/IMG_9.JPG"));
    window.session.setItems(std::move(existing));
    importFolder(window, 5, 1);
    // 100,000 plus the 5 new items; the matched photo was not added a second time.
    EXPECT_EQ(window.session.items().size(), 100'005U);
}

// Opening a FIFO for reading blocks until something opens it for writing, and nothing does here.
// If any step of the import opened it, the wait below would run out.
TEST_F(ImportEndToEndTests, AFIFOChosenDirectlyDoesNotStallTheLane)
{
    FakeImportWindow window;
    // Lies beside root and not in it, so the shared folder keeps its six files for the other
    // tests.
    const fs::path pipe = folder_->directory / "chosen-pipe.jpg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    window.driver.startMediaImport(window.arguments({fileURL(pipe)}));
    ASSERT_TRUE(waitUntil([&] { return !window.finishedJobs.empty(); }));
    ASSERT_EQ(window.plans.size(), 1U);
    // A FIFO named directly stays in the plan, while one met inside a folder is left out. It then
    // simply gets no fingerprint: 0 of 1.
    EXPECT_EQ(window.plans[0].items.size(), 1U);
    EXPECT_TRUE(window.statusModel.statusText().endsWith(QStringLiteral("; fingerprints recorded for 0 of 1 originals")));
}

} // namespace
