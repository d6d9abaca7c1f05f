// A PNG whose image data lies past the chunks the decoders' orientation reader looks at: a run
// refuses it by name and leaves it, and the catalog's turn, as they were; one just inside that
// reach is written and shows turned.
#include "WriteRotationFixture.h"

#include "app/metadata/MediaFixtures.h"
#include "support/TemporaryDirectory.h"

#include <QImage>

#include <filesystem>

namespace pondlark {
namespace {

using testing::readFile;
using testing::writeFile;
namespace fs = std::filesystem;

QString qPath(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

WriteRotationService::RunOptions runOptions()
{
    WriteRotationService::RunOptions options;
    options.backupFolderName = QStringLiteral("20240305T141502");
    options.maxConcurrentFiles = 1;
    return options;
}

TEST(PNGChunkLimit, ARunRefusesAPNGWhoseTagTheDecodersWouldNotReachAndWritesOneJustInside)
{
    testing::TemporaryDirectory folder;
    WriteRotationService service(qPath(folder / "journals"), qPath(folder / "support"));

    const QString far = qPath(folder / "far.png");
    const QByteArray farBytes = fixtures::drawnPNGWithImageDataAt(5'000);
    writeFile(far, farBytes);
    const WriteRotationCandidate refused = testing::candidateFor(far, 90);
    const WriteRotationOutcome outcome = service.write({refused}, runOptions());
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->filePath, refused.filePath);
    EXPECT_EQ(outcome.failure->itemID, refused.itemID);
    EXPECT_TRUE(outcome.failure->message.startsWith(QStringLiteral("Could not write ") + QFileInfo(far).fileName()))
        << outcome.failure->message.toStdString();
    EXPECT_TRUE(outcome.failure->message.endsWith(
        QStringLiteral(": the image data comes after more than 4,095 other chunks, past what the orientation can be "
                       "read from")))
        << outcome.failure->message.toStdString();
    // Nothing written, so the catalog keeps its turn, now and at the next open.
    EXPECT_TRUE(outcome.written.empty());
    EXPECT_FALSE(outcome.failureLeftFileWritten);
    EXPECT_EQ(readFile(far), farBytes);
    for (const WriteRotationRecovery &recovery : service.recover(std::nullopt))
        EXPECT_TRUE(recovery.completed.empty());
    EXPECT_EQ(readFile(far), farBytes);
    for (const auto &entry : fs::directory_iterator(folder.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".pondlark-rotation")) << entry.path();

    const QString inside = qPath(folder / "inside.png");
    writeFile(inside, fixtures::drawnPNGWithImageDataAt(4'095));
    const WriteRotationCandidate written = testing::candidateFor(inside, 90);
    const WriteRotationOutcome done = service.write({written}, runOptions());
    EXPECT_FALSE(done.failure) << done.failure->message.toStdString();
    ASSERT_EQ(done.written.size(), 1u);
    EXPECT_EQ(OrientationTag::read(inside), 6);
    ASSERT_TRUE(done.written[0].thumbnailJPEG);
    const QImage thumbnail = QImage::fromData(*done.written[0].thumbnailJPEG);
    EXPECT_EQ(thumbnail.size(), QSize(40, 64)) << "the new thumbnail shows the picture turned";
    EXPECT_EQ(testing::redCorner(thumbnail), QStringLiteral("tr"));
}

} // namespace
} // namespace pondlark
