// The compact file URL against the URL object it stands for: every reading gives what the URL's
// own would, equality follows the URLs' equality, and absence stays apart from an empty URL.
#include "items/CompactFileURL.h"

#include <gtest/gtest.h>

#include <vector>

namespace pondlark {
namespace {

// Treats the URL as the truth and holds the compact form to it, reader by reader. The context
// names the path in a failure, which matters because the callers run this in long loops.
void expectReadsLike(const OptionalFileURL &compact, const QUrl &url, const QString &context)
{
    SCOPED_TRACE(context.toStdString());
    // A failed assertion leaves this helper, not the calling test. It guards the dereferences
    // below, and the caller's loop goes on with its next URL.
    ASSERT_TRUE(compact.has_value());
    EXPECT_EQ(*compact, url);
    // The fully encoded text can show a difference in percent encoding that the decoded text would
    // hide.
    EXPECT_EQ((*compact).toString(QUrl::FullyEncoded), url.toString(QUrl::FullyEncoded));
    EXPECT_EQ(compact->toString(), url.toString());
    EXPECT_EQ(compact->toLocalFile(), url.toLocalFile());
    EXPECT_EQ(compact->path(), url.path());
    EXPECT_EQ(compact->path(QUrl::PrettyDecoded), url.path(QUrl::PrettyDecoded));
    EXPECT_EQ(compact->fileName(), url.fileName());
    EXPECT_EQ(compact->isLocalFile(), url.isLocalFile());
    EXPECT_EQ(compact->isValid(), url.isValid());
    EXPECT_EQ(compact->isEmpty(), url.isEmpty());
    EXPECT_TRUE(compact == url);
    EXPECT_EQ(compact, OptionalFileURL(url));
}

TEST(CompactFileURLTests, EveryCharacterOfAPathReadsAsTheURLWould)
{
    std::vector<QString> characters;
    // The counter is wider than the characters it counts. A 16-bit one would wrap from 0xFFFF to 0
    // and the loop would not end. It starts at 1, so NUL is left out.
    for (char32_t c = 1; c <= 0xFFFF; ++c)
        characters.push_back(QString(QChar(static_cast<char16_t>(c))));
    // A pair, a lone high and a lone low surrogate, and percent texts that look encoded.
    characters.push_back(QString::fromUcs4(U"\U0001F600"));
    // As part of a file name these are plain characters: %2F is three characters and not a
    // separator.
    characters.push_back(QStringLiteral("%25"));
    characters.push_back(QStringLiteral("%2F"));
    characters.push_back(QStringLiteral("%%"));
    for (const QString &c : characters) {
        // The character goes inside the folder and at the start of the name. For a slash this
        // gives /Photos/a/b//name.jpg, where the split between folder and name no longer falls at
        // the last separator alone.
        const QString folder = QStringLiteral("/Photos/a") + c + QStringLiteral("b");
        const QString name = c + QStringLiteral("name.jpg");
        const QString path = folder + u'/' + name;
        const QUrl url = QUrl::fromLocalFile(path);
        // The same path arrives whole, as folder and name, and through a QUrl. The three must read
        // alike.
        expectReadsLike(OptionalFileURL::fromLocalFile(path), url, path);
        expectReadsLike(OptionalFileURL::fromLocalFile(folder, name), url, path);
        expectReadsLike(OptionalFileURL(url), url, path);
    }
}

TEST(CompactFileURLTests, URLsOfEveryShapeReadAndCompareAsURLs)
{
    // The list mixes plain paths, odd separators, hosts, a query, a fragment, empty URLs and one
    // with a broken host, so some cannot be held as a bare local path.
    const std::vector<QUrl> urls = {
        QUrl::fromLocalFile("/"),
        QUrl::fromLocalFile("/a.jpg"),
        QUrl::fromLocalFile("/a/"),
        QUrl::fromLocalFile("/a//b.jpg"),
        QUrl::fromLocalFile("/a/./../b.jpg"),
        QUrl::fromLocalFile("//host/share/x.jpg"),
        QUrl::fromLocalFile("relative/x.jpg"),
        QUrl::fromLocalFile("C:/x.jpg"),
        QUrl::fromLocalFile("/a b/c#d?e.jpg"),
        QUrl::fromLocalFile(""),
        QUrl(),
        QUrl("file:/a.jpg"),
        QUrl("file:///a.jpg"),
        QUrl("file://host/a.jpg"),
        QUrl("file:///a.jpg?q=1"),
        QUrl("file:///a.jpg#f"),
        QUrl("https://example.com/a.jpg"),
        QUrl("http://[::1"),
    };
    for (const QUrl &url : urls)
        expectReadsLike(OptionalFileURL(url), url, url.toString());
    // The 18 URLs give 324 pairs, in both orders and with themselves. QUrl supplies the expected
    // answer, so different spellings count as equal exactly when it says so.
    for (const QUrl &a : urls) {
        for (const QUrl &b : urls) {
            SCOPED_TRACE((a.toString() + " / " + b.toString()).toStdString());
            EXPECT_EQ(OptionalFileURL(a) == OptionalFileURL(b), a == b);
            EXPECT_EQ(OptionalFileURL(a) == b, a == b);
        }
    }
}

TEST(CompactFileURLTests, AbsentStaysApartFromAnEmptyURL)
{
    OptionalFileURL absent;
    // An empty URL is still a value, so converting it gives a present field.
    const OptionalFileURL empty = QUrl();
    EXPECT_FALSE(absent.has_value());
    EXPECT_TRUE(empty.has_value());
    EXPECT_NE(absent, empty);
    EXPECT_TRUE(absent == std::nullopt);
    EXPECT_FALSE(absent == QUrl());
    EXPECT_TRUE(empty == QUrl());
    EXPECT_EQ(std::optional<QUrl>(absent), std::nullopt);
    EXPECT_EQ(std::optional<QUrl>(empty), std::optional<QUrl>(QUrl()));
    EXPECT_THROW((void)absent.value(), std::bad_optional_access);
    EXPECT_EQ(absent.value_or(QUrl("file:///x")), QUrl("file:///x"));

    OptionalFileURL set = QUrl::fromLocalFile("/a/b.jpg");
    EXPECT_TRUE(set == std::optional<QUrl>(QUrl::fromLocalFile("/a/b.jpg")));
    // Assigning an absent optional clears the field; it does not store an empty URL.
    set = std::optional<QUrl>();
    EXPECT_FALSE(set.has_value());
    // Filled again so that reset has something to clear.
    set = QUrl::fromLocalFile("/a/b.jpg");
    set.reset();
    EXPECT_EQ(set, absent);
}

} // namespace
} // namespace pondlark
