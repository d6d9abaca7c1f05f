// The action bar's state and controls.
#include "window/SelectionActionBar.h"

#include "appearance/AppPalette.h"
#include "appearance/TintedIcon.h"
#include "appearance/ToolbarChromeColors.h"
#include "browser/BrowserViewMode.h"
#include "browser/CatalogBrowserModel.h"
#include "window/ToolbarIconButton.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace pondlark {

namespace {

// The stars' yellow, a little deeper in the light appearance so it reads on the light bar.
QColor starYellow(const QPalette &palette)
{
    return AppPalette::isDark(palette) ? QColor(255, 214, 10) : QColor(255, 190, 0);
}

// A hairline in the separator grey; its colour is set with the bar's.
QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    // applyColors finds the dividers by this name, so the two strings must match.
    line->setObjectName(QStringLiteral("actionBarDivider"));
    line->setFixedSize(1, SelectionActionBar::dividerHeight);
    // A plain widget fills its background only with this set; the fill takes the Window colour of
    // the line's palette.
    line->setAutoFillBackground(true);
    return line;
}

} // namespace

// MARK: state

QString SelectionActionBarState::displayName(const BrowserItem &item)
{
    if (item.fileURL) {
        // A path that ends in a slash has an empty last component, so such an item falls through
        // to its title.
        const QString name = QFileInfo(item.fileURL->path()).fileName();
        if (!name.isEmpty())
            return name;
    }
    return item.title;
}

// Gives "Unrated" for 0 and "3 of 5" for 3; apply uses the text as the accessible description of
// the whole star row.
QString SelectionActionBarState::ratingValueText() const
{
    return rating == 0 ? QStringLiteral("Unrated") : QString::number(rating) + QStringLiteral(" of 5");
}

QString SelectionActionBarState::ratingHelpText() const
{
    return canTransform() ? QStringLiteral("Rating of the active image. Click a star to rate all selected images; "
                                           "click the current star to clear.")
                          : QStringLiteral("Select images to rate them.");
}

// An active saved slideshow hides the bar in either mode. Otherwise media mode is enough by
// itself, and outside it the browser must be showing thumbnails.
bool SelectionActionBarState::isShown(const CatalogBrowserModel &model)
{
    return !model.filters().activeSavedSlideshowID() &&
           (model.viewMode() == BrowserViewMode::media || model.browserViewMode() == BrowserViewMode::thumbnails);
}

// Copies what the bar needs out of the model at this moment. The result does not follow later
// changes, so a new state has to be made and passed to apply after each of them.
SelectionActionBarState SelectionActionBarState::make(CatalogBrowserModel &model,
                                                      const std::optional<BrowserItem> &mediaItem,
                                                      bool canRenameOriginals)
{
    SelectionActionBarState state;
    const bool isMedia = model.viewMode() == BrowserViewMode::media;
    // Media mode counts the shown item alone: with five items selected the count is still 1, so
    // canSync, which needs two, is false.
    state.selectionCount = isMedia ? (mediaItem ? 1 : 0) : model.selection().selectionCount();
    // Media mode without an item falls back to the selected item. Its rating then still fills the
    // stars, although the count of 0 keeps the controls disabled.
    state.activeItem = isMedia && mediaItem ? mediaItem : model.selection().resolveSelectedItem();
    // 0 stands for a missing active item as well as for an unrated one.
    state.rating = state.activeItem ? state.activeItem->rating : 0;
    state.canRename = canRenameOriginals;
    state.hasSelectedItemID = model.selection().selectedItemID().has_value();
    // The active item is tested too because its file name goes into the text.
    if (state.selectionCount == 1 && state.canRename && state.activeItem)
        state.renameHelpText = QStringLiteral("Rename “") + displayName(*state.activeItem) +
                               QStringLiteral("”… Opens the rename preview and confirmation; the original file is "
                                              "renamed, not the catalog title.");
    else
        state.renameHelpText =
            QStringLiteral("Rename original file… Select exactly one image with an available original.");
    return state;
}

// MARK: bar

SelectionActionBar::SelectionActionBar(Actions actions, QWidget *parent)
    : QWidget(parent), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("selectionActionBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(spacing);

    // symbol and help go to the button's constructor, while label becomes its accessible name. run
    // receives the actions as an argument, so the entries capture nothing.
    struct Transform {
        const char *symbol;
        const char *help;
        const char *label;
        std::function<void(const Actions &)> run;
    };
    // The order matters: apply enables indexes 0 and 1 by the rotate action and indexes 2 and 3 by
    // the flip action, and transformButtons promises the same sequence. Left is -90 degrees, and
    // true flips horizontally.
    const std::array<Transform, 4> transforms{{
        {"rotate.left", "Rotate Left (Ctrl+[) — non-destructive; originals are unchanged.", "Rotate Left",
         [](const Actions &a) { a.rotate(-90); }},
        {"rotate.right", "Rotate Right (Ctrl+]) — non-destructive; originals are unchanged.", "Rotate Right",
         [](const Actions &a) { a.rotate(90); }},
        {"arrow.left.and.right.righttriangle.left.righttriangle.right",
         "Flip Horizontal — non-destructive; originals are unchanged.", "Flip Horizontal",
         [](const Actions &a) { a.flip(true); }},
        {"arrow.up.and.down.righttriangle.up.righttriangle.down",
         "Flip Vertical — non-destructive; originals are unchanged.", "Flip Vertical",
         [](const Actions &a) { a.flip(false); }},
    }};
    auto *transformRow = new QHBoxLayout;
    transformRow->setSpacing(transformSpacing);
    for (std::size_t index = 0; index < transforms.size(); ++index) {
        const Transform &transform = transforms[index];
        auto *button = new ToolbarIconButton(QString::fromUtf8(transform.symbol), QString::fromUtf8(transform.help), this);
        button->setAccessibleName(QString::fromUtf8(transform.label));
        // run is copied into the handler because the table ends with the constructor, while
        // actions_ is read through this at the time of the click.
        connect(button, &QToolButton::clicked, this, [this, run = transform.run] { run(actions_); });
        transforms_[index] = button;
        transformRow->addWidget(button);
    }
    row->addLayout(transformRow);
    row->addWidget(divider(this));

    rating_ = new QWidget(this);
    rating_->setAccessibleName(QStringLiteral("Rating"));
    auto *starRow = new QHBoxLayout(rating_);
    starRow->setContentsMargins(0, 0, 0, 0);
    starRow->setSpacing(starSpacing);
    // Stars count from 1 and the array from 0, so star 1 is kept in stars_[0].
    for (int star = 1; star <= 5; ++star) {
        auto *button = new QToolButton(rating_);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(ToolbarIconButton::symbolPixels, ToolbarIconButton::symbolPixels));
        button->setAccessibleName(QString::number(star) + (star == 1 ? QStringLiteral(" star") : QStringLiteral(" stars")));
        // Pressing the current rating clears it; the edit applies to every selected item.
        connect(button, &QToolButton::clicked, this, [this, star] {
            // The rating is read at the click, not at the connection: with a rating of 3, star 3
            // sends 0 and star 4 sends 4. The stars themselves change only when a new state
            // reaches apply.
            actions_.setRating(star == state_.rating ? 0 : star);
        });
        stars_[std::size_t(star - 1)] = button;
        starRow->addWidget(button);
    }
    row->addWidget(rating_);
    row->addWidget(divider(this));

    sync_ = new QPushButton(QStringLiteral("Sync Selected…"), this);
    sync_->setFocusPolicy(Qt::NoFocus);
    sync_->setToolTip(
        QStringLiteral("Use the active image as source; choose fields before applying to the other selected images."));
    connect(sync_, &QPushButton::clicked, this, [this] { actions_.syncSelected(); });
    row->addWidget(sync_);
    // The stretch takes up the spare width and so pushes the rename button to the far end.
    row->addStretch(1);

    // The help text starts empty because apply sets the tip, which depends on the selection.
    rename_ = new ToolbarIconButton(QStringLiteral("pencil"), QString(), this);
    rename_->setAccessibleName(QStringLiteral("Rename Original File"));
    connect(rename_, &QToolButton::clicked, this, [this] { actions_.renameOriginal(); });
    row->addWidget(rename_);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Both calls need every control to exist, so they come last. applyColors makes the star icons
    // and draws them for the default rating of 0; apply then finds that rating already shown and
    // sets only the enabling and the texts.
    applyColors();
    apply(state_);
}

// Uses the same test as applyStarColors: with a rating of 3, stars 1 to 3 are filled and stars 4
// and 5 are outlines.
QString SelectionActionBar::starSymbol(int star) const
{
    return star <= state_.rating ? QStringLiteral("star.fill") : QStringLiteral("star");
}

void SelectionActionBar::apply(const SelectionActionBarState &state)
{
    // Stored first, because the star drawing and the click handlers read state_ and not the
    // argument.
    state_ = state;
    // No caching: every evaluation sets every control.
    // A control whose operation is not there stays disabled.
    for (std::size_t index = 0; index < transforms_.size(); ++index)
        transforms_[index]->setEnabled(state_.canTransform() &&
                                       (index < 2 ? bool(actions_.rotate) : bool(actions_.flip)));
    // Calling an empty std::function throws. A disabled button emits no click, so testing the
    // action here keeps its handler from calling an empty one.
    for (QToolButton *button : stars_)
        button->setEnabled(state_.canTransform() && actions_.setRating);
    rating_->setToolTip(state_.ratingHelpText());
    rating_->setAccessibleDescription(state_.ratingValueText());
    // Syncing needs two selected items, a source and at least one target, as well as a selected
    // identifier.
    sync_->setEnabled(state_.canSync() && actions_.syncSelected);
    rename_->setEnabled(state_.canRenameOriginal() && actions_.renameOriginal);
    rename_->setToolTip(state_.renameHelpText);
    // Only when the rating they show changes.
    if (state_.rating != starsRating_)
        applyStarColors();
}

// The star icons and divider palettes hold colours taken from the earlier palette, so a palette
// change has to rebuild them; a repaint alone would keep the old ones.
void SelectionActionBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}

// Resolves the chrome colours once and hands them to the parts that keep them: the icon buttons,
// the star images and the dividers. The bar's own background is left to paintEvent.
void SelectionActionBar::applyColors()
{
    const ToolbarChromeColors colors = ToolbarChromeColors::resolve(palette());
    for (ToolbarIconButton *button : transforms_)
        button->applyColors(colors);
    rename_->applyColors(colors);
    // The two star images are drawn once per palette; a rating change only swaps them.
    filledStar_ = TintedIcon::make(QStringLiteral("star.fill"), ToolbarIconButton::symbolPixels, starYellow(palette()),
                                   colors.subtleFill);
    emptyStar_ = TintedIcon::make(QStringLiteral("star"), ToolbarIconButton::symbolPixels, colors.secondaryText,
                                  colors.subtleFill);
    // Only the Window role is replaced, the one the automatic background fill uses; the rest of
    // each divider's palette stays as it was.
    for (QWidget *line : findChildren<QWidget *>(QStringLiteral("actionBarDivider"))) {
        QPalette linePalette = line->palette();
        linePalette.setColor(QPalette::Window, colors.separator);
        line->setPalette(linePalette);
    }
    // Needed even when the rating is the same, since the buttons still hold the icons made for the
    // previous palette.
    applyStarColors();
}

// Puts the ready icons on the five buttons and records the rating they show, which lets apply skip
// this step while the rating stays the same.
void SelectionActionBar::applyStarColors()
{
    starsRating_ = state_.rating;
    for (int star = 1; star <= 5; ++star)
        stars_[std::size_t(star - 1)]->setIcon(star <= state_.rating ? filledStar_ : emptyStar_);
}

void SelectionActionBar::paintEvent(QPaintEvent *)
{
    // The bar's material: the panel grey with a hairline under it.
    QPainter painter(this);
    // Resolved at each paint, so the background needs no stored colour that could fall behind the
    // palette.
    const ToolbarChromeColors colors = ToolbarChromeColors::resolve(palette());
    painter.fillRect(rect(), colors.panelBackground);
    // Drawn after the fill, which would cover it otherwise. It takes the last pixel row: y 39 at a
    // height of 40.
    painter.fillRect(QRect(0, height() - 1, width(), 1), colors.separator);
}

} // namespace pondlark
