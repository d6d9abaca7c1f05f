// The message handed to xdg-email: its arguments exactly as given, and success or failure read
// from how it ends.
#include "platform/MailComposer.h"

#include "support/StandInMailProgram.h"
#include "support/WaitUntil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Quotes, $HOME, backticks and a line break would all be altered by a shell, so finding them
// unchanged in the arguments shows that none was in between.
const MailComposer::Message message{"help@example.org", "Subject with \"quotes\" and $HOME",
                                    "Line one\nLine 'two' `three`",
                                    {"/tmp/it's a \"log\".txt", "/tmp/second file.log"}};

// Turns the callback into a return value by waiting until it has answered. Without an answer the
// result stays empty, which equals neither true nor false, so the callers' comparisons fail as
// well.
std::optional<bool> composeAndWait(const MailComposer::Message &mail)
{
    std::optional<bool> composed;
    MailComposer::compose(mail, [&composed](bool answer) { composed = answer; });
    EXPECT_TRUE(testing::waitUntil([&] { return composed.has_value(); }));
    return composed;
}

TEST(MailComposer, HandsTheMessageToXdgEmailArgumentByArgument)
{
    const testing::StandInMailProgram xdgEmail(0);
    EXPECT_EQ(composeAndWait(message), true);
    EXPECT_EQ(xdgEmail.arguments(),
              (QStringList{"--utf8", "--subject", message.subject, "--body", message.body, "--attach",
                           message.attachmentPaths[0], "--attach", message.attachmentPaths[1], "help@example.org"}));

    // An empty recipient must leave no argument at all, not an empty one, and no paths must leave
    // no --attach.
    MailComposer::Message bare = message;
    bare.recipient.clear();
    bare.attachmentPaths.clear();
    EXPECT_EQ(composeAndWait(bare), true);
    EXPECT_EQ(xdgEmail.arguments(), (QStringList{"--utf8", "--subject", message.subject, "--body", message.body}));
}

TEST(MailComposer, AFailingOrMissingXdgEmailComposesNothing)
{
    {
        const testing::StandInMailProgram failing(4);
        EXPECT_EQ(composeAndWait(message), false);
        EXPECT_TRUE(failing.wasRun());
    }
    const testing::StandInMailProgram none(std::nullopt);
    // Starts as true, so only the callback can make it false. Nothing waits here: the answer has
    // to come before compose returns.
    bool composed = true;
    MailComposer::compose(message, [&composed](bool answer) { composed = answer; });
    EXPECT_FALSE(composed) << "answered at once";
}

} // namespace
} // namespace pondlark
