// The two file-system dates of one file, read for import, folder sync and old catalogs.
#include "originals/FilesystemDateValues.h"

#include "support/TemporaryDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace pondlark {
namespace {

TEST(FilesystemDateValuesTests, ContentModificationDateOfAFileAndNothingForAMissingOne)
{
    testing::TemporaryDirectory folder;
    const std::string path = (folder / "dusk.jpg").string();
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("jpeg");
    file.close();
    // A modification time far from now, so the change time (set by utime itself) cannot pass for it.
    const utimbuf times{1'000'000'000, 1'234'567'890};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);

    const FilesystemDateValues dates =
        readFilesystemDateValues(QUrl::fromLocalFile(QString::fromStdString(path)));
    ASSERT_TRUE(dates.modifiedAt.has_value());
    EXPECT_DOUBLE_EQ(*dates.modifiedAt, 1'234'567'890.0);
    if (dates.createdAt) {
        EXPECT_GT(*dates.createdAt, 1'234'567'890.0); // born now, whatever its modification time says
    }

    for (const QUrl &url : {QUrl::fromLocalFile(QString::fromStdString((folder / "gone.jpg").string())),
                            QUrl(QStringLiteral("https://example.com/dusk.jpg")), QUrl()}) {
        const FilesystemDateValues none = readFilesystemDateValues(url);
        EXPECT_FALSE(none.createdAt.has_value()) << url.toString().toStdString();
        EXPECT_FALSE(none.modifiedAt.has_value()) << url.toString().toStdString();
    }
}

} // namespace
} // namespace pondlark
