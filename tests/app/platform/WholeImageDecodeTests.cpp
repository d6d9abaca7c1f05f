// A picture cut short keeps a whole header: only a decode to its end tells it from a whole one.
#include "platform/WholeImageDecode.h"

#include "support/FileBytes.h"
#include "support/GeneratedPictures.h"
#include "support/HEICPictures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

using namespace pondlark;

TEST(WholeImageDecode, TellsAPictureCutShortFromAWholeOne)
{
    pondlark::testing::TemporaryDirectory folder;
    const QString path = QString::fromStdString((folder / "picture").string());
    const QByteArray heic = pondlark::testing::encodedHEIC(pondlark::testing::cornerPicture(128, 64));
    ASSERT_FALSE(heic.isEmpty()) << "scripts/setup installs libheif's programs";
    const std::vector<std::pair<const char *, QByteArray>> pictures{
        {"JPEG", pondlark::testing::drawnPicture("JPEG", 3)},
        {"PNG", pondlark::testing::drawnPicture("PNG", 3)},
        {"TIFF", pondlark::testing::drawnPicture("TIFF", 3)},
        {"HEIC", heic},
    };
    for (const auto &[format, bytes] : pictures) {
        SCOPED_TRACE(format);
        pondlark::testing::writeFile(path, bytes);
        EXPECT_FALSE(wholeImageDecodeFailure(path));
        // Cut past its header, as an overwrite in place killed halfway leaves it.
        pondlark::testing::writeFile(path, bytes.left(bytes.size() * 3 / 4));
        EXPECT_TRUE(wholeImageDecodeFailure(path));
    }
    pondlark::testing::writeFile(path, QByteArray());
    EXPECT_EQ(wholeImageDecodeFailure(path), QStringLiteral("the file is empty"));
    // Content that is no picture is not judged here.
    pondlark::testing::writeFile(path, "the user's own words");
    EXPECT_FALSE(wholeImageDecodeFailure(path));
}
