// Typed settings over a settings file of the test's own.
#include "platform/UserDefaults.h"

#include "support/WaitUntil.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {
namespace {

// The inner scope destroys the first object before a second one opens the same path, so everything
// checked after it must have come from the file and not from memory.
TEST(UserDefaults, ValuesSurviveInTheirFileWithTheirTypes)
{
    QTemporaryDir directory;
    const QString file = directory.filePath(QStringLiteral("settings.ini"));
    {
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.contains(QStringLiteral("flag")));
        EXPECT_FALSE(defaults.boolValue(QStringLiteral("flag")));
        // The second argument is the answer for a key that is missing: without it a missing flag
        // reads as false, with true passed it reads as true.
        EXPECT_TRUE(defaults.boolValue(QStringLiteral("flag"), true));
        EXPECT_EQ(defaults.doubleValue(QStringLiteral("interval")), 0);
        EXPECT_EQ(defaults.stringValue(QStringLiteral("path")), std::nullopt);

        defaults.setBool(QStringLiteral("flag"), true);
        defaults.setDouble(QStringLiteral("interval"), 2.5);
        defaults.setString(QStringLiteral("path"), QStringLiteral("~/perf log.txt"));
        // A key set and removed before synchronize must leave no trace in the file, which the
        // reopened object checks.
        defaults.setString(QStringLiteral("gone"), QStringLiteral("x"));
        defaults.remove(QStringLiteral("gone"));
        defaults.synchronize();
    }
    UserDefaults reopened(file);
    EXPECT_TRUE(reopened.boolValue(QStringLiteral("flag")));
    EXPECT_EQ(reopened.doubleValue(QStringLiteral("interval")), 2.5);
    EXPECT_EQ(reopened.stringValue(QStringLiteral("path")), QStringLiteral("~/perf log.txt"));
    EXPECT_FALSE(reopened.contains(QStringLiteral("gone")));
}

TEST(UserDefaults, TextsReadAsTruthValuesAndNumbersOnlyWhenTheyAreSome)
{
    QTemporaryDir directory;
    UserDefaults defaults(directory.filePath(QStringLiteral("settings.ini")));
    const std::pair<const char *, bool> truths[] = {{"YES", true},   {"true", true}, {"1", true},
                                                    {"2", true},     {"no", false},  {"0", false},
                                                    {"FALSE", false}};
    for (const auto &[text, expected] : truths) {
        defaults.setString(QStringLiteral("flag"), QString::fromLatin1(text));
        // The fallback passed in is the opposite of the expected answer, so a text that was not
        // recognised fails the check. For "2" the fallback is false, and only reading the text as
        // a number other than zero gives true.
        EXPECT_EQ(defaults.boolValue(QStringLiteral("flag"), !expected), expected) << text;
    }
    defaults.setString(QStringLiteral("flag"), QStringLiteral("maybe"));
    // "maybe" is no truth value, so the fallback comes back. Both fallbacks are tried, since one
    // alone would also pass if such texts simply read as true.
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("flag"), true));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("flag"), false));
    defaults.setString(QStringLiteral("interval"), QStringLiteral("soon"));
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("interval"), 60), 60);
}

TEST(UserDefaults, ListsKeepTheirEmptinessAndSingleEntries)
{
    QTemporaryDir directory;
    const QString file = directory.filePath(QStringLiteral("settings.ini"));
    {
        UserDefaults defaults(file);
        // A list that was never set reads as std::nullopt, while one set to no entries reads as an
        // empty list. Callers can tell the two apart, before and after the file is reopened.
        EXPECT_EQ(defaults.stringListValue(QStringLiteral("sections")), std::nullopt);
        defaults.setStringList(QStringLiteral("empty"), {});
        // QSettings separates list entries with commas in its INI format, so this single entry
        // must not come back as two, "gps" and "camera". The "a=b" below does the same for the
        // sign between key and value.
        defaults.setStringList(QStringLiteral("one"), {QStringLiteral("gps, camera")});
        defaults.setStringList(QStringLiteral("two"), {QStringLiteral("camera"), QStringLiteral("a=b")});
        EXPECT_EQ(defaults.stringListValue(QStringLiteral("empty")), QStringList{});
        defaults.synchronize();
    }
    UserDefaults reopened(file);
    EXPECT_EQ(reopened.stringListValue(QStringLiteral("empty")), QStringList{});
    EXPECT_EQ(reopened.stringListValue(QStringLiteral("one")), QStringList{QStringLiteral("gps, camera")});
    EXPECT_EQ(reopened.stringListValue(QStringLiteral("two")),
              (QStringList{QStringLiteral("camera"), QStringLiteral("a=b")}));
}

// A FIFO in place of the settings file holds whoever opens it until a writer comes, as a disk
// that does not answer would: the caller's changes and reads return, and its events keep running,
// while the file waits.
TEST(UserDefaults, TheCallerGoesOnWhileTheFileWaits)
{
    QTemporaryDir directory;
    const QString file = directory.filePath(QStringLiteral("settings.ini"));
    UserDefaults defaults(file);
    // mkfifo fails when the path already exists, so this also requires that constructing the
    // defaults has created no file there. The FIFO has to be in place before the first change is
    // made.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);

    defaults.setString(QStringLiteral("folder"), QStringLiteral("/photos"));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("folder")), QStringLiteral("/photos"));
    // A writer can open the FIFO only once its reader, the settings writer, waits on it.
    int held = -1;
    ASSERT_TRUE(testing::waitUntil([&] {
        // With O_NONBLOCK, opening a FIFO for writing fails at once while nobody has it open for
        // reading, so the call is repeated until it yields a descriptor. Holding that descriptor
        // without writing keeps the reader waiting for data.
        held = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
        return held >= 0;
    }));
    bool timerRan = false;
    // A zero timer fires only when this thread's event loop turns, so it shows that the caller's
    // thread is not blocked.
    QTimer::singleShot(0, [&] { timerRan = true; });
    EXPECT_TRUE(testing::waitUntil([&] { return timerRan; }));
    // This change comes while the earlier one is still held up, and must be readable at once as
    // well.
    defaults.setBool(QStringLiteral("flag"), true);
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("flag")));

    ::close(held);
    // Closing the only writer gives the reader its end of file, so both changes can now be
    // written. Called while the descriptor was still held, synchronize would have had a waiting
    // file to wait for.
    defaults.synchronize();
    // A separate QSettings reads the path itself, so values that lived only in the memory of the
    // defaults object would not pass.
    const QSettings written(file, QSettings::IniFormat);
    EXPECT_EQ(written.value(QStringLiteral("folder")).toString(), QStringLiteral("/photos"));
    EXPECT_TRUE(written.value(QStringLiteral("flag")).toBool());
}

} // namespace
} // namespace pondlark
