// Resources are found in the first folder that has them; names cannot leave the folders; an
// installed program looks only beside itself; the build's bundle information is readable.
#include "platform/BundleResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(BundleResources, TheFirstFolderWithTheFileWins)
{
    QTemporaryDir first;
    QTemporaryDir second;
    write(QDir(second.path()).filePath("PRIVACY.txt"), "second");
    write(QDir(second.path()).filePath("AppIcon.png"), "icon");
    write(QDir(first.path()).filePath("PRIVACY.txt"), "first");
    BundleResources::setSearchFoldersForTesting({first.path(), second.path()});
    EXPECT_EQ(BundleResources::url("PRIVACY", "txt"), QUrl::fromLocalFile(QDir(first.path()).filePath("PRIVACY.txt")));
    EXPECT_EQ(BundleResources::url("AppIcon", "png"), QUrl::fromLocalFile(QDir(second.path()).filePath("AppIcon.png")));
    EXPECT_EQ(BundleResources::url("Missing", "txt"), std::nullopt);
    EXPECT_EQ(BundleResources::url("../PRIVACY", "txt"), std::nullopt);
    EXPECT_EQ(BundleResources::url("helpers/../PRIVACY", "txt"), std::nullopt);
    ASSERT_TRUE(QDir(first.path()).mkdir("helpers"));
    write(QDir(first.path()).filePath("helpers/tool"), "tool");
    EXPECT_EQ(BundleResources::url("helpers/tool", ""), QUrl::fromLocalFile(QDir(first.path()).filePath("helpers/tool")));
    EXPECT_EQ(BundleResources::url("helpers//tool", ""), std::nullopt);
    BundleResources::setSearchFoldersForTesting({});
}

// An installed program (a prefix even inside the build tree, as the install test's) and a program
// elsewhere read only the prefix's folder; only a program of the build tree reads the trees.
TEST(BundleResources, OnlyABuildTreeRunReadsTheBuildAndSourceTrees)
{
    QTemporaryDir elsewhere;
    const QString prefix =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bundle-resources-prefix");
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/share/pondlark")));
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/bin")));
    EXPECT_EQ(BundleResources::searchFoldersFor(prefix + QStringLiteral("/bin")),
              QStringList{prefix + QStringLiteral("/share/pondlark")});
    QDir(prefix).removeRecursively();
    EXPECT_EQ(BundleResources::searchFoldersFor(elsewhere.filePath(QStringLiteral("bin"))),
              QStringList{elsewhere.filePath(QStringLiteral("share/pondlark"))});
    const QStringList buildTree = BundleResources::searchFoldersFor(QCoreApplication::applicationDirPath());
    EXPECT_TRUE(buildTree.contains(QStringLiteral(PONDLARK_SOURCE_RESOURCES)))
        << buildTree.join(u' ').toStdString();
}

TEST(BundleResources, TheBuildShipsItsInformationAndDocuments)
{
    EXPECT_TRUE(BundleResources::url("bundle-info", "json"));
    EXPECT_TRUE(BundleResources::url("PRIVACY", "txt"));
    EXPECT_TRUE(BundleResources::url("THIRD_PARTY_LICENSES", "txt"));
    EXPECT_TRUE(BundleResources::url("AppIcon", "png"));
    EXPECT_TRUE(BundleInfo::main().stringValue("CFBundleShortVersionString"));
    const BundleInfo parsed = BundleInfo::fromJSON(R"({"a": "text", "b": 3})");
    EXPECT_EQ(parsed.stringValue("a"), QStringLiteral("text"));
    EXPECT_EQ(parsed.stringValue("b"), std::nullopt);
    EXPECT_EQ(BundleInfo::fromJSON("{").values().size(), 0);
}

} // namespace
} // namespace pondlark
