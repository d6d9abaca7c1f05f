// Dictionaries in the settings, under keys that hold paths.
#include "platform/UserDefaults.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// QSettings takes a slash in a key as a group separator, so a path used as a key would be split
// into nested groups. These keys are chosen to collide then: the first is a parent path of the
// second, and the third differs from a fourth only in a backslash where that one has a slash.
TEST(UserDefaultsDictionaries, KeysHoldingPathsKeepTheirOwnValuesAcrossAReload)
{
    QTemporaryDir directory;
    const QString file = directory.filePath(QStringLiteral("settings.ini"));
    const QString outer = QStringLiteral("relink.volumeRoots./Users/ann/Cats/A.plk");
    const QString inner = QStringLiteral("relink.volumeRoots./Users/ann/Cats/A.plk/B.plk");
    const QString backslashed = QStringLiteral("relink.volumeRoots./Users/ann/back\\slash 100%.plk");
    {
        UserDefaults defaults(file);
        defaults.setDictionary(outer, {{"photos", "/Archive/Photos"}});
        defaults.setDictionary(inner, {{"backup", "/Archive/Backup"}});
        defaults.setDictionary(backslashed, {{"disk", "/d"}});
        defaults.setString(QStringLiteral("relink.volumeRoots./Users/ann/back/slash 100%.plk"), QStringLiteral("x"));
        // Removing a key in plain QSettings takes everything below it along; here the inner key,
        // which continues this one after a slash, must survive.
        defaults.remove(outer);
        defaults.setDictionary(outer, {{"photos", "/Archive/Photos 2"}});
        // The key with the slash holds a string. Finding a dictionary here would mean that it
        // shares an entry with the backslashed key.
        EXPECT_FALSE(defaults.dictionaryValue(QStringLiteral("relink.volumeRoots./Users/ann/back/slash 100%.plk")));
    }
    const UserDefaults reopened(file);
    EXPECT_EQ(reopened.dictionaryValue(outer), (QVariantMap{{"photos", "/Archive/Photos 2"}}));
    EXPECT_EQ(reopened.dictionaryValue(inner), (QVariantMap{{"backup", "/Archive/Backup"}}));
    EXPECT_EQ(reopened.dictionaryValue(backslashed), (QVariantMap{{"disk", "/d"}}));
    EXPECT_EQ(reopened.stringValue(QStringLiteral("relink.volumeRoots./Users/ann/back/slash 100%.plk")),
              QStringLiteral("x"));
    // The file holds no groups made of the paths.
    const QSettings written(file, QSettings::IniFormat);
    // Read with plain QSettings, a key stored with its slashes would show up as a group.
    EXPECT_TRUE(written.childGroups().isEmpty());
}

TEST(UserDefaultsDictionaries, AKeyWrittenBeforeEscapingStillReadsAndGivesWayToItsEscapedForm)
{
    QTemporaryDir directory;
    const QString file = directory.filePath(QStringLiteral("settings.ini"));
    const QString key = QStringLiteral("folderWatch./home/ann/A.plk");
    {
        // Plain QSettings stores the key with its slashes unescaped. The scope ends before the
        // settings are opened, so that the value is in the file by then.
        QSettings old(file, QSettings::IniFormat);
        old.setValue(key, QStringLiteral("old"));
    }
    {
        UserDefaults defaults(file);
        EXPECT_EQ(defaults.stringValue(key), QStringLiteral("old"));
        defaults.setString(key, QStringLiteral("new"));
    }
    const UserDefaults reopened(file);
    // Read by a new instance, so the new value comes from the file and wins over the one stored
    // under the unescaped key.
    EXPECT_EQ(reopened.stringValue(key), QStringLiteral("new"));
}

} // namespace
} // namespace pondlark
