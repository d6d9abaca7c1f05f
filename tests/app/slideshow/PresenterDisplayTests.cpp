// Which display shows a presenter show: the plan at each start, the remembered choice in the
// settings, the picker rows and screens that repeat their names.
#include "platform/UserDefaults.h"
#include "slideshow/PresenterDisplay.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Tests the rules for choosing displays mostly on plain values, with no window opened. The helper
// makes displays of one size that differ in id, name and horizontal position, and three of them
// are shared by the tests. A table of arrangements goes through the plan; the other tests follow a
// choice through matching, its JSON form, the settings file and the picker rows. The last test
// turns real QScreen objects into displays and therefore needs a running QGuiApplication.
PresenterDisplay display(const QString &id, const QString &name, int x)
{
    return {id, name, QRect(x, 0, 1920, 1080), QRect(x, 32, 1920, 1048)};
}

// The three stand side by side without a gap, at 0, 1920 and 3840. Their names differ, so the plan
// cases can tell them apart by name alone.
const PresenterDisplay a = display(QStringLiteral("A-ID"), QStringLiteral("Desk"), 0);
const PresenterDisplay b = display(QStringLiteral("B-ID"), QStringLiteral("Projector"), 1920);
const PresenterDisplay c = display(QStringLiteral("C-ID"), QStringLiteral("Side"), 3840);

struct PlanCase {
    const char *label;
    std::vector<PresenterDisplay> displays;
    // Id of the screen that holds the key window; it may be unset or name a screen that is not in
    // the list.
    std::optional<QString> presenterScreenID;
    std::optional<PresenterDisplayChoice> remembered;
    // Names of the audience and presenter displays; both empty for one screen.
    QString audience;
    QString presenter;
};

TEST(PresenterDisplayPlan, ResolvesEveryArrangement)
{
    // Without a usable choice the presenter stays on the key window's display, or takes the first
    // listed one if that is unknown, and the audience gets the first of the others: with a, b, c
    // and the key window on c, the audience is on a. A remembered display that is found takes the
    // audience. If it is also the key window's, the presenter moves: with b remembered and the key
    // window on b, the audience is on b and the presenter on a.
    const std::vector<PlanCase> cases{
        {"no display", {}, std::nullopt, std::nullopt, {}, {}},
        {"one display", {a}, a.id, PresenterDisplayChoice{a.id, a.name}, {}, {}},
        {"two, key window on the second", {a, b}, b.id, std::nullopt, a.name, b.name},
        {"two, no key window", {a, b}, std::nullopt, std::nullopt, b.name, a.name},
        {"two, key window on no listed screen", {a, b}, QStringLiteral("gone"), std::nullopt, b.name, a.name},
        {"remembered other than the key window's", {a, b, c}, a.id, PresenterDisplayChoice{c.id, c.name}, c.name,
         a.name},
        {"remembered is the key window's", {a, b, c}, b.id, PresenterDisplayChoice{b.id, b.name}, b.name, a.name},
        {"remembered id gone, its name attached", {a, b}, a.id, PresenterDisplayChoice{QStringLiteral("old"), b.name},
         b.name, a.name},
        {"remembered absent by id and name", {a, b, c}, c.id,
         PresenterDisplayChoice{QStringLiteral("old"), QStringLiteral("Gone")}, a.name, c.name},
        {"three, key window on the third", {a, b, c}, c.id, std::nullopt, a.name, c.name},
        // Two screens without serials that share a name share an id: one display.
        {"two sharing an id", {a, PresenterDisplay{a.id, a.name, b.frame, b.availableFrame}}, a.id, std::nullopt, {},
         {}},
    };
    for (const PlanCase &test : cases) {
        SCOPED_TRACE(test.label);
        const PresenterDisplayPlan plan = PresenterDisplayPlan::resolve(test.displays, test.presenterScreenID,
                                                                        test.remembered);
        EXPECT_EQ(plan.isDual(), !test.audience.isEmpty());
        // A display the plan leaves out turns into an empty string, so the same comparison covers
        // the one-screen cases.
        EXPECT_EQ(plan.audience ? plan.audience->name : QString(), test.audience);
        EXPECT_EQ(plan.presenter ? plan.presenter->name : QString(), test.presenter);
    }
}

TEST(PresenterDisplay, IsFoundByIdThenByName)
{
    // Looking for B-ID with the name Desk must give the second display at 1920; a search by name
    // first would stop at a, at 0.
    const std::vector<PresenterDisplay> displays{a, display(b.id, a.name, 1920), b};
    // The id wins over an earlier display of the same name.
    EXPECT_EQ(PresenterDisplayChoice({b.id, QStringLiteral("Desk")}).matchingDisplay(displays)->frame.x(), 1920);
    EXPECT_EQ(PresenterDisplayChoice({QStringLiteral("old"), b.name}).matchingDisplay(displays)->id, b.id);
    EXPECT_EQ(PresenterDisplayChoice({QStringLiteral("old"), QStringLiteral("Gone")}).matchingDisplay(displays),
              std::nullopt);

    EXPECT_TRUE(b.isPresent({a, b}));
    // An unknown id still counts as present when the name matches, so a display that comes back
    // under a new id is recognised.
    EXPECT_TRUE(display(QStringLiteral("new"), b.name, 0).isPresent({a, b}));
    EXPECT_FALSE(b.isPresent({a, c}));
    EXPECT_FALSE(b.isPresent({}));
}

TEST(PresenterDisplayChoice, ReadsOnlyStrictJSONWithBothMembers)
{
    // The quotes in the name must be escaped on writing for the round trip to give back an equal
    // choice.
    const PresenterDisplayChoice choice{QStringLiteral("B-ID"), QStringLiteral("Projector \"1\"")};
    EXPECT_EQ(PresenterDisplayChoice::decode(choice.encoded()), choice);
    EXPECT_FALSE(choice.encoded().contains("\": ")) << "written compactly";

    // Extra members and the order of members do not matter. A missing member, a wrong type,
    // another root, trailing text, a cut-off object, empty input and bytes that are not UTF-8 all
    // read as no choice.
    const struct {
        const char *json;
        bool reads;
    } cases[] = {
        {R"({"displayName":"P","displayID":"X","extra":[1,2]})", true},
        {R"({"displayID":"X"})", false},
        {R"({"displayID":"X","displayName":7})", false},
        {R"(["X","P"])", false},
        {R"({"displayID":"X","displayName":"P"} trailing)", false},
        {R"({"displayID":"X","displayName":"P")", false},
        {"", false},
        {"\xff\xfe", false},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.json);
        EXPECT_EQ(PresenterDisplayChoice::decode(test.json).has_value(), test.reads);
    }
    // This is well-formed and has both members, so it is the length that gets it refused.
    const QByteArray huge = R"({"displayID":"X","displayName":")" + QByteArray(8000, 'n') + R"("})";
    EXPECT_EQ(PresenterDisplayChoice::decode(huge), std::nullopt);
}

TEST(PresenterModePreferences, WritesOnlyWhatTheUserPicks)
{
    // Declared first so that the folder outlives the settings object whose file lies in it.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("settings.ini"))};
    PresenterModePreferences preferences(defaults);
    EXPECT_EQ(preferences.rememberedDisplay(), std::nullopt);
    EXPECT_FALSE(preferences.annotationKeysEnabled());

    defaults.setString(PresenterModePreferences::rememberedDisplayKey, QStringLiteral("{not json"));
    EXPECT_EQ(preferences.rememberedDisplay(), std::nullopt);
    // An unreadable value stays until the user picks again.
    EXPECT_EQ(defaults.stringValue(PresenterModePreferences::rememberedDisplayKey), QStringLiteral("{not json"));

    const PresenterDisplayChoice choice{b.id, b.name};
    preferences.setRememberedDisplay(choice);
    EXPECT_EQ(preferences.rememberedDisplay(), choice);
    // Clearing the choice removes the key instead of storing an empty value.
    preferences.setRememberedDisplay(std::nullopt);
    EXPECT_FALSE(defaults.contains(PresenterModePreferences::rememberedDisplayKey));
}

TEST(PresenterDisplayMenuEntry, AutomaticFirstThenEachDisplay)
{
    const std::vector<PresenterDisplayMenuEntry> rows = PresenterDisplayMenuEntry::entries({a, b});
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].title, QStringLiteral("Automatic (other display)"));
    EXPECT_EQ(rows[0].identifier(), QStringLiteral("automatic"));
    // The automatic row carries no choice, the same value that makes setRememberedDisplay remove
    // the stored key.
    EXPECT_EQ(rows[0].choice, std::nullopt);
    EXPECT_EQ(rows[2].title, b.name);
    EXPECT_EQ(rows[2].choice, PresenterDisplayChoice({b.id, b.name}));
}

TEST(PresenterDisplay, TheApplicationsScreensGetDistinctNamesAndIds)
{
    // One offscreen screen, listed twice, stands for screens that repeat their names.
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const std::vector<PresenterDisplay> displays = presenterDisplays({screen, screen, screen}, screen);
    ASSERT_EQ(displays.size(), 3U);
    // The expected name is the screen's model, or its plain name on platforms that report no
    // model.
    const QString name = screen->model().isEmpty() ? screen->name() : screen->model();
    EXPECT_EQ(displays[0].name, name);
    EXPECT_EQ(displays[1].name, name + QStringLiteral(" (2)"));
    EXPECT_EQ(displays[2].name, name + QStringLiteral(" (3)"));
    // The id takes the same suffix as the name. Without it the entries would share an id, and the
    // plan treats displays with equal ids as one.
    EXPECT_EQ(displays[2].id, displays[0].id + QStringLiteral(" (3)"));
    EXPECT_EQ(displays[0].frame, screen->geometry());
}

} // namespace
} // namespace pondlark
