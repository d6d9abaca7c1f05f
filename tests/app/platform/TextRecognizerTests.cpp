// A recognition keeps to the thread that asks for it, whatever OpenMP's environment says: the
// runtime's threads, which Tesseract's parallel regions would start, never come to be. Looked at
// in a fresh process of this executable, where no recognition ran before.
#include "platform/TextRecognizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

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

TEST(TextRecognizer, RecognitionStartsNoThreadsOfItsOwn)
{
    if (!TextRecognizer::isAvailable())
        GTEST_SKIP() << "the English recognition data is not installed";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(freshProcessVariable), QStringLiteral("1"));
    // As a user starts the program: nothing bounds OpenMP from outside.
    environment.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    environment.remove(QStringLiteral("OMP_NUM_THREADS"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=TextRecognizer.DISABLED_RecognitionInAFreshProcess"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(300'000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

} // namespace
} // namespace pondlark
