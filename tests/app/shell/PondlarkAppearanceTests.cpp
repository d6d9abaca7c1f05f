// The appearance setting: exact raw values only, and palettes that the whole application takes.
#include "shell/PondlarkAppearance.h"

#include "platform/UserDefaults.h"

#include <QApplication>
#include <QStyle>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Before anything is stored the key is missing, and that reads as system, as does each text that
// is not an exact raw value: "Dark" fails on its capital and " dark" on its leading space, so
// nothing is trimmed or case-folded.
TEST(PondlarkAppearance, OnlyTheExactRawValuesChooseAMode)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath("defaults.ini"));
    EXPECT_EQ(PondlarkAppearance::storedMode(defaults), PondlarkAppearanceMode::system);
    const std::vector<std::pair<QString, PondlarkAppearanceMode>> cases{
        {"light", PondlarkAppearanceMode::light}, {"dark", PondlarkAppearanceMode::dark},
        {"system", PondlarkAppearanceMode::system}, {"Dark", PondlarkAppearanceMode::system},
        {"", PondlarkAppearanceMode::system}, {" dark", PondlarkAppearanceMode::system}};
    for (const auto &[text, mode] : cases) {
        defaults.setString(PondlarkAppearance::defaultsKey, text);
        EXPECT_EQ(PondlarkAppearance::storedMode(defaults), mode) << text.toStdString();
    }
    // One comparison fixes the order of the modes, their titles and their raw values; a changed
    // raw value would make texts already stored read as system.
    QStringList titles;
    for (const PondlarkAppearanceMode mode : allAppearanceModes)
        titles << appearanceModeTitle(mode) + "=" + appearanceModeRawValue(mode);
    EXPECT_EQ(titles, (QStringList{"System=system", "Light=light", "Dark=dark"}));
}

TEST(PondlarkAppearance, EveryWindowTakesThePaletteOfTheMode)
{
    QWidget first;
    QWidget second;
    PondlarkAppearance::apply(PondlarkAppearanceMode::dark);
    // Delivers pending palette changes before the widgets are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(first.palette().color(QPalette::Window), PondlarkAppearance::darkPalette().color(QPalette::Window));
    EXPECT_EQ(second.palette().color(QPalette::Window), PondlarkAppearance::darkPalette().color(QPalette::Window));
    // Lightness runs from 0 to 255, so these bounds demand a truly dark and a truly light palette,
    // not merely matching ones.
    EXPECT_LT(PondlarkAppearance::darkPalette().color(QPalette::Window).lightness(), 64);
    PondlarkAppearance::apply(PondlarkAppearanceMode::light);
    QCoreApplication::processEvents();
    EXPECT_GT(first.palette().color(QPalette::Window).lightness(), 200);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    // The mode belongs to the whole application, so it is put back for the tests that follow.
    PondlarkAppearance::apply(PondlarkAppearanceMode::system);
}

} // namespace
} // namespace pondlark
