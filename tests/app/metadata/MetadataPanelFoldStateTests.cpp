// Folding of the metadata panel as stored in the settings, and the notes-only preset.
#include "metadata/MetadataPanelFoldState.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Section = MetadataPanelSection;
using Sections = MetadataPanelFoldState::Sections;

// Checks that the panel's folding and its notes-only preset are kept in the settings under three
// keys: the folded sections, the active preset and the folding saved when the preset began. The
// tests write raw values or drive a state object, then read the keys back or load a second state
// from the same defaults. Applying the preset saves the user's folding; clearing it gives that
// folding back and removes the preset's two keys.
const QString collapsedKey = QStringLiteral("metadataPanelCollapsedSections");
const QString presetKey = QStringLiteral("metadataPanelActivePreset");
const QString savedKey = QStringLiteral("metadataPanelPresetSavedCollapsedSections");

class MetadataPanelFoldStateTests : public ::testing::Test {
protected:
    // Has to stay before the defaults: members are built in this order, and the settings path is
    // taken from the folder.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("settings.ini"))};
};

TEST_F(MetadataPanelFoldStateTests, ToggleStoresSortedRawValues)
{
    MetadataPanelFoldState state(defaults);
    EXPECT_TRUE(state.collapsedSections().empty());
    EXPECT_EQ(state.activePreset(), std::nullopt);

    int changes = 0;
    QObject::connect(&state, &MetadataPanelFoldState::changed, [&] { ++changes; });
    // Written after the state was loaded, so the state knows of no preset. Its next store has to
    // remove the key, not just leave it alone.
    defaults.setString(presetKey, QStringLiteral("left over"));
    state.toggle(Section::gps);
    EXPECT_EQ(defaults.stringListValue(collapsedKey), QStringList{QStringLiteral("gps")});
    EXPECT_FALSE(defaults.contains(presetKey));
    EXPECT_FALSE(defaults.contains(savedKey));
    state.toggle(Section::camera);
    EXPECT_EQ(defaults.stringListValue(collapsedKey),
              (QStringList{QStringLiteral("camera"), QStringLiteral("gps")}));
    state.toggle(Section::gps);
    state.toggle(Section::camera);
    EXPECT_EQ(defaults.stringListValue(collapsedKey), QStringList{});
    EXPECT_EQ(changes, 4);
}

TEST_F(MetadataPanelFoldStateTests, LoadingSkipsUnknownTextsAndInexactPresets)
{
    // Raw values match by exact case: "Camera" is skipped while "camera" is taken, and "NotesOnly"
    // below is no preset even with a saved folding beside it.
    defaults.setStringList(collapsedKey,
                           {QStringLiteral("dates"), QStringLiteral("camera"), QStringLiteral("Camera")});
    defaults.setString(presetKey, QStringLiteral("NotesOnly"));
    defaults.setStringList(savedKey, {QStringLiteral("gps")});
    const MetadataPanelFoldState loaded(defaults);
    EXPECT_EQ(loaded.collapsedSections(), (Sections{Section::camera, Section::dates}));
    EXPECT_EQ(loaded.activePreset(), std::nullopt);

    defaults.setString(presetKey, QStringLiteral("notesOnly"));
    defaults.remove(savedKey);
    MetadataPanelFoldState preset(defaults);
    EXPECT_EQ(preset.activePreset(), MetadataPanelFoldPreset::notesOnly);
    // No saved folding stored: clearing restores nothing folded.
    preset.clearPreset();
    EXPECT_TRUE(preset.collapsedSections().empty());
}

TEST_F(MetadataPanelFoldStateTests, NotesOnlyRemembersTheUsersFoldingOnce)
{
    MetadataPanelFoldState state(defaults);
    state.toggle(Section::camera);
    state.toggle(Section::gps);

    state.applyNotesOnlyPreset();
    Sections allButNotes(allMetadataPanelSections.begin(), allMetadataPanelSections.end());
    allButNotes.erase(Section::notes);
    EXPECT_EQ(state.collapsedSections(), allButNotes);
    EXPECT_EQ(defaults.stringValue(presetKey), QStringLiteral("notesOnly"));
    EXPECT_EQ(defaults.stringListValue(savedKey),
              (QStringList{QStringLiteral("camera"), QStringLiteral("gps")}));

    // The folding is now everything but Notes. Saving it a second time would overwrite camera and
    // gps, the folding to give back.
    state.applyNotesOnlyPreset();
    EXPECT_EQ(defaults.stringListValue(savedKey),
              (QStringList{QStringLiteral("camera"), QStringLiteral("gps")}));
    state.toggle(Section::notes);
    EXPECT_TRUE(state.collapsedSections().contains(Section::notes));
    EXPECT_EQ(state.activePreset(), MetadataPanelFoldPreset::notesOnly);

    // The preset survives a relaunch with the folding it waits to give back.
    MetadataPanelFoldState relaunched(defaults);
    // The preset folded eight sections and the toggle of Notes added the ninth.
    EXPECT_EQ(relaunched.collapsedSections().size(), 9u);
    relaunched.clearPreset();
    EXPECT_EQ(relaunched.collapsedSections(), (Sections{Section::camera, Section::gps}));
    EXPECT_FALSE(defaults.contains(presetKey));
    EXPECT_FALSE(defaults.contains(savedKey));
}

TEST_F(MetadataPanelFoldStateTests, ClearingWithoutAPresetWritesNothing)
{
    // The unknown text loads as nothing folded, so a needless store would replace it with an empty
    // list and show up below.
    defaults.setStringList(collapsedKey, {QStringLiteral("nonsense")});
    MetadataPanelFoldState state(defaults);
    int changes = 0;
    QObject::connect(&state, &MetadataPanelFoldState::changed, [&] { ++changes; });
    state.clearPreset();
    EXPECT_EQ(defaults.stringListValue(collapsedKey), QStringList{QStringLiteral("nonsense")});
    EXPECT_EQ(changes, 0);
}

} // namespace
} // namespace pondlark
