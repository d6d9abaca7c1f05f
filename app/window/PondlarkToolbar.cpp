// The bar's items, its two arrangements and its updates.
#include "window/PondlarkToolbar.h"

#include "appearance/TintedIcon.h"
#include "appearance/ToolbarChromeColors.h"
#include "window/ThumbnailSizeControl.h"
#include "window/ToolbarIconButton.h"
#include "window/ToolbarSearchField.h"
#include "window/ToolbarSortMenu.h"

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QHelpEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <utility>

namespace pondlark {

namespace {

// Builds every fixed item of the bar once and keeps them all as hidden or shown children, placed
// by hand instead of by a layout. The width picks an arrangement, slotsOf turns that and the
// working state into a row of slots, and arrange and placeSlots show and position the row. Values
// from the window pass through setInputs into inputs_ and on to the controls by showInputs, while
// clicks go out through actions_. The search field is the exception: it is deleted and rebuilt
// when the arrangement kind changes, so code that runs before the first arrange must allow for its
// being null.
constexpr double wideMinimumWidth = 1140.0;
// Exclusive, unlike the wide limit: a width of exactly 820 has no size control, while exactly 1140
// is already wide.
constexpr double compactSizeControlAbove = 820.0;

// A vertical line 20 high in the separator grey.
class ToolbarSeparator : public QWidget {
public:
    // The colour stays invalid until setColor, which the bar calls from applyColors before it is
    // first shown.
    explicit ToolbarSeparator(QWidget *parent) : QWidget(parent) { setFixedSize(1, 20); }
    void setColor(const QColor &color)
    {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), color_);
    }

private:
    QColor color_;
};

} // namespace

namespace {

// A small indeterminate spinner; it turns only while shown.
class WorkingIndicator : public QWidget {
public:
    explicit WorkingIndicator(QWidget *parent) : QWidget(parent), timer_(this)
    {
        setFixedSize(28, 28);
        timer_.setInterval(80);
        // Eight steps of 80 ms make one turn in 640 ms.
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            phase_ = (phase_ + 1) % spokes;
            update();
        });
    }
    void setColor(const QColor &color)
    {
        color_ = color;
        update();
    }

protected:
    // The progress text comes from the work, file names and all: shown as the letters it holds,
    // never read as markup.
    bool event(QEvent *event) override
    {
        // Returning true keeps the event from QWidget, whose default handling would show the raw
        // tooltip text, and that may be taken for rich text.
        if (event->type() == QEvent::ToolTip) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), plainHelpText(toolTip()), this);
            return true;
        }
        return QWidget::event(event);
    }
    // The timer follows the show and hide events, so an indicator left out of the row causes no
    // repaints.
    void showEvent(QShowEvent *) override { timer_.start(); }
    void hideEvent(QHideEvent *) override { timer_.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        for (int spoke = 0; spoke < spokes; ++spoke) {
            QColor color = color_;
            // The spoke at phase_ is the faintest and the one just before it the brightest. With
            // phase_ 3, spoke 3 gives 0 and alpha 0.25, while spoke 2 gives (2 - 3 + 8) % 8 = 7
            // and alpha about 0.91. Adding spokes keeps the remainder from going negative. On the
            // next step spoke 3 becomes the brightest, so the light runs clockwise.
            color.setAlphaF(0.25f + 0.75f * static_cast<float>((spoke - phase_ + spokes) % spokes) / spokes);
            painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -3.5), QPointF(0, -6.5));
            // The rotation adds up over the loop, 45 degrees a spoke, so the same short line is
            // drawn all the way round the centre.
            painter.rotate(360.0 / spokes);
        }
    }

private:
    static constexpr int spokes = 8;
    QTimer timer_;
    QColor color_;
    int phase_ = 0;
};

// The widget must not be null: a name that iconButton does not find would be dereferenced here.
void setEnabledIfChanged(QWidget *widget, bool enabled)
{
    if (widget->isEnabled() != enabled)
        widget->setEnabled(enabled);
}

void setEnabledIfChanged(QAction *action, bool enabled)
{
    if (action->isEnabled() != enabled)
        action->setEnabled(enabled);
}

// QWidget sends a ToolTipChange event on every setToolTip, even for the same text, so the
// comparison spares that on updates that change something else.
void setToolTipIfChanged(QWidget *widget, const QString &text)
{
    if (widget->toolTip() != text)
        widget->setToolTip(text);
}

struct ViewModeSegment {
    BrowserViewMode mode;
    const char *title;
    const char *symbol;
};

// The table stands outside the class, so its titles name the class's translation context in full;
// tr(segment.title) in the constructor looks them up there. The order is that of the buttons from
// the leading edge, and applyColors pairs icons with buttons by the same index.
constexpr std::array<ViewModeSegment, 3> viewModeSegments{{
    {BrowserViewMode::list, QT_TRANSLATE_NOOP("pondlark::PondlarkToolbar", "List"), "list.bullet"},
    {BrowserViewMode::thumbnails, QT_TRANSLATE_NOOP("pondlark::PondlarkToolbar", "Grid"), "square.grid.3x3"},
    {BrowserViewMode::media, QT_TRANSLATE_NOOP("pondlark::PondlarkToolbar", "Media"), "rectangle"},
}};

} // namespace

// For example, 1140 gives wide, 1139 compact with the size control, and 820 compact without it.
// The wide bar always has the control.
ToolbarArrangement ToolbarArrangement::forWidth(double width)
{
    if (width >= wideMinimumWidth)
        return {ToolbarArrangementKind::wide, true};
    return {ToolbarArrangementKind::compact, width > compactSizeControlAbove};
}

// The order matters: all items and the Actions menu must exist before applyColors and showInputs
// reach into them, and applyColors sets the widths of two buttons that arrange then uses for
// placing. The width at this point is only provisional, so the first resize may still switch the
// arrangement.
PondlarkToolbar::PondlarkToolbar(const ToolbarInputs &inputs, ToolbarActions actions, QWidget *parent)
    : QWidget(parent), inputs_(inputs), actions_(std::move(actions))
{
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The toggles' help texts follow the inputs; every other button's help text is its name.
    struct IconCommand {
        const char *name;
        const char *symbol;
        std::function<void()> ToolbarActions::*action;
    };
    // The names are also the lookup keys of iconButton, in their untranslated form. A name changed
    // here must be changed in showInputs and slotsOf as well.
    static const std::array<IconCommand, 12> iconCommands{{
        {"sidebar", "sidebar.left", &ToolbarActions::onToggleSidebar},
        {QT_TR_NOOP("Import"), "folder.badge.plus", &ToolbarActions::onImportImages},
        {QT_TR_NOOP("Open iView Catalog"), "externaldrive", &ToolbarActions::onOpenIViewCatalog},
        {QT_TR_NOOP("Save Catalog"), "square.and.arrow.down", &ToolbarActions::onSaveCatalog},
        {QT_TR_NOOP("Relink Original Folder"), "link", &ToolbarActions::onRelinkOriginals},
        {QT_TR_NOOP("Rotate Left"), "rotate.left", &ToolbarActions::onRotateLeft},
        {QT_TR_NOOP("Rotate Right"), "rotate.right", &ToolbarActions::onRotateRight},
        {QT_TR_NOOP("Flip Horizontal"), "arrow.left.and.right", &ToolbarActions::onFlipHorizontal},
        {QT_TR_NOOP("Flip Vertical"), "arrow.up.and.down", &ToolbarActions::onFlipVertical},
        {QT_TR_NOOP("Reset Orientation"), "arrow.counterclockwise", &ToolbarActions::onResetOrientation},
        {QT_TR_NOOP("Run Presentation"), "play.rectangle", &ToolbarActions::onRunSlideshow},
        {"inspector", "sidebar.right", &ToolbarActions::onToggleMetadata},
    }};
    for (const IconCommand &command : iconCommands) {
        const QString name = QString::fromLatin1(command.name);
        // The two toggles are made with an empty help text, because their names are keys and not
        // words for the user; showInputs fills it in.
        const bool toggle = name == QLatin1String("sidebar") || name == QLatin1String("inspector");
        addIconButton(name, QString::fromLatin1(command.symbol), toggle ? QString() : tr(command.name), command.action);
    }
    // The wide row uses separators_[0] to [4], the compact row only [0].
    for (int index = 0; index < 5; ++index)
        addSeparator();

    viewModeSwitch_ = new QWidget(this);
    viewModeSwitch_->setFixedSize(160, 28);
    viewModeSwitch_->setToolTip(tr("View Mode"));
    auto *segments = new QHBoxLayout(viewModeSwitch_);
    segments->setContentsMargins(0, 2, 0, 2);
    segments->setSpacing(0);
    viewModeGroup_ = new QButtonGroup(viewModeSwitch_);
    viewModeGroup_->setExclusive(true);
    for (const ViewModeSegment &segment : viewModeSegments) {
        auto *button = new QToolButton(viewModeSwitch_);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setText(tr(segment.title));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(12, 12));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        segments->addWidget(button);
        // The enum value serves as the button's id, which lets the click handler cast it back and
        // showInputs find the button for a mode.
        viewModeGroup_->addButton(button, static_cast<int>(segment.mode));
    }
    // idClicked comes from clicks and not from setChecked, so showInputs can check a button
    // without calling the window back. A click on the segment already chosen reports its mode
    // again.
    connect(viewModeGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        const auto mode = static_cast<BrowserViewMode>(id);
        // Stored before the window is told: if it answers with the same values, setInputs finds
        // nothing changed, and if it answers with the old mode, the difference is seen and the
        // switch goes back.
        inputs_.viewMode = mode;
        if (actions_.setViewMode)
            actions_.setViewMode(mode);
        showInputs();
    });
    allItems_.push_back(viewModeSwitch_);

    compareButton_ = new QPushButton(tr("Compare"), this);
    compareButton_->setFocusPolicy(Qt::NoFocus);
    compareButton_->setToolTip(
        tr("Select exactly two images to compare. The primary selection starts as the reference."));
    compareButton_->setIconSize(QSize(14, 14));
    connect(compareButton_, &QPushButton::clicked, this, [this] { call(actions_.onCompare); });
    allItems_.push_back(compareButton_);

    familyReviewButton_ = new QPushButton(this);
    familyReviewButton_->setFocusPolicy(Qt::NoFocus);
    familyReviewButton_->setToolTip(tr("Review Image Families and Provenance"));
    familyReviewButton_->setIconSize(QSize(14, 14));
    connect(familyReviewButton_, &QPushButton::clicked, this, [this] { call(actions_.onReviewFamilies); });
    allItems_.push_back(familyReviewButton_);

    // The menu is given its own small set of values, not the bar's inputs. Both setters store the
    // choice in inputs_ before passing it on, as the view mode switch does.
    sortMenu_ = new ToolbarSortMenu({inputs_.sortKey, inputs_.sortAscending, inputs_.canSort},
                                    {[this](BrowserSortKey key) {
                                         inputs_.sortKey = key;
                                         if (actions_.setSortKey)
                                             actions_.setSortKey(key);
                                     },
                                     [this](bool ascending) {
                                         inputs_.sortAscending = ascending;
                                         if (actions_.setSortAscending)
                                             actions_.setSortAscending(ascending);
                                     },
                                     [this] { call(actions_.onReshuffleRandomSort); }},
                                    this);
    allItems_.push_back(sortMenu_);

    sizeControl_ = new ThumbnailSizeControl(inputs_.thumbnailSize, [this](qint64 size) {
        if (actions_.onThumbnailSizeChange)
            actions_.onThumbnailSizeChange(size);
    }, this);
    allItems_.push_back(sizeControl_);

    workingIndicator_ = new WorkingIndicator(this);
    allItems_.push_back(workingIndicator_);

    buildActionsMenu();

    // Everything starts explicitly hidden, and arrange then shows just what the row holds. The
    // search field is not in allItems_, since that list would keep a dangling pointer after the
    // field is replaced.
    for (QWidget *item : allItems_)
        item->hide();
    applyColors();
    showInputs();
    arrange(true);
}

// Left to QWidget's destructor, the field would be deleted with the other children only after
// inputs_ and actions_ are gone, and its callbacks use both.
PondlarkToolbar::~PondlarkToolbar()
{
    // While the bar is still whole, so that the field's last focus report reaches a live owner.
    delete std::exchange(searchField_, nullptr);
}

ToolbarIconButton *PondlarkToolbar::addIconButton(const QString &name, const QString &symbol, const QString &help,
                                                  std::function<void()> ToolbarActions::*action)
{
    auto *button = new ToolbarIconButton(symbol, help, this);
    // Captures the member pointer and not the function, so the callback is looked up in actions_
    // at the time of the click.
    connect(button, &QToolButton::clicked, this, [this, action] { call(actions_.*action); });
    iconButtons_.push_back({name, button});
    allItems_.push_back(button);
    return button;
}

QWidget *PondlarkToolbar::addSeparator()
{
    auto *separator = new ToolbarSeparator(this);
    separators_.push_back(separator);
    allItems_.push_back(separator);
    return separator;
}

// Holds the commands that lose their icon button in the compact row. Presentation and relinking
// are in the menu and on the compact bar alike, so showInputs keeps the button and the entry of
// each in step. Import and Open iView Catalog need no stored action, as nothing here disables
// them.
void PondlarkToolbar::buildActionsMenu()
{
    actionsButton_ = new QToolButton(this);
    actionsButton_->setFixedSize(28, 28);
    actionsButton_->setAutoRaise(true);
    actionsButton_->setFocusPolicy(Qt::NoFocus);
    actionsButton_->setPopupMode(QToolButton::InstantPopup);
    actionsButton_->setIconSize(QSize(17, 17));
    actionsButton_->setToolTip(tr("Actions"));
    // Removes the arrow that a button with a menu draws, leaving the icon alone in the 28 by 28
    // square.
    actionsButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    actionsMenu_ = new QMenu(actionsButton_);
    const auto add = [this](const QString &title, std::function<void()> ToolbarActions::*action) {
        QAction *entry = actionsMenu_->addAction(title);
        connect(entry, &QAction::triggered, this, [this, action] { call(actions_.*action); });
        return entry;
    };
    add(tr("Import"), &ToolbarActions::onImportImages);
    add(tr("Open iView Catalog"), &ToolbarActions::onOpenIViewCatalog);
    saveAction_ = add(tr("Save Catalog"), &ToolbarActions::onSaveCatalog);
    reviewAction_ = add(tr("Review Image Families and Provenance"), &ToolbarActions::onReviewFamilies);
    actionsMenu_->addSeparator();
    runAction_ = add(tr("Run Presentation"), &ToolbarActions::onRunSlideshow);
    relinkAction_ = add(tr("Relink Original Folder"), &ToolbarActions::onRelinkOriginals);
    actionsMenu_->addSeparator();
    // The elements of a braced list are evaluated from left to right, so the entries enter the
    // menu in the order written.
    orientationActions_ = {add(tr("Rotate Left"), &ToolbarActions::onRotateLeft),
                           add(tr("Rotate Right"), &ToolbarActions::onRotateRight),
                           add(tr("Flip Horizontal"), &ToolbarActions::onFlipHorizontal),
                           add(tr("Flip Vertical"), &ToolbarActions::onFlipVertical),
                           add(tr("Reset Orientation"), &ToolbarActions::onResetOrientation)};
    actionsButton_->setMenu(actionsMenu_);
    allItems_.push_back(actionsButton_);
}

// Compares with the untranslated key, case included, and returns null for an unknown name. The
// list is short enough for a plain search.
ToolbarIconButton *PondlarkToolbar::iconButton(const QString &name) const
{
    for (const NamedButton &entry : iconButtons_)
        if (entry.name == name)
            return entry.button;
    return nullptr;
}

// Calling an empty std::function would throw, so the window may leave out any command it does not
// support.
void PondlarkToolbar::call(const std::function<void()> &action) const
{
    if (action)
        action();
}

QSize PondlarkToolbar::sizeHint() const
{
    return {static_cast<int>(wideMinimumWidth), barHeight};
}

QSize PondlarkToolbar::minimumSizeHint() const
{
    // Never a reason for the window to grow: what does not fit is cut off.
    return {0, barHeight};
}

// The equality check ends the round trip after an edit that the bar has already stored in inputs_.
void PondlarkToolbar::setInputs(const ToolbarInputs &inputs)
{
    if (inputs == inputs_)
        return;
    // Compared before inputs_ is overwritten. The indicator is the only item whose place in the
    // row depends on the inputs, so other changes need no new arrangement.
    const bool indicatorChanged = inputs.isWorking != inputs_.isWorking;
    inputs_ = inputs;
    showInputs();
    // Forced, because the width and so the arrangement are the same as before; without it the
    // items would only be moved and the indicator's visibility would not change.
    if (indicatorChanged)
        arrange(true);
}

// Brings every control in line with inputs_ and changes nothing in it. It is safe to repeat, and
// runs after a view mode click as well as after setInputs.
void PondlarkToolbar::showInputs()
{
    setToolTipIfChanged(iconButton(QStringLiteral("sidebar")),
                        inputs_.isSidebarVisible ? tr("Hide Navigation Sidebar") : tr("Show Navigation Sidebar"));
    setToolTipIfChanged(iconButton(QStringLiteral("inspector")),
                        inputs_.isMetadataVisible ? tr("Hide Metadata Inspector") : tr("Show Metadata Inspector"));
    setEnabledIfChanged(iconButton(QStringLiteral("Save Catalog")), inputs_.canSaveCatalog);
    setEnabledIfChanged(saveAction_, inputs_.canSaveCatalog);
    setEnabledIfChanged(iconButton(QStringLiteral("Run Presentation")), inputs_.canRunPresentation);
    setEnabledIfChanged(runAction_, inputs_.canRunPresentation);
    setEnabledIfChanged(iconButton(QStringLiteral("Relink Original Folder")), inputs_.canRelinkOriginals);
    setEnabledIfChanged(relinkAction_, inputs_.canRelinkOriginals);
    for (const QString &name : {QStringLiteral("Rotate Left"), QStringLiteral("Rotate Right"),
                                QStringLiteral("Flip Horizontal"), QStringLiteral("Flip Vertical"),
                                QStringLiteral("Reset Orientation")})
        setEnabledIfChanged(iconButton(name), inputs_.canRotateSelected);
    for (QAction *entry : orientationActions_)
        setEnabledIfChanged(entry, inputs_.canRotateSelected);
    setEnabledIfChanged(compareButton_, inputs_.canCompare);
    setEnabledIfChanged(familyReviewButton_, inputs_.canReviewFamilies);
    setEnabledIfChanged(reviewAction_, inputs_.canReviewFamilies);
    // The text is shown by WorkingIndicator's own tooltip handling; without progress text a
    // general word stands in.
    setToolTipIfChanged(workingIndicator_, inputs_.workProgressText.value_or(tr("Working")));

    // Checking one button unchecks the previous one, as the group is exclusive. A mode without a
    // segment yields null and leaves the switch as it is.
    QAbstractButton *mode = viewModeGroup_->button(static_cast<int>(inputs_.viewMode));
    if (mode && !mode->isChecked())
        mode->setChecked(true);

    sortMenu_->setInputs({inputs_.sortKey, inputs_.sortAscending, inputs_.canSort});
    sizeControl_->setThumbnailSize(inputs_.thumbnailSize);
    // Null while the constructor runs showInputs, and while an old field is being deleted. A new
    // field is given the same three values when it is made.
    if (searchField_)
        searchField_->setInputs({inputs_.searchQuery, inputs_.searchSessionID, inputs_.searchQueryAssignmentRevision});
}

// Runs at construction and on every palette change. Icons are drawn in a fixed tint, so they have
// to be made again for new colours.
void PondlarkToolbar::applyColors()
{
    const ToolbarChromeColors colors = ToolbarChromeColors::resolve(palette());
    background_ = colors.background;
    separatorColor_ = colors.separator;
    for (const NamedButton &entry : iconButtons_)
        entry.button->applyColors(colors);
    // The list holds plain QWidget pointers because ToolbarSeparator is known only in this file.
    // The cast holds as long as addSeparator alone fills the list; the same goes for
    // workingIndicator_ below.
    for (QWidget *separator : separators_)
        static_cast<ToolbarSeparator *>(separator)->setColor(colors.separator);
    static_cast<WorkingIndicator *>(workingIndicator_)->setColor(colors.secondaryText);
    sortMenu_->applyColors(colors);
    sizeControl_->applyColors(colors);
    if (searchField_)
        searchField_->applyColors(colors);
    actionsButton_->setIcon(TintedIcon::make(QStringLiteral("ellipsis.circle"), 17, colors.secondaryText));
    // The group returns its buttons in the order they were added, which is the order of
    // viewModeSegments.
    const QList<QAbstractButton *> segments = viewModeGroup_->buttons();
    for (std::size_t index = 0; index < viewModeSegments.size(); ++index)
        segments[static_cast<qsizetype>(index)]->setIcon(
            TintedIcon::make(QString::fromLatin1(viewModeSegments[index].symbol), 12, colors.secondaryText));
    compareButton_->setIcon(
        TintedIcon::make(QStringLiteral("rectangle.split.2x1"), 14, colors.secondaryText, colors.subtleFill));
    familyReviewButton_->setIcon(TintedIcon::make(QStringLiteral("point.3.connected.trianglepath.dotted"), 14,
                                                  colors.secondaryText, colors.subtleFill));
    // Done after the icons are set, since the size hint counts the icon. Only the width is taken
    // from the hint; the height is fixed to match the other items.
    for (QPushButton *button : {compareButton_, familyReviewButton_})
        button->setFixedSize(button->sizeHint().width(), 28);
    update();
}

void PondlarkToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    // The one-pixel line along the bottom edge, drawn over the background.
    painter.fillRect(QRect(0, height() - 1, width(), 1), separatorColor_);
}

void PondlarkToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(false);
}

void PondlarkToolbar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

// The row from the leading edge, built afresh on each call because searchField_ and isWorking
// change. A null widget means flexible space, so the search field must exist before this is
// called, or its slot would be laid out as a gap.
std::vector<PondlarkToolbar::Slot> PondlarkToolbar::slotsOf(const ToolbarArrangement &arrangement) const
{
    const auto button = [this](const char *name) { return Slot{iconButton(QString::fromLatin1(name))}; };
    std::vector<Slot> row;
    if (arrangement.kind == ToolbarArrangementKind::wide) {
        // {nullptr, 0} is the space that takes up the spare width and pushes what follows to the
        // trailing edge; here it may shrink to nothing, in the compact row to 8.
        row = {button("sidebar"), {separators_[0]}, button("Import"), button("Open iView Catalog"),
               button("Save Catalog"), {separators_[1]}, {searchField_}, {nullptr, 0}, {viewModeSwitch_},
               {compareButton_}, {familyReviewButton_}, {sortMenu_}, {sizeControl_}, {separators_[2]}};
        if (inputs_.isWorking)
            row.push_back({workingIndicator_});
        for (const Slot &slot : std::vector<Slot>{
                 button("Relink Original Folder"), {separators_[3]}, button("Rotate Left"), button("Rotate Right"),
                 button("Flip Horizontal"), button("Flip Vertical"), button("Reset Orientation"),
                 {separators_[4]}, button("Run Presentation"), button("inspector")})
            row.push_back(slot);
        return row;
    }
    // The family review button is left out here and remains reachable through the Actions menu.
    row = {button("sidebar"), {actionsButton_}, {separators_[0]}, {searchField_}, {nullptr, 8}, {viewModeSwitch_},
           {compareButton_}, {sortMenu_}};
    if (arrangement.showsThumbnailSizeControl)
        row.push_back({sizeControl_});
    if (inputs_.isWorking)
        row.push_back({workingIndicator_});
    for (const Slot &slot : std::vector<Slot>{button("Relink Original Folder"), button("Run Presentation"),
                                               button("inspector")})
        row.push_back(slot);
    return row;
}

void PondlarkToolbar::arrange(bool force)
{
    const ToolbarArrangement wanted = ToolbarArrangement::forWidth(static_cast<double>(width()));
    // arranged_ is needed because arrangement_ starts out as wide: a bar that is wide from the
    // start would otherwise count as unchanged and never get a search field.
    const bool kindChanged = !arranged_ || wanted.kind != arrangement_.kind;
    // The common case while the window is dragged: the same items stay shown and only move. Going
    // from 830 to 810 does not end here, since the size control has to go, but the kind is the
    // same and the search field is kept.
    if (!force && !kindChanged && wanted == arrangement_ && arranged_) {
        placeSlots(slotsOf(arrangement_));
        return;
    }
    arrangement_ = wanted;
    arranged_ = true;
    // Each arrangement has its own search field; a new one starts from the window's query.
    if (kindChanged)
        replaceSearchField();
    // Taken only after the search field has been replaced; an earlier row would hold the deleted
    // one.
    const std::vector<Slot> row = slotsOf(arrangement_);
    for (QWidget *item : allItems_) {
        const bool shown = std::any_of(row.begin(), row.end(), [item](const Slot &slot) { return slot.widget == item; });
        // isVisibleTo tells whether the item would show if the bar did, so this also works before
        // the bar itself is on screen, where isVisible would be false for every item.
        if (item->isVisibleTo(this) != shown)
            item->setVisible(shown);
    }
    placeSlots(row);
}

// Places the row by hand, with the spare width going to the flexible slot. At width 900 with 12
// slots and widgets of 640 in all, the gaps take 11 * 8 = 88, so fixed is 728 and spare is 900 -
// 32 - 728 - 8 = 132. The space becomes 140 long, and the last widget ends at 16 + 640 + 88 + 140
// = 884, one inset from the edge.
void PondlarkToolbar::placeSlots(const std::vector<Slot> &row)
{
    int fixed = 0;
    int flexibleMinimum = 0;
    for (const Slot &slot : row) {
        if (slot.widget)
            fixed += slot.widget->width();
        else
            flexibleMinimum += slot.flexibleMinimum;
    }
    fixed += itemSpacing * (static_cast<int>(row.size()) - 1);
    // Negative when the bar is too narrow. It is then counted as 0 below, so the items keep their
    // widths and gaps and the last ones run past the trailing edge.
    const int spare = width() - 2 * edgeInset - fixed - flexibleMinimum;
    int x = edgeInset;
    for (const Slot &slot : row) {
        if (!slot.widget) {
            // The whole spare width goes to each flexible slot, which adds up only because either
            // row has exactly one.
            x += slot.flexibleMinimum + std::max(0, spare) + itemSpacing;
            continue;
        }
        // Centres each item by its own height: one 28 high sits at y = 10, a separator 20 high at
        // y = 14.
        slot.widget->move(x, (barHeight - slot.widget->height()) / 2);
        x += slot.widget->width() + itemSpacing;
    }
}

// Only inputs_ carries over to the new field, so the query survives the switch because the
// callback below stores each edit there.
void PondlarkToolbar::replaceSearchField()
{
    // The member is null before the old field is deleted, so a focus report that leads the window
    // back into showInputs or applyColors skips the dying field.
    delete std::exchange(searchField_, nullptr);
    searchField_ = new ToolbarSearchField(
        {inputs_.searchQuery, inputs_.searchSessionID, inputs_.searchQueryAssignmentRevision},
        {[this](const QString &query) {
             inputs_.searchQuery = query;
             if (actions_.setSearchQuery)
                 actions_.setSearchQuery(query);
         },
         [this] { call(actions_.onSearchSubmitted); },
         [this](bool focused) {
             if (actions_.onSearchFocusChange)
                 actions_.onSearchFocusChange(focused);
         }},
        this);
    // A child created after its parent is on screen stays hidden until shown, and arrange does not
    // do it, as the field is not in allItems_.
    searchField_->show();
}

// Read from the slots and not from the widgets' visibility, so the answer holds even while the bar
// is hidden. The flexible space is left out.
std::vector<QWidget *> PondlarkToolbar::shownItems() const
{
    std::vector<QWidget *> shown;
    for (const Slot &slot : slotsOf(arrangement_))
        if (slot.widget)
            shown.push_back(slot.widget);
    return shown;
}

} // namespace pondlark
