// The settings' change signal: at once for a change on the main thread, on the next turn for one
// made elsewhere.
#include "platform/UserDefaultsChanges.h"

#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

namespace pondlark {
namespace {

TEST(UserDefaultsChanges, SignalsOnTheMainThread)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath("defaults.ini"));
    UserDefaultsChanges changes(defaults);
    int told = 0;
    // Connected without a context object, the lambda runs on whichever thread emits, so the check
    // inside it shows where the signal came from.
    QObject::connect(&changes, &UserDefaultsChanges::changed, [&] {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        ++told;
    });
    defaults.setString("pondlarkAppearanceMode", "dark");
    EXPECT_EQ(told, 1);
    // The join makes sure the write is over before the count is read: still 1 means that the
    // signal waits for the event loop, not that the thread was slow.
    std::thread([&] { defaults.setBool("elsewhere", true); }).join();
    EXPECT_EQ(told, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(told, 2);
}

// Both setting and removing a key must name it, which is why "flag" is expected twice. The key
// written on the other thread comes last, as it is told only once the events are processed.
TEST(UserDefaultsChanges, NameTheKeyOfEveryKindOfChange)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath("defaults.ini"));
    UserDefaultsChanges changes(defaults);
    QStringList keys;
    QObject::connect(&changes, &UserDefaultsChanges::keyChanged, [&](const QString &key) { keys << key; });
    defaults.setBool("flag", true);
    defaults.setDouble("size", 2);
    defaults.setString("mode", "dark");
    defaults.setStringList("folded", {"gps"});
    defaults.remove("flag");
    std::thread([&] { defaults.setBool("elsewhere", true); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(keys, QStringList({"flag", "size", "mode", "folded", "flag", "elsewhere"}));
}

} // namespace
} // namespace pondlark
