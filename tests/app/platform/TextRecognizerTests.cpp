// A recognition keeps to the thread that asks for it, whatever OpenMP's environment says: the
// runtime's threads, which Tesseract's parallel regions would start, never come to be. And it
// prints nothing on the terminal: what Leptonica complains of goes to the log. Each looked at in a
// fresh process of this executable, where no recognition ran before.
#include "platform/TextRecognizer.h"

#include "support/LogTail.h"
#include "support/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <filesystem>

namespace pondlark {
namespace {

const char *const freshProcessVariable = "PONDLARK_TEST_FRESH_RECOGNITION";

QByteArray commandName(const QString &taskFolder)
{
    QFile file(taskFolder + QStringLiteral("/comm"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// The threads that carry the process's own name, as the runtime's threads do (they take their
// starter's), and the main thread does; Qt's and the program's threads are named otherwise.
int threadsNamedAsTheProcess()
{
    const QByteArray own = commandName(QStringLiteral("/proc/self"));
    int count = 0;
    for (const QString &task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        count += commandName(QStringLiteral("/proc/self/task/") + task) == own ? 1 : 0;
    return count;
}

QImage printedPage()
{
    QImage page(1200, 500, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(60);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 0; line < 3; ++line)
        painter.drawText(60, 120 + line * 130,
                         QStringLiteral("Minutes of the parish meeting %1").arg(line + 1));
    return page;
}

// The child: one recognition, and the count of threads before and after it.
TEST(TextRecognizer, DISABLED_RecognitionInAFreshProcess)
{
    if (!qEnvironmentVariableIsSet(freshProcessVariable))
        GTEST_SKIP() << "runs as the child of RecognitionStartsNoThreadsOfItsOwn";
    const QImage page = printedPage();
    ASSERT_TRUE(TextRecognizer::isAvailable());
    const int before = threadsNamedAsTheProcess();
    const std::vector<TextRecognizer::Line> lines = TextRecognizer::recognizeLines(page);
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(threadsNamedAsTheProcess(), before);
}

// The child test of that name run alone in a fresh process, as a user starts the program: nothing
// bounds OpenMP from outside. What it wrote on its terminal.
QByteArray runInAFreshProcess(const char *childTest)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(freshProcessVariable), QStringLiteral("1"));
    environment.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    environment.remove(QStringLiteral("OMP_NUM_THREADS"));
    // A runtime folder of its own, so that Qt has nothing to say of it on the terminal either.
    const testing::TemporaryDirectory runtime;
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.path().string()));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=TextRecognizer.") + QString::fromLatin1(childTest),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    EXPECT_TRUE(child.waitForFinished(300'000));
    const QByteArray terminal = child.readAllStandardError();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString() << terminal.toStdString();
    return terminal;
}

TEST(TextRecognizer, RecognitionStartsNoThreadsOfItsOwn)
{
    if (!TextRecognizer::isAvailable())
        GTEST_SKIP() << "the English recognition data is not installed";
    runInAFreshProcess("DISABLED_RecognitionInAFreshProcess");
}

// A sliver of a picture, five pixels wide, of scattered dots: the page layout asks Leptonica for a
// blur wider than the picture, and Leptonica warns of it.
QImage sliverOfNoise()
{
    QImage sliver(5, 2000, QImage::Format_Grayscale8);
    QRandomGenerator random(1);
    for (int y = 0; y < sliver.height(); ++y)
        for (int x = 0; x < sliver.width(); ++x)
            sliver.scanLine(y)[x] = random.bounded(2) ? 255 : 0;
    return sliver;
}

// The child: recognitions of a picture Leptonica complains of, and of a page; the complaint is in
// the log, once.
TEST(TextRecognizer, DISABLED_RecognitionLeptonicaComplainsOf)
{
    if (!qEnvironmentVariableIsSet(freshProcessVariable))
        GTEST_SKIP() << "runs as the child of RecognitionPrintsNothingOnTheTerminal";
    ASSERT_TRUE(TextRecognizer::isAvailable());
    const testing::LogTail log;
    TextRecognizer::recognizeLines(sliverOfNoise());
    TextRecognizer::recognizeLines(sliverOfNoise());
    EXPECT_FALSE(TextRecognizer::recognizeLines(printedPage()).empty());
    const QStringList complaints = log.matching(QStringLiteral("TEXT LEPTONICA message=\"Warning in "));
    EXPECT_EQ(complaints.size(), 1) << log.lines().join(u'\n').toStdString();
}

TEST(TextRecognizer, RecognitionPrintsNothingOnTheTerminal)
{
    if (!TextRecognizer::isAvailable())
        GTEST_SKIP() << "the English recognition data is not installed";
    EXPECT_EQ(runInAFreshProcess("DISABLED_RecognitionLeptonicaComplainsOf"), QByteArray());
}

} // namespace
} // namespace pondlark
