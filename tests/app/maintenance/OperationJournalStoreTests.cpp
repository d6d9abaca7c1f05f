// Removing a settled journal takes with it the temporary copy a killed rewrite of it left, and
// leaves the journals of other operations and their copies alone.
#include "maintenance/OperationJournalStore.h"

#include "support/FileBytes.h"
#include "support/TemporaryDirectory.h"

#include <QDir>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(OperationJournalStore, RemovingAJournalTakesTheCopyAKilledRewriteLeft)
{
    const testing::TemporaryDirectory directory;
    const QString folder = QString::fromStdString((directory.path() / "Rotation Operations").string());
    const OperationJournalStore store(folder, QStringLiteral("write-rotation-"));
    store.createFolder();
    const QString settled = store.journalPath(Uuid::random());
    const QString running = store.journalPath(Uuid::random());
    store.write(settled, "{}");
    store.write(running, "{}");
    // What a kill between the temporary's write and its rename leaves beside each journal.
    testing::writeFile(settled + QStringLiteral(".0F3C2B8A-1D7E-4B6A-9C51-2E8F7A3D4B60.tmp"), "{\"entries\"");
    testing::writeFile(running + QStringLiteral(".5A9E1C3D-7B2F-4E8A-A6D0-3C1B9F2E7D45.tmp"), "{\"entries\"");

    store.remove(settled);
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(left, (QStringList{QFileInfo(running).fileName(),
                                 QFileInfo(running).fileName() + QStringLiteral(".5A9E1C3D-7B2F-4E8A-A6D0-3C1B9F2E7D45.tmp")}));
    EXPECT_EQ(store.journalPaths(), std::vector<QString>{running});
}

} // namespace
} // namespace pondlark
