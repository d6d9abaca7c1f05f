// Sort entries, check marks and the direction button.
#include "window/ToolbarSortMenu.h"

#include "appearance/TintedIcon.h"
#include "appearance/ToolbarChromeColors.h"
#include "window/ToolbarIconButton.h"

#include <QAction>
#include <QActionGroup>
#include <QFont>
#include <QMenu>
#include <QToolButton>

namespace pondlark {

namespace {

using Key = BrowserSortKey;

const QString randomHelpText()
{
    // A free function has no tr of its own; going through the class files the text under its
    // translation context. As a function it is translated when the menu is built, not during
    // static initialisation.
    return ToolbarSortMenu::tr("Shuffle the visible items into a new random order. Choose it again for another "
                               "shuffle; New Presentation from Visible Items keeps the order you like.");
}

// A drawn menu indicator would not fit the 28-point square.
const QString borderlessMenuButtonStyle = QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }");

} // namespace

const std::vector<ToolbarSortGroup> &ToolbarSortMenu::groups()
{
    // Built on the first call and kept, so the titles stay in the language installed at that
    // moment. The order here is the order of the menu.
    static const std::vector<ToolbarSortGroup> table{
        {tr("Order"), {Key::manual, Key::random}},
        {tr("File"), {Key::fileName, Key::path, Key::volume, Key::fileType, Key::fileSize, Key::originalStatus}},
        {tr("Dates"), {Key::date, Key::captureDate, Key::createdDate, Key::modifiedDate}},
        {tr("Dimensions"), {Key::dimensions, Key::pixelWidth, Key::pixelHeight}},
        {tr("Catalog Fields"), {Key::rating, Key::label, Key::catalogSet, Key::keyword, Key::people, Key::place}},
        {tr("Metadata"), {Key::creator, Key::camera, Key::software, Key::aiGenerator}},
    };
    return table;
}

QString ToolbarSortMenu::menuHelpText(const ToolbarSortInputs &inputs)
{
    if (!inputs.canSort)
        return tr("Presentation order is fixed");
    // The two-argument arg replaces both places in one pass, so a title that happened to contain
    // "%2" would not be filled in again.
    return tr("Sort: %1, %2").arg(displayTitle(inputs.sortKey), inputs.sortAscending ? tr("ascending") : tr("descending"));
}

ToolbarSortMenu::ToolbarSortMenu(const ToolbarSortInputs &inputs, ToolbarSortActions actions, QWidget *parent)
    : QWidget(parent), inputs_(inputs), actions_(std::move(actions))
{
    // The children are placed by hand, without a layout: the menu button covers 0 to 28, a gap of
    // 4 follows, and the direction button covers 32 to 60, with 2 left over.
    setFixedSize(62, 28);
    menuButton_ = new QToolButton(this);
    menuButton_->setGeometry(0, 0, 28, 28);
    menuButton_->setAutoRaise(true);
    menuButton_->setFocusPolicy(Qt::NoFocus);
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setIconSize(QSize(ToolbarIconButton::symbolPixels, ToolbarIconButton::symbolPixels));
    menuButton_->setStyleSheet(borderlessMenuButtonStyle);

    // setMenu does not take ownership, so the button is made the menu's parent and deletes it.
    menu_ = new QMenu(menuButton_);
    // Action groups are exclusive by default: ticking one key unticks the last. The directions get
    // a group of their own, so that one key and one direction can be ticked together.
    auto *keyGroup = new QActionGroup(menu_);
    bool first = true;
    for (const ToolbarSortGroup &group : groups()) {
        if (!first)
            menu_->addSeparator();
        first = false;
        // A header entry of its own rather than a section, whose title not every style draws.
        QAction *header = menu_->addAction(group.title);
        header->setEnabled(false);
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        for (const Key key : group.keys) {
            QAction *entry = menu_->addAction(displayTitle(key));
            entry->setCheckable(true);
            keyGroup->addAction(entry);
            if (key == Key::random) {
                entry->setToolTip(randomHelpText());
                connect(entry, &QAction::triggered, this, [this] { reshuffle(); });
            } else {
                // The triggered signal comes from choosing an entry, not from setChecked, so
                // showInputs can move the marks without writing anything back through these
                // handlers.
                connect(entry, &QAction::triggered, this, [this, key] { selectSortKey(key); });
            }
            keyActions_.emplace_back(key, entry);
        }
    }
    menu_->setToolTipsVisible(true);
    menu_->addSeparator();
    auto *directionGroup = new QActionGroup(menu_);
    ascending_ = menu_->addAction(tr("Ascending"));
    descending_ = menu_->addAction(tr("Descending"));
    for (QAction *entry : {ascending_, descending_}) {
        entry->setCheckable(true);
        directionGroup->addAction(entry);
    }
    connect(ascending_, &QAction::triggered, this, [this] { setSortAscending(true); });
    connect(descending_, &QAction::triggered, this, [this] { setSortAscending(false); });
    menuButton_->setMenu(menu_);

    directionButton_ = new ToolbarIconButton(QStringLiteral("arrow.up"), QString(), this);
    directionButton_->move(32, 0);
    connect(directionButton_, &QToolButton::clicked, this, &ToolbarSortMenu::toggleSortDirection);

    // Colours go first because they fill directionIcons_, from which showInputs takes the
    // direction button's icon. That button starts with an empty tooltip, so the first showInputs
    // always sets both its text and its icon.
    applyColors(ToolbarChromeColors::resolve(palette()));
    showInputs();
}

QAction *ToolbarSortMenu::keyAction(BrowserSortKey key) const
{
    for (const auto &[entryKey, entry] : keyActions_)
        if (entryKey == key)
            return entry;
    // Reached for a key that no group lists.
    return nullptr;
}

void ToolbarSortMenu::setInputs(const ToolbarSortInputs &inputs)
{
    if (inputs.sortKey == inputs_.sortKey && inputs.sortAscending == inputs_.sortAscending &&
        inputs.canSort == inputs_.canSort)
        return;
    inputs_ = inputs;
    showInputs();
}

void ToolbarSortMenu::applyColors(const ToolbarChromeColors &colors)
{
    const int side = ToolbarIconButton::symbolPixels;
    menuButton_->setIcon(TintedIcon::make(QStringLiteral("arrow.up.arrow.down"), side, colors.secondaryText));
    // The direction symbol keeps its colour also while disabled.
    directionIcons_ = {TintedIcon::make(QStringLiteral("arrow.up"), side, colors.secondaryText),
                       TintedIcon::make(QStringLiteral("arrow.down"), side, colors.secondaryText)};
    // The icon must be set here as well, since showInputs replaces it only when the direction's
    // tooltip changes, which a change of colours does not cause.
    directionButton_->setIcon(directionIcons_[inputs_.sortAscending ? 0 : 1]);
}

void ToolbarSortMenu::selectSortKey(BrowserSortKey key)
{
    if (key != inputs_.sortKey) {
        // The new value is stored before the callback, so a window that answers with the same
        // inputs finds nothing to change. From file name descending, choosing date writes the key
        // date and then ascending; choosing date again writes only descending.
        inputs_.sortKey = key;
        if (actions_.setSortKey)
            actions_.setSortKey(key);
        inputs_.sortAscending = true;
        if (actions_.setSortAscending)
            actions_.setSortAscending(true);
    } else {
        inputs_.sortAscending = !inputs_.sortAscending;
        if (actions_.setSortAscending)
            actions_.setSortAscending(inputs_.sortAscending);
    }
    showInputs();
}

void ToolbarSortMenu::setSortAscending(bool ascending)
{
    // There is no test for an unchanged direction: choosing the ticked entry writes the same value
    // again.
    inputs_.sortAscending = ascending;
    if (actions_.setSortAscending)
        actions_.setSortAscending(ascending);
    showInputs();
}

void ToolbarSortMenu::toggleSortDirection()
{
    setSortAscending(!inputs_.sortAscending);
}

void ToolbarSortMenu::reshuffle()
{
    if (actions_.onReshuffleRandomSort)
        actions_.onReshuffleRandomSort();
    // Nothing was written here: the marks go back to what the bindings hold until the window answers.
    showInputs();
}

void ToolbarSortMenu::showInputs()
{
    // Each mark is read afresh because the group moves marks too. Going from date to file name,
    // ticking file name already unticks date, so nothing is left to do when the loop reaches date.
    for (const auto &[key, entry] : keyActions_)
        if (entry->isChecked() != (key == inputs_.sortKey))
            entry->setChecked(key == inputs_.sortKey);
    if (ascending_->isChecked() != inputs_.sortAscending)
        ascending_->setChecked(inputs_.sortAscending);
    // This mark must be the opposite of sortAscending, so equality is the mismatch that needs
    // correcting.
    if (descending_->isChecked() == inputs_.sortAscending)
        descending_->setChecked(!inputs_.sortAscending);

    const QString help = menuHelpText(inputs_);
    if (menuButton_->toolTip() != help)
        menuButton_->setToolTip(help);
    if (menuButton_->isEnabled() != inputs_.canSort)
        menuButton_->setEnabled(inputs_.canSort);

    // Manual order has no direction to flip, so only the button beside the menu goes off for it;
    // the menu itself depends on canSort alone.
    const bool canFlip = inputs_.canSort && inputs_.sortKey != Key::manual;
    if (directionButton_->isEnabled() != canFlip)
        directionButton_->setEnabled(canFlip);
    const QString directionHelp = inputs_.sortAscending ? tr("Sort Ascending") : tr("Sort Descending");
    // The tooltip doubles as the record of which direction is on display, so text and icon change
    // together.
    if (directionButton_->toolTip() != directionHelp) {
        directionButton_->setToolTip(directionHelp);
        directionButton_->setIcon(directionIcons_[inputs_.sortAscending ? 0 : 1]);
    }
}

} // namespace pondlark
