// The smart-set editor as a user meets it: rules composed in the form and appended, days turned
// into instants in the system's zone (east of UTC, and on a day whose midnight does not exist),
// the refusals it shows, and the save action's own refusals, the editor staying open on them.
#include "sidebar/SmartCatalogSetEditor.h"

#include "browser/SmartCatalogSetEvaluator.h"
#include "items/SmartCatalogSetEditingError.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>

namespace pondlark {
namespace {

// The system zone for one test; the program's own zone again afterwards.
class SystemZone {
public:
    // Keeps the current TZ before replacing it, because the destructor needs the old value. The C
    // library caches the zone, so tzset() must follow the change of the environment for the new
    // zone to take effect.
    explicit SystemZone(const char *zone) : previous_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    // Puts back exactly what was there. A null previous_ means TZ was not set at all, which is not
    // the same as set but empty, so the variable is removed in that case instead of being written
    // as an empty string. The final tzset() makes the C library read the restored value.
    ~SystemZone()
    {
        if (previous_.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", previous_);
        tzset();
    }

private:
    QByteArray previous_;
};

CatalogSmartSet newSet()
{
    CatalogSmartSet set;
    set.id = Uuid::random();
    return set;
}

// Picks an entry by its visible title, so a test fails when a title is reworded. findText gives -1
// for an unknown title. ASSERT_GE then leaves only this helper, not the calling test, which goes
// on with the old selection.
void choose(QComboBox &picker, const QString &title)
{
    const int index = picker.findText(title);
    ASSERT_GE(index, 0) << title.toStdString();
    picker.setCurrentIndex(index);
}

// The form set to a day rule of the kind, comparison and days.
void composeDayRule(SmartCatalogSetEditor &editor, const QString &comparison, QDate start, QDate end = {})
{
    choose(*editor.kindPicker(), QStringLiteral("Capture Date"));
    choose(*editor.dayComparisonPicker(), comparison);
    // An end day left out is a null QDate and so not valid. The end picker then keeps whatever it
    // held before.
    editor.startDayPicker()->setDate(start);
    if (end.isValid())
        editor.endDayPicker()->setDate(end);
}

TEST(SmartCatalogSetEditorTests, ANewSetOpensEmptyAndSaveFollowsTheRules)
{
    SmartCatalogSetEditor editor(newSet(), {});
    // With no rules the list shows one line of advice, so shownRuleLines() has one entry although
    // the draft has none.
    EXPECT_EQ(editor.shownRuleLines(), QStringList{QStringLiteral("Add at least one rule.")});
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    EXPECT_TRUE(editor.saveButton()->isDefault());
    EXPECT_EQ(editor.windowModality(), Qt::WindowModal);
    EXPECT_EQ(editor.kindPicker()->currentText(), QStringLiteral("Rating"));
    EXPECT_EQ(editor.ratingStepper()->value(), 3);
    EXPECT_EQ(editor.matchButtons()->checkedId(), 0) << "all rules";

    // The stepper at 0 with "is" is the rule for unrated items.
    editor.ratingStepper()->setValue(0);
    ASSERT_TRUE(editor.addRule());
    choose(*editor.kindPicker(), QStringLiteral("Availability"));
    ASSERT_TRUE(editor.addRule());
    EXPECT_EQ(editor.shownRuleLines(),
              (QStringList{QStringLiteral("Rating equal: 0"), QStringLiteral("Availability: missing")}));
    EXPECT_TRUE(editor.saveButton()->isEnabled());
    EXPECT_EQ(editor.ratingStepper()->value(), 0) << "the form keeps its values";

    // Indices close up after a removal: Availability moves from 1 to 0 when Rating goes, so
    // removing index 0 twice empties the list.
    editor.removeRule(0);
    editor.removeRule(0);
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    EXPECT_TRUE(editor.draft().rules.empty());
}

TEST(SmartCatalogSetEditorTests, RefusedRulesShowTheirMessageUntilAValidOneIsAdded)
{
    SmartCatalogSetEditor editor(newSet(), {});
    choose(*editor.kindPicker(), QStringLiteral("Keyword"));
    // A keyword of nothing but spaces counts as no value.
    editor.keywordField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(editor.addRule());
    EXPECT_EQ(editor.error(), QStringLiteral("Enter a valid rule value."));

    composeDayRule(editor, QStringLiteral("inclusive day range"), QDate(2024, 3, 10), QDate(2024, 3, 9));
    EXPECT_FALSE(editor.addRule());
    EXPECT_EQ(editor.error(), QStringLiteral("The end day must not precede the start day."));
    EXPECT_TRUE(editor.draft().rules.empty()) << "nothing is added";

    choose(*editor.kindPicker(), QStringLiteral("Keyword"));
    editor.keywordField()->setText(QStringLiteral("  Caf\u00e9 "));
    EXPECT_TRUE(editor.addRule());
    // error() is an optional. A rule that is accepted clears the message left by the two refusals
    // above.
    EXPECT_FALSE(editor.error());
    // The spaces typed around the keyword are gone from the stored rule, while its case and accent
    // are kept.
    EXPECT_EQ(editor.shownRuleLines(), QStringList{QStringLiteral("Keyword has \u2018Caf\u00e9\u2019")});
}

TEST(SmartCatalogSetEditorTests, DaysBecomeFirstInstantsInTheSystemZone)
{
    // Each row gives the days chosen and the text of the rule they become. Midnight of 1 March in
    // Tokyo is 15:00 UTC on 29 February, 2024 being a leap year. The São Paulo day lasts 23 hours,
    // from 03:00 to 02:00 UTC, so adding 24 hours to its start would end it an hour late. Whether
    // an instant exactly on a bound matches cannot be read from these texts; the next test
    // evaluates that.
    const struct {
        const char *zone;
        const char *comparison;
        QDate start;
        QDate end;
        const char *description;
    } cases[] = {
        // Nine hours east of UTC: the day begins on the previous UTC day.
        {"Asia/Tokyo", "on or after day", QDate(2024, 3, 1), {}, "captureDate after: 2024-02-29T15:00:00.000Z (strict)"},
        {"Asia/Tokyo", "before day", QDate(2024, 3, 1), {}, "captureDate before: 2024-02-29T15:00:00.000Z (strict)"},
        // A same-day range holds that day and ends where the next begins.
        {"Asia/Tokyo", "inclusive day range", QDate(2024, 3, 1), QDate(2024, 3, 1),
         "captureDate between: 2024-02-29T15:00:00.000Z \u2026 2024-03-01T15:00:00.000Z (inclusive)"},
        // Summer time began at midnight: the day's first instant is 01:00, three hours west of UTC
        // until then and two after, and the next day begins at its midnight again.
        {"America/Sao_Paulo", "inclusive day range", QDate(2018, 11, 4), QDate(2018, 11, 4),
         "captureDate between: 2018-11-04T03:00:00.000Z \u2026 2018-11-05T02:00:00.000Z (inclusive)"},
    };
    for (const auto &test : cases) {
        // Must come before the editor, which is expected to work in the system zone. Being
        // declared first, it is also destroyed last, so the zone does not change while the editor
        // exists.
        SystemZone zone(test.zone);
        SmartCatalogSetEditor editor(newSet(), {});
        EXPECT_EQ(editor.zone().id(), QByteArray(test.zone));
        composeDayRule(editor, QString::fromUtf8(test.comparison), test.start, test.end);
        ASSERT_TRUE(editor.addRule()) << test.zone;
        EXPECT_EQ(editor.shownRuleLines(), QStringList{QString::fromUtf8(test.description)}) << test.zone;
    }
}

TEST(SmartCatalogSetEditorTests, AStoredRangeHoldsItsLastDayAndNotTheNext)
{
    SystemZone zone("Asia/Tokyo");
    SmartCatalogSetEditor editor(newSet(), {});
    composeDayRule(editor, QStringLiteral("inclusive day range"), QDate(2024, 3, 1), QDate(2024, 3, 2));
    ASSERT_TRUE(editor.addRule());
    composeDayRule(editor, QStringLiteral("on or after day"), QDate(2024, 3, 1));
    ASSERT_TRUE(editor.addRule());
    // Rules are appended, so rules[0] is the range and rules[1] the open-ended rule. Each goes
    // into a set of its own below, so that one cannot affect the result of the other.
    CatalogSmartSet set = editor.draft();
    set.name = "Days";
    const CatalogSmartSet range{set.id, set.name, set.matchMode, {set.rules[0]}, 1, {}};
    const CatalogSmartSet after{set.id, set.name, set.matchMode, {set.rules[1]}, 1, {}};
    const auto matches = [](const CatalogSmartSet &rules, const QDateTime &captured) {
        BrowserItem item;
        item.id = Uuid::random();
        BrowserItemMetadata metadata;
        // The capture date is in seconds since the epoch, with the milliseconds as a fraction. The
        // first midnight is 1709218800.0, and the millisecond before it 1709218799.999.
        metadata.captureDate = static_cast<double>(captured.toMSecsSinceEpoch()) / 1000.0;
        item.metadata = metadata;
        const auto query = SmartCatalogSetEvaluator::Query::fromSet(rules, 1);
        const auto predicate = SmartCatalogSetEvaluator::makePredicate(*query);
        return (*predicate)(item, false);
    };
    const QTimeZone tokyo("Asia/Tokyo");
    const QDateTime firstMidnight(QDate(2024, 3, 1), QTime(0, 0), tokyo);
    // The range ends on 2 March, so the first instant outside it is midnight of 3 March.
    const QDateTime nextMidnight(QDate(2024, 3, 3), QTime(0, 0), tokyo);
    EXPECT_TRUE(matches(range, firstMidnight));
    EXPECT_TRUE(matches(range, nextMidnight.addMSecs(-1)));
    EXPECT_FALSE(matches(range, nextMidnight)) << "midnight after the range belongs to the next day";
    EXPECT_TRUE(matches(after, firstMidnight)) << "midnight is on or after its own day";
    EXPECT_FALSE(matches(after, firstMidnight.addMSecs(-1)));
}

TEST(SmartCatalogSetEditorTests, TheSaveActionsRefusalsShowAndTheEditorStaysOpen)
{
    CatalogSmartSet existing = newSet();
    existing.name = "Evenings";
    CatalogSmartSet own = newSet();
    own.name = "Mornings";
    own.rules = {CatalogSmartSetRule{CatalogSmartSetRule::Rating{CatalogSmartSetComparison::atLeast, 4}}};
    std::vector<CatalogSmartSet> stored;
    // validate() throws on a refused draft before push_back runs, so stored holds accepted sets
    // only. The list it checks against includes the edited set itself, as a catalog would.
    const auto save = [&](const CatalogSmartSet &draft) {
        stored.push_back(SmartCatalogSetEditing::validate(draft, {existing, own}));
    };

    SmartCatalogSetEditor editor(own, save);
    editor.show();
    const struct {
        const char *name;
        const char *error;
    } refusals[] = {
        {"  ", "Enter a name."},
        {" EVENINGS ", "A Smart Set already uses this name (names are case-insensitive)."},
    };
    for (const auto &refusal : refusals) {
        // keyClicks types into what the field already holds, so the name of the set or of the
        // previous round has to go first.
        editor.nameField()->clear();
        QTest::keyClicks(editor.nameField(), QString::fromUtf8(refusal.name));
        editor.save();
        EXPECT_EQ(editor.error(), QString::fromUtf8(refusal.error));
        EXPECT_TRUE(editor.isVisible());
        // Rejected is also the result of a dialog that has not finished yet. The check of
        // isVisible() is what shows that the editor stayed open.
        EXPECT_EQ(editor.result(), QDialog::Rejected);
    }
    EXPECT_TRUE(stored.empty());

    // Its own name, in another case only than before, is its own.
    editor.nameField()->clear();
    QTest::keyClicks(editor.nameField(), QStringLiteral("mornings"));
    // Button 1 stands for any rule and button 0 for all rules.
    editor.matchButtons()->button(1)->click();
    editor.saveButton()->click();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "mornings");
    EXPECT_EQ(stored[0].matchMode, CatalogSmartSetMatchMode::any());
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_FALSE(editor.isVisible());
}

TEST(SmartCatalogSetEditorTests, CancelAndEscapeCloseWithoutSaving)
{
    int saves = 0;
    CatalogSmartSet set = newSet();
    // One rule makes the set complete, so it is the Escape key and not a missing rule that keeps
    // the save action from running.
    set.rules = {CatalogSmartSetRule{CatalogSmartSetRule::Availability{}}};
    SmartCatalogSetEditor editor(set, [&](const CatalogSmartSet &) { ++saves; });
    editor.show();
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    EXPECT_EQ(saves, 0);
    // An unknown rule reads as what it is.
    EXPECT_EQ(SmartCatalogSetEditor::ruleDescription(CatalogSmartSetRule{CatalogSmartSetRule::Unknown{}}),
              QStringLiteral("Unsupported rule \u2014 preserved, not editable"));
}

} // namespace
} // namespace pondlark
