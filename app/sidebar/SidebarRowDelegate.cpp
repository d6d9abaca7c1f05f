// The sidebar's rows drawn by hand: one painter pass per row, symbols tinted as they are drawn.
#include "sidebar/SidebarRowDelegate.h"

#include "appearance/AppPalette.h"
#include "appearance/TintedIcon.h"
#include "platform/PlainHelpText.h"
#include "sidebar/FolderNavigationState.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QtMath>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace pondlark {

namespace {

using namespace SidebarMetrics;

// One switch for the whole process, not for one delegate: titleWidth reads it on each call. It
// governs only the kept widths; the wrapped lines in titleLines are kept either way.
bool measuresEachNameOnce = true;

// Null for an invalid index and for an index of any other model, a proxy laid over the sidebar's
// model included, so callers need to test just this one pointer.
const SidebarRowModel *rowModel(const QModelIndex &index)
{
    return qobject_cast<const SidebarRowModel *>(index.model());
}

// The halves are whole numbers, so an odd remainder goes to the right and the bottom: a 9 by 9
// symbol in a 16 by 28 frame starts 3 in and 9 down. A symbol larger than its frame sticks out on
// both sides rather than being cut.
QRect centredIn(const QRect &frame, int width, int height)
{
    return {frame.left() + (frame.width() - width) / 2, frame.top() + (frame.height() - height) / 2, width, height};
}

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 asked for at
// 0.4 ends at 0.2.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

bool isFolderRow(const SidebarRowModel &model, int row)
{
    return model.listRow(row).kind == SidebarListRowKind::folder;
}

// Decides both whether a row gets a disclosure and whether model.folders may be used for it: a row
// answering true has a non-null folders, which paintFacetRow relies on.
bool folderHasChildren(const SidebarRowModel &model, const SidebarFacetRow &row)
{
    return model.folders && model.folders->childPaths.contains(row.facet.text());
}

bool folderFilterApplied(const SidebarRowModel &model)
{
    return model.folders && !model.folders->filter.isEmpty();
}

// The fill of an active or drop-targeted row, under its content.
void paintRowFill(QPainter &painter, const QRect &rect, const SidebarRowLook &look, const QPalette &palette)
{
    // A drop target wins over the active row, and only one of the two fills is painted, so the
    // translucent highlight lies on the list's background and not on the active colour.
    if (look.dropTargeted)
        painter.fillRect(rect, withOpacity(palette.color(QPalette::Highlight), 0.14));
    else if (look.active)
        painter.fillRect(rect, AppPalette::well().resolve(palette));
}

// The outline of a drag hovering over the row, over its content.
void paintDropOutline(QPainter &painter, const QRect &rect, const SidebarRowLook &look, const QPalette &palette)
{
    if (!look.dropTargeted)
        return;
    QPen pen(withOpacity(palette.color(QPalette::Highlight), 0.8), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The half pixels put the centre of the 1 wide pen in the middle of a pixel: an edge at 4.5
    // covers exactly 4 to 5 and stays sharp under antialiasing.
    painter.drawRoundedRect(QRectF(rect).adjusted(4.5, 2.5, -4.5, -2.5), 4, 4);
}

void fillCapsule(QPainter &painter, const QRect &rect, const QColor &color)
{
    // Half the height as radius makes both ends half circles. The pen and brush set here stay on
    // the painter, so callers set their own before they draw on.
    const qreal radius = rect.height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(rect), radius, radius);
}

} // namespace

// The handlers are the way out for clicks, double clicks and the place of the folder tools; each
// is tested before it is called, so any may be left unset. The fonts must be set here because
// every measure below reads the metrics derived from them.
SidebarRowDelegate::SidebarRowDelegate(Handlers handlers, QObject *parent)
    : QStyledItemDelegate(parent), handlers_(std::move(handlers))
{
    setBaseFont(QFont());
}

// Derives all fonts and metrics from one font, at fixed pixel sizes, then drops what was measured
// or drawn with the old ones. The keys of those caches hold text, width, count or colour but not
// the font itself, so entries left behind would be served for the new font. The tinted symbols
// hold no text and stay.
void SidebarRowDelegate::setBaseFont(const QFont &font)
{
    titleFont_ = font;
    titleFont_.setPixelSize(13);
    headerFont_ = font;
    headerFont_.setPixelSize(12);
    headerFont_.setWeight(QFont::DemiBold);
    // Digits of one width, so counts line up and a badge does not change width with its digits.
    badgeFont_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    badgeFont_.setPixelSize(11);
    markerFont_ = badgeFont_;
    markerFont_.setPixelSize(10);
    markerFont_.setWeight(QFont::DemiBold);
    calloutFont_ = font;
    calloutFont_.setPixelSize(12);
    titleMetrics_ = QFontMetricsF(titleFont_);
    headerMetrics_ = QFontMetricsF(headerFont_);
    badgeMetrics_ = QFontMetricsF(badgeFont_);
    markerMetrics_ = QFontMetricsF(markerFont_);
    calloutMetrics_ = QFontMetricsF(calloutFont_);
    // In a fixed-width font the width of one zero stands for every digit, so a count's width comes
    // from multiplication and needs no text measuring.
    badgeDigitAdvance_ = badgeMetrics_.horizontalAdvance(QLatin1Char('0'));
    markerDigitAdvance_ = markerMetrics_.horizontalAdvance(QLatin1Char('0'));
    lines_.clear();
    titleWidths_.clear();
    titleLines_.clear();
    badges_.clear();
}

namespace {

// Digits are of one width in the counts' fonts: a count is as wide as its number of digits.
int digitsWidth(qreal digitAdvance, std::int64_t count)
{
    // A negative count starts at 2 to leave room for its minus sign. For 1234 the loop sees 123,
    // 12 and 1 and ends at 4 digits; for -12 it sees -1 and ends at 3. Division rounds towards
    // zero, so negative counts reach 0 too.
    int digits = count < 0 ? 2 : 1;
    for (std::int64_t rest = count / 10; rest != 0; rest /= 10)
        ++digits;
    return qCeil(digitAdvance * digits);
}

} // namespace

// The minimum gives short counts badges of one width, so the controls to their left stand in a
// column from row to row. The padding counts once for each end.
int SidebarRowDelegate::badgeWidth(std::int64_t count) const
{
    return std::max(badgeMinimumWidth, digitsWidth(badgeDigitAdvance_, count) + 2 * badgePadding);
}

// Zero means no marker, and a single item is a bare dot without a number. Above that the sum is
// margin 6, dot 5, gap 4, digits, margin 6, the same steps paintFacetRow draws by, so the two must
// change together. With digits 6 wide, 12 items take 15 + 12 + 6 = 33.
int SidebarRowDelegate::markerWidth(std::int64_t count) const
{
    if (count <= 0)
        return 0;
    if (count == 1)
        return controlHeight;
    return 6 + 5 + 4 + digitsWidth(markerDigitAdvance_, count) + 6;
}

// For callers without a look at hand. The row painters pass the one they already hold, so a paint
// pass asks the model for it once.
SidebarRowParts SidebarRowDelegate::parts(const SidebarRowModel &model, int row, const QRect &rect) const
{
    return parts(model, row, rect, model.look(row));
}

// The one source of a row's geometry: painting, hit testing, wrapping and row heights all read it,
// so a control is clicked where it is drawn. Trailing controls are laid from the right edge
// inwards, leading ones from the left, and the title gets what is between. A part the row lacks
// stays an empty rectangle, which contains no point.
SidebarRowParts SidebarRowDelegate::parts(const SidebarRowModel &model, int row, const QRect &rect,
                                          const SidebarRowLook &look) const
{
    SidebarRowParts parts;
    const SidebarListRow &entry = model.listRow(row);
    // Controls are centred on the whole row, so in a row of two lines they stand beside the middle
    // of the text: with top 100 and height 44, a control 20 high starts at 112.
    const int middle = rect.top() + rect.height() / 2;
    const auto band = [&](int left, int width, int height) {
        return QRect(left, middle - height / 2, width, height);
    };
    if (entry.kind == SidebarListRowKind::header || entry.kind == SidebarListRowKind::presentationsHeader) {
        const SidebarFacetSection *section = model.section(row);
        const bool presentations = entry.kind == SidebarListRowKind::presentationsHeader;
        // A presentations header is laid out even without a section, as its title is fixed. Past
        // this test section may still be null, so the code asks for presentations before it
        // touches section.
        if (!section && !presentations)
            return parts;
        const QString title = presentations ? QStringLiteral("Presentations") : section->title;
        // QRect::right() is the last pixel inside, not the edge: a rectangle at 0 and 200 wide has
        // right() 199. The + 1 makes right the first pixel outside, so subtracting a width gives a
        // left position directly, here and in the other row kinds.
        int right = rect.right() + 1 - headerTrailing;
        if (presentations) {
            // The plus and the options menu's chevron, 2 apart.
            parts.headerOptions = band(right - 16, 16, controlHeight);
            parts.headerPlus = band(parts.headerOptions.left() - 2 - glyphWidth, glyphWidth, controlHeight);
            right = parts.headerPlus.left() - 6;
        } else if (section->id == SidebarFacetSectionID::catalogSets) {
            parts.headerPlus = band(right - controlHeight, controlHeight, controlHeight);
            right = parts.headerPlus.left() - 6;
        }
        const int left = rect.left() + headerLeading;
        parts.chevron = band(left, 10, controlHeight);
        const int titleLeft = parts.chevron.right() + 1 + 6;
        // Rounded up so that paintLine does not shorten a title that has room. The width follows
        // the text rather than filling the row, because the toggle area ends where the title ends.
        const int titleWidth = std::min(qCeil(headerMetrics_.horizontalAdvance(title)) + 2,
                                        std::max(0, right - titleLeft));
        parts.headerTitle = band(titleLeft, titleWidth, rect.height());
        // Covers the full row height from the chevron to the end of the title. A click farther
        // right that misses the buttons counts as a click on the row, not as a toggle.
        parts.headerToggle = QRect(QPoint(left, rect.top()), QPoint(parts.headerTitle.right(), rect.bottom()));
        return parts;
    }
    if (entry.kind == SidebarListRowKind::presentation) {
        const SavedSlideshow *presentation = model.presentation(row);
        if (!presentation)
            return parts;
        int right = rect.right() + 1 - rowTrailing;
        const int badge = badgeWidth(static_cast<std::int64_t>(presentation->items.size()));
        parts.badge = band(right - badge, badge, controlHeight);
        right = parts.badge.left() - spacing;
        parts.play = band(right - controlHeight, controlHeight, controlHeight);
        right = parts.play.left() - spacing;
        parts.glyph = band(rect.left() + rowLeading, glyphWidth, controlHeight);
        const int titleLeft = parts.glyph.right() + 1 + spacing;
        // One spacing was already taken off right beside the play button; the second keeps the
        // title from running up to it. On a very narrow row the width stops at 0 instead of going
        // negative.
        parts.title = QRect(titleLeft, rect.top(), std::max(0, right - spacing - titleLeft), rect.height());
        return parts;
    }
    const SidebarFacetRow *facetRow = model.facetRow(row);
    if (!facetRow || (entry.kind != SidebarListRowKind::facet && entry.kind != SidebarListRowKind::folder))
        return parts;
    const bool folder = entry.kind == SidebarListRowKind::folder;
    // The step belongs to the whole section and not to this row, so rows of one depth start at the
    // same place. At a step of 12, a row at depth 3 starts 36 farther in than one at depth 0.
    int left =
        rect.left() + rowLeading + indentStep(model, row, rect.width()) * static_cast<int>(facetRow->depth);
    if (folder) {
        // The disclosure, or a clear space as wide, so titles line up with and without children.
        if (folderHasChildren(model, *facetRow))
            parts.disclosure = band(left, disclosureWidth, controlHeight);
        left += disclosureWidth;
    }
    int right = rect.right() + 1 - rowTrailing;
    const int badge = badgeWidth(facetRow->count);
    parts.badge = band(right - badge, badge, controlHeight);
    right = parts.badge.left() - spacing;
    parts.glyph = band(left, glyphWidth, controlHeight);
    // The lambda after this reads right by reference, so its result shrinks as marker and eye are
    // placed: the calls that choose between them see the room beside the badge, the last one what
    // is left for the title.
    const int titleLeft = parts.glyph.right() + 1 + spacing;
    // The flexible space before the trailing controls keeps at least its own width.
    const auto titleRoom = [&] { return std::max(0, right - spacing - titleLeft); };
    // The name comes before the eye: on a row too narrow for both, the eye shows only while its
    // row is hidden (the one state it must tell), and a wider sidebar brings it back.
    const bool roomForEye = titleRoom() - eyeWidth - spacing >= minimumTitleWidth;
    // Settled before the marker is placed, so selecting items in a folder does not make its eye
    // come or go. Rows for which hasVisibilityButton is false get none, whatever their look.
    const bool eye = hasVisibilityButton(*facetRow) && (roomForEye || look.excluded || !look.fileTypeEnabled);
    // The selection marker stands in its own place while the name still fits on one line beside
    // it; else it sits on the folder's glyph, so the folder the user is in keeps its name readable
    // (and every row its height, selected or not).
    if (const int marker = markerWidth(look.folderSelectionCount); marker > 0) {
        // Compares the name's full width on one line, with the eye's share taken off first. The
        // marker therefore stands beside only names that need no second line, and a selection
        // cannot change the row's height.
        if (titleWidth(facetRow->title) <= titleRoom() - (eye ? eyeWidth + spacing : 0) - marker - spacing) {
            parts.marker = band(right - marker, marker, controlHeight);
            right = parts.marker.left() - spacing;
        } else {
            // Overlaps the lower right of the glyph and reaches one pixel past its right edge.
            // Here right is left alone, so the title loses no width.
            parts.marker = QRect(parts.glyph.right() - glyphMarkerSide + 2, parts.glyph.center().y() + 1,
                                 glyphMarkerSide, glyphMarkerSide);
            parts.markerOnGlyph = true;
        }
    }
    if (eye) {
        // Placed after the marker and so to its left; without a marker beside the name it stands
        // next to the badge.
        parts.eye = band(right - eyeWidth, eyeWidth, controlHeight);
        right = parts.eye.left() - spacing;
    }
    parts.title = QRect(titleLeft, rect.top(), titleRoom(), rect.height());
    return parts;
}

// Gives the indent of one level for the row's section. It depends on the deepest level and the row
// width, not on the row's own depth, so parents and children keep their alignment.
int SidebarRowDelegate::indentStep(const SidebarRowModel &model, int row, int rowWidth) const
{
    // A flat section needs no fitting, and returning here keeps the division further down from
    // dividing by 0.
    const std::int64_t deepest = model.deepestDepth(row);
    if (deepest <= 0)
        return depthIndent;
    // The room a name has at the top of the section, beside the glyph and a badge of two digits.
    const bool folder = isFolderRow(model, row);
    const int room = rowWidth - rowLeading - (folder ? disclosureWidth : 0) - glyphWidth - 2 * spacing -
                     badgeMinimumWidth - spacing - rowTrailing;
    // Tests the deepest row at the full indent. If it fails, the spare room is shared out: with
    // room 180, a least title width of 80 and 20 levels, (180 - 80) / 20 gives 5 before the clamp.
    // A negative result is lifted to the minimum indent, so a very deep row can still end with
    // less title than the minimum.
    if (room - depthIndent * deepest >= minimumTitleWidth)
        return depthIndent;
    // A tree deeper than the sidebar is wide indents each level by less, all levels alike.
    return std::clamp(static_cast<int>((room - minimumTitleWidth) / deepest), minimumDepthIndent,
                      depthIndent);
}

// Takes effect for all delegates at once. Widths kept earlier are not dropped, and serve again
// once this is turned back on.
void SidebarRowDelegate::setMeasuresEachNameOnce(bool on)
{
    measuresEachNameOnce = on;
}

// The key is the name alone, so an entry holds only for the current title font; setBaseFont
// empties the table when that changes.
qreal SidebarRowDelegate::titleWidth(const QString &text) const
{
    if (!measuresEachNameOnce)
        return titleMetrics_.horizontalAdvance(text);
    if (const auto found = titleWidths_.constFind(text); found != titleWidths_.cend())
        return *found;
    // One entry a distinct name: a catalog's facets, a few of them over again after a new catalog.
    if (titleWidths_.size() > 200'000)
        titleWidths_.clear();
    return *titleWidths_.insert(text, titleMetrics_.horizontalAdvance(text));
}

// Names that fit return early and take no place in the table, which holds just those that wrap or
// are cut. A width of 0 or less also gives one line, so a row without room for a title stays one
// line high.
WrappedLines SidebarRowDelegate::titleLines(const QString &text, int width) const
{
    if (width <= 0 || titleWidth(text) <= width)
        return {{text}, 0, true};
    // The width is part of the key because a name breaks differently at each one. Dragging the
    // sidebar's edge thus adds entries for every width passed, which the size limit below bounds.
    const LineKey key{text, width, 0};
    if (const auto found = titleLines_.constFind(key); found != titleLines_.cend())
        return *found;
    if (titleLines_.size() > 4000)
        titleLines_.clear();
    return *titleLines_.insert(key, WrappedLines::of(text, titleFont_, width, 2));
}

// Answers what the title looks like in the given rectangle. titleRowHeight takes the number of
// lines from it and helpEvent whether the name was cut, so height and tooltip agree with what
// paintTitle draws. A row with neither facet nor presentation gives one empty line.
WrappedLines SidebarRowDelegate::shownTitle(const SidebarRowModel &model, int row, const QRect &rect) const
{
    if (row < 0 || row >= model.rowCount())
        return {};
    QString title;
    if (const SidebarFacetRow *facetRow = model.facetRow(row))
        title = facetRow->title;
    else if (const SavedSlideshow *presentation = model.presentation(row))
        title = presentation->qualifiedTitle();
    return titleLines(title, parts(model, row, rect).title.width());
}

int SidebarRowDelegate::titleRowHeight(const SidebarRowModel &model, int row, int rowWidth) const
{
    // The trial rectangle needs only the right width, since a title's width does not depend on the
    // row's height or position. This avoids a circle, as the height is what is being worked out.
    const bool twoLines = shownTitle(model, row, QRect(0, 0, rowWidth, rowHeight)).lines.size() > 1;
    // The extra line is rounded up just as paintTitle rounds its step. With a row height of 28 and
    // a line spacing of 15.6, a wrapped name gets 28 + 16 = 44.
    return twoLines ? rowHeight + qCeil(titleMetrics_.lineSpacing()) : rowHeight;
}

// Hit testing by the rectangles of parts. The answer none is kept for rows that take no clicks,
// such as the folder tools and the placeholders, and editorEvent passes those on; a point on a
// usable row that misses every control gives row.
SidebarRowPart SidebarRowDelegate::partAt(const SidebarRowModel &model, int row, const QRect &rect,
                                          const QPoint &point) const
{
    if (row < 0 || row >= model.rowCount())
        return SidebarRowPart::none;
    const SidebarListRow &entry = model.listRow(row);
    const SidebarRowParts found = parts(model, row, rect);
    if (entry.kind == SidebarListRowKind::header || entry.kind == SidebarListRowKind::presentationsHeader) {
        if (found.headerPlus.contains(point))
            return SidebarRowPart::headerPlus;
        if (found.headerOptions.contains(point))
            return SidebarRowPart::headerOptions;
        if (found.headerToggle.contains(point))
            return SidebarRowPart::headerToggle;
        return SidebarRowPart::row;
    }
    // The badge of a presentation is not told apart: a click on it counts as a click on the row.
    if (entry.kind == SidebarListRowKind::presentation)
        return found.play.contains(point) ? SidebarRowPart::play : SidebarRowPart::row;
    if (entry.kind != SidebarListRowKind::facet && entry.kind != SidebarListRowKind::folder)
        return SidebarRowPart::none;
    if (found.disclosure.contains(point))
        return SidebarRowPart::disclosure;
    if (found.eye.contains(point))
        return SidebarRowPart::eye;
    if (found.marker.contains(point))
        return SidebarRowPart::marker;
    if (found.badge.contains(point))
        return SidebarRowPart::badge;
    return SidebarRowPart::row;
}

// The texts for header buttons and play follow from the part alone, so the part must come from
// partAt for the same row. An empty result means no fixed text, and helpEvent may then show the
// full name.
QString SidebarRowDelegate::toolTip(const SidebarRowModel &model, int row, SidebarRowPart part) const
{
    if (row < 0 || row >= model.rowCount())
        return {};
    const bool presentations = model.listRow(row).kind == SidebarListRowKind::presentationsHeader;
    if (part == SidebarRowPart::headerPlus)
        return presentations ? QStringLiteral("New Presentation") : QStringLiteral("New Catalog Set");
    if (part == SidebarRowPart::headerOptions)
        return QStringLiteral("Presentation Options");
    if (part == SidebarRowPart::play)
        return QStringLiteral("Play Presentation");
    const SidebarFacetRow *facetRow = model.facetRow(row);
    if (!facetRow)
        return {};
    const SidebarRowLook look = model.look(row);
    switch (part) {
    case SidebarRowPart::eye: {
        // File types are hidden by being switched off, other rows by being excluded; paintFacetRow
        // makes the same choice for the eye's symbol. The text names what a click would do, so a
        // hidden row titled Trips reads Show Trips.
        const bool hidden = facetRow->fileType ? !look.fileTypeEnabled : look.excluded;
        return (hidden ? QStringLiteral("Show ") : QStringLiteral("Hide ")) + facetRow->title;
    }
    case SidebarRowPart::marker:
        if (look.folderSelectionCount == 1)
            return QStringLiteral("Selected item in ") + facetRow->title;
        if (look.folderSelectionCount > 1)
            return QString::number(look.folderSelectionCount) + QStringLiteral(" selected items in ") + facetRow->title;
        return {};
    default:
        // Anywhere else on a folder row: the whole path, which the title may not show.
        return isFolderRow(model, row) ? facetRow->facet.text() : QString();
    }
}

QSize SidebarRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SidebarRowModel *model = rowModel(index);
    if (!model || index.row() >= model->rowCount())
        return {};
    switch (model->listRow(index.row()).kind) {
    case SidebarListRowKind::facet:
    case SidebarListRowKind::folder:
    // The height holds only for the viewport width it was taken at: a narrower list can push a
    // name onto a second line.
    case SidebarListRowKind::presentation:
        // A name too long for one line takes a second, at the width the list gives its rows.
        if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
            return {1, titleRowHeight(*model, index.row(), view->viewport()->width())};
        return {1, rowHeight};
    case SidebarListRowKind::header:
    case SidebarListRowKind::presentationsHeader:
    case SidebarListRowKind::noPresentations:
        return {1, rowHeight};
    case SidebarListRowKind::folderTools:
        // The padding added here is what paint takes off again at top and bottom, so the tools get
        // exactly folderToolsHeight.
        return {1, model->folderToolsHeight + 2 * toolsVerticalPadding};
    case SidebarListRowKind::noMatchingFolders:
        return {1, qCeil(calloutMetrics_.height()) + 16};
    case SidebarListRowKind::preparingCounts:
        // Leaves 20 above and below, the inset paintPlaceholder uses, and at least 16 between for
        // the ring. The 16 in the case before is likewise 8 and 8.
        return {1, std::max(qCeil(calloutMetrics_.height()), 16) + 40};
    }
    return {};
}

// Draws a symbol from a pixmap tinted once and then kept. The frame is the control's area and may
// be larger than the symbol, which is centred in it.
void SidebarRowDelegate::paintSymbol(QPainter &painter, const QString &name, const QRect &frame, int side,
                                     const QColor &color) const
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The colour includes its alpha, so a dimmed plus and a full one are two entries. The ratio
    // keeps a pixmap made for one screen from being drawn blurred or coarse on another.
    const PixmapKey key{name, side, color.rgba(), 0, ratio};
    auto found = symbols_.find(key);
    if (found == symbols_.end())
        found = symbols_.insert(key, TintedIcon::make(name, side, color).pixmap(QSize(side, side), ratio));
    painter.drawPixmap(centredIn(frame, side, side), *found);
}

// Compares addresses, not fonts: callers must pass the member itself, as a copy of the title font
// would get the number 2 meant for the callout font. The number keeps one text in two fonts apart
// in the line cache.
int SidebarRowDelegate::fontNumber(const QFont &font) const
{
    if (&font == &titleFont_)
        return 0;
    if (&font == &headerFont_)
        return 1;
    return 2;
}

void SidebarRowDelegate::paintLine(QPainter &painter, const QRect &rect, const QString &text, const QFont &font,
                                   const QFontMetricsF &metrics, const QColor &color) const
{
    if (rect.width() <= 0 || text.isEmpty())
        return;
    // The colour is left out because the pen supplies it when the line is drawn, so one entry
    // serves the active and the inactive row.
    const LineKey key{text, rect.width(), fontNumber(font)};
    QStaticText *line = lines_.object(key);
    if (!line) {
        // Plain text always, whatever a catalog's name looks like.
        line = new QStaticText(metrics.horizontalAdvance(text) <= rect.width()
                                   ? text
                                   : metrics.elidedText(text, Qt::ElideRight, rect.width()));
        line->setTextFormat(Qt::PlainText);
        line->setPerformanceHint(QStaticText::AggressiveCaching);
        // Done last, after text and format are set, so the layout is worked out once for this
        // font. The painter must get the same font before drawing, or the line would be laid out
        // anew.
        line->prepare(QTransform(), font);
        lines_.insert(key, line);
    }
    painter.setFont(font);
    painter.setPen(color);
    // Static text is placed by its top left corner, not by its baseline, so centring needs just
    // the two heights: 16 high text in a 28 high row starts at 6.
    const qreal top = rect.top() + (rect.height() - metrics.height()) / 2.0;
    painter.drawStaticText(QPointF(rect.left(), top), *line);
}

void SidebarRowDelegate::paintTitle(QPainter &painter, const QRect &rect, const QString &text,
                                    const QColor &color) const
{
    const WrappedLines wrapped = titleLines(text, rect.width());
    if (wrapped.lines.size() == 1) {
        paintLine(painter, rect, wrapped.lines.front(), titleFont_, titleMetrics_, color);
        return;
    }
    const int line = qCeil(titleMetrics_.lineSpacing());
    // Centres the block of lines in the row. With a height of 44 and two lines of 16 it starts at
    // 6, and the lines stand at 6 and 22.
    int top = rect.top() + (rect.height() - line * int(wrapped.lines.size())) / 2;
    for (const QString &each : wrapped.lines) {
        paintLine(painter, QRect(rect.left(), top, rect.width(), line), each, titleFont_, titleMetrics_,
                  color);
        top += line;
    }
}

void SidebarRowDelegate::paintBadge(QPainter &painter, const QRect &rect, std::int64_t count, bool active,
                                    const QPalette &palette) const
{
    // An active row is filled with the well colour, the same a badge normally has, so its badge
    // switches to the canvas colour to stay visible.
    const QColor fill = active ? AppPalette::canvas().resolve(palette) : AppPalette::well().resolve(palette);
    const QColor text = active ? AppPalette::primaryText().resolve(palette) : AppPalette::secondaryText().resolve(palette);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The size is not in the key: for one font it follows from the count through badgeWidth, and
    // callers use one height. A caller drawing the same count at another size would get the first
    // pixmap back.
    const PixmapKey key{QString(), count, fill.rgba(), text.rgba(), ratio};
    auto found = badges_.find(key);
    if (found == badges_.end()) {
        const QString digits = QString::number(count);
        // Sized in device pixels and then given the ratio, so the drawing below works in the row's
        // own units: a 24 by 20 badge at ratio 2 has 48 by 40 pixels.
        QPixmap badge(rect.size() * ratio);
        badge.setDevicePixelRatio(ratio);
        badge.fill(Qt::transparent);
        QPainter draw(&badge);
        draw.setRenderHint(QPainter::Antialiasing);
        const QRect local(QPoint(0, 0), rect.size());
        fillCapsule(draw, local, fill);
        draw.setFont(badgeFont_);
        draw.setPen(text);
        draw.drawText(local, Qt::AlignCenter, digits);
        // Ended before the pixmap goes into the table, because Qt makes a full copy of a pixmap
        // that is still being painted on instead of sharing it.
        draw.end();
        found = badges_.insert(key, badge);
    }
    painter.drawPixmap(rect.topLeft(), *found);
}

// Chooses the painter for the row's kind. The style's own drawing is not called, so selection and
// hover show only through the look. Save and restore enclose every kind, so the helpers may leave
// pen, brush and font changed, and may return early.
void SidebarRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SidebarRowModel *model = rowModel(index);
    if (!model || index.row() >= model->rowCount())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (model->listRow(index.row()).kind) {
    case SidebarListRowKind::header:
    case SidebarListRowKind::presentationsHeader:
        paintHeader(*painter, option, *model, index.row());
        break;
    case SidebarListRowKind::presentation:
        paintPresentationRow(*painter, option, *model, index.row());
        break;
    case SidebarListRowKind::noPresentations:
        paintNoPresentations(*painter, option);
        break;
    case SidebarListRowKind::facet:
    case SidebarListRowKind::folder:
        paintFacetRow(*painter, option, *model, index.row());
        break;
    case SidebarListRowKind::folderTools:
        // This row holds a real widget, so nothing is drawn: painting reports where the tools
        // belong, in the row's current rectangle less the padding.
        if (handlers_.placeFolderTools)
            handlers_.placeFolderTools(option.rect.adjusted(toolsHorizontalPadding, toolsVerticalPadding,
                                                            -toolsHorizontalPadding, -toolsVerticalPadding));
        break;
    case SidebarListRowKind::noMatchingFolders:
    case SidebarListRowKind::preparingCounts:
        paintPlaceholder(*painter, option, *model, index.row());
        break;
    }
    painter->restore();
}

void SidebarRowDelegate::paintHeader(QPainter &painter, const QStyleOptionViewItem &option,
                                     const SidebarRowModel &model, int row) const
{
    const SidebarFacetSection *section = model.section(row);
    const bool presentations = model.listRow(row).kind == SidebarListRowKind::presentationsHeader;
    if (!section && !presentations)
        return;
    const QPalette &palette = option.palette;
    const SidebarRowParts found = parts(model, row, option.rect);
    // The presentations header has its own section id for the collapsed state, since its section
    // may be null here.
    const bool collapsed =
        model.collapsedSections.contains(presentations ? SidebarFacetSectionID::slideshows : section->id);
    const QColor secondary = AppPalette::secondaryText().resolve(palette);
    paintSymbol(painter, collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"), found.chevron,
                9, secondary);
    paintLine(painter, found.headerTitle, presentations ? QStringLiteral("Presentations") : section->title,
              headerFont_, headerMetrics_, AppPalette::titleText().resolve(palette));
    if (presentations) {
        // The dimming is paint alone: partAt still reports the plus when nothing can be created,
        // and the click reaches the handler.
        paintSymbol(painter, QStringLiteral("plus"), found.headerPlus, 12,
                    withOpacity(secondary, model.createsPresentations ? 1.0 : 0.35));
        paintSymbol(painter, QStringLiteral("chevron.down"), found.headerOptions, 9, secondary);
        return;
    }
    // Only the catalog sets header has a plus among the facet sections; for the others parts left
    // it empty.
    if (!found.headerPlus.isEmpty())
        paintSymbol(painter, QStringLiteral("plus"), found.headerPlus, 10,
                    withOpacity(secondary, model.createsCatalogSets ? 1.0 : 0.35));
}

void SidebarRowDelegate::paintPresentationRow(QPainter &painter, const QStyleOptionViewItem &option,
                                              const SidebarRowModel &model, int row) const
{
    const SavedSlideshow *presentation = model.presentation(row);
    if (!presentation)
        return;
    const QPalette &palette = option.palette;
    const SidebarRowLook look = model.look(row);
    const SidebarRowParts found = parts(model, row, option.rect, look);
    // The fill goes under the content and the drop outline comes last, over it; swapping them
    // would let the fill cover the symbols or the badge cover the outline.
    paintRowFill(painter, option.rect, look, palette);
    const QColor secondary = AppPalette::secondaryText().resolve(palette);
    const QColor title = AppPalette::titleText().resolve(palette);
    paintSymbol(painter, QStringLiteral("rectangle.stack"), found.glyph, 11, secondary);
    // Titles and group paths come from the catalog: plain text, on two lines where one is short.
    paintTitle(painter, found.title, presentation->qualifiedTitle(),
               look.active ? AppPalette::primaryText().resolve(palette) : title);
    paintSymbol(painter, QStringLiteral("play.fill"), found.play, 9, look.active ? title : secondary);
    paintBadge(painter, found.badge, static_cast<std::int64_t>(presentation->items.size()), look.active, palette);
    paintDropOutline(painter, option.rect, look, palette);
}

void SidebarRowDelegate::paintNoPresentations(QPainter &painter, const QStyleOptionViewItem &option) const
{
    const QColor secondary = AppPalette::secondaryText().resolve(option.palette);
    const QRect rect = option.rect;
    // Same leading, glyph width and spacing as a presentation row, so this text starts where the
    // titles would.
    const QRect glyph(rect.left() + rowLeading, rect.top(), glyphWidth, rect.height());
    paintSymbol(painter, QStringLiteral("rectangle.on.rectangle"), glyph, 11, secondary);
    const int left = glyph.right() + 1 + spacing;
    paintLine(painter, QRect(left, rect.top(), std::max(0, rect.right() + 1 - rowTrailing - spacing - left), rect.height()),
              QStringLiteral("No Presentations"), titleFont_, titleMetrics_, secondary);
}

void SidebarRowDelegate::paintFacetRow(QPainter &painter, const QStyleOptionViewItem &option,
                                       const SidebarRowModel &model, int row) const
{
    const SidebarFacetRow *facetRow = model.facetRow(row);
    if (!facetRow)
        return;
    const QPalette &palette = option.palette;
    const QColor accent = palette.color(QPalette::Highlight);
    const SidebarRowLook look = model.look(row);
    const SidebarRowParts found = parts(model, row, option.rect, look);
    const QRect rect = option.rect;

    // The fill behind the row, then the outline of a drag hovering over it.
    paintRowFill(painter, rect, look, palette);

    const QColor secondary = AppPalette::secondaryText().resolve(palette);
    if (!found.disclosure.isEmpty()) {
        const bool filtered = folderFilterApplied(model);
        // A disclosure exists only where folderHasChildren found model.folders, so the pointer
        // needs no test here. The collapsed paths are not consulted under a filter but stay as
        // they are.
        const bool collapsed = !filtered && model.folders->collapsedPaths.contains(facetRow->facet.text());
        // Under a filter every shown folder is open and the disclosure does nothing.
        paintSymbol(painter, collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"),
                    found.disclosure, 9, filtered ? withOpacity(secondary, 0.5) : secondary);
    }

    // The first case that applies decides the glyph. With none, its place stays blank and the
    // title does not move, as parts reserves the width regardless.
    if (facetRow->isFileTypeReset) {
        paintSymbol(painter, QStringLiteral("line.3.horizontal.decrease.circle"), found.glyph, 12, secondary);
    } else if (facetRow->fileType) {
        const double glyphOpacity = look.fileTypeEnabled && !look.excluded ? 1.0 : 0.55;
        paintSymbol(painter, facetRow->systemImage.value_or(QStringLiteral("doc")), found.glyph, 12,
                    withOpacity(secondary, glyphOpacity));
    } else if (facetRow->colorLabel) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppPalette::labelSwatch(*facetRow->colorLabel));
        painter.drawEllipse(QRectF(centredIn(found.glyph, 9, 9)));
    } else if (facetRow->systemImage) {
        paintSymbol(painter, *facetRow->systemImage, found.glyph, 12, secondary);
    }

    // The row's opacity covers title, marker and badge. It is lifted in between for the eye, which
    // stays fully readable on a dimmed row; the glyph was drawn before and dims itself, for file
    // types only.
    painter.setOpacity(look.opacity);
    // Catalog names are drawn as plain text, whatever characters they hold.
    paintTitle(painter, found.title, facetRow->title,
               look.active ? AppPalette::primaryText().resolve(palette)
                           : AppPalette::titleText().resolve(palette));
    painter.setOpacity(1.0);

    if (!found.eye.isEmpty()) {
        const bool hidden = facetRow->fileType ? !look.fileTypeEnabled : look.excluded;
        if (hidden)
            paintSymbol(painter, QStringLiteral("eye.slash.fill"), found.eye, 11,
                        AppPalette::titleText().resolve(palette));
        else
            paintSymbol(painter, QStringLiteral("eye"), found.eye, 11, withOpacity(secondary, 0.4));
    }

    painter.setOpacity(look.opacity);
    if (found.markerOnGlyph) {
        // A dot on the glyph's corner, ringed in the row's own fill so it stands off the symbol.
        painter.setPen(QPen(
            look.active ? AppPalette::well().resolve(palette) : AppPalette::panel().resolve(palette), 1.5));
        painter.setBrush(accent);
        // The inset is half the 1.5 pen, so the ring's outer edge meets the marker rectangle
        // instead of spilling past it.
        painter.drawEllipse(QRectF(found.marker).adjusted(0.75, 0.75, -0.75, -0.75));
    } else if (look.folderSelectionCount == 1) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(QRectF(centredIn(found.marker, 7, 7)));
    } else if (look.folderSelectionCount > 1) {
        // Without selected items the marker is empty and no branch runs. From two on, the capsule
        // is filled first and then the dot and the number are laid over it.
        fillCapsule(painter, found.marker, withOpacity(accent, 0.12));
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        const QRect dot(found.marker.left() + 6, found.marker.center().y() - 2, 5, 5);
        painter.drawEllipse(QRectF(dot));
        painter.setFont(markerFont_);
        painter.setPen(accent);
        // The text runs to the marker's right end, margin included, so the digits are not clipped.
        // For a marker at 100 and 33 wide, the dot covers 106 to 110 and the text starts at 115
        // with width 132 - 110 - 4 = 18: two digits of 6 and the margin of 6.
        painter.drawText(QRect(dot.right() + 1 + 4, found.marker.top(), found.marker.right() - dot.right() - 4,
                               found.marker.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::number(look.folderSelectionCount));
    }

    // Drawn as a pixmap under the painter's opacity, so a dimmed row needs no badge of its own in
    // the table.
    paintBadge(painter, found.badge, facetRow->count, look.active, palette);
    painter.setOpacity(1.0);
    paintDropOutline(painter, rect, look, palette);
}

void SidebarRowDelegate::paintPlaceholder(QPainter &painter, const QStyleOptionViewItem &option,
                                          const SidebarRowModel &model, int row) const
{
    const QColor secondary = AppPalette::secondaryText().resolve(option.palette);
    const bool preparing = model.listRow(row).kind == SidebarListRowKind::preparingCounts;
    // The insets match the heights sizeHint gives these two rows; changing one side alone would
    // squeeze the text or leave it off centre.
    QRect text = option.rect.adjusted(20, preparing ? 20 : 8, -20, preparing ? -20 : -8);
    if (preparing) {
        // A small ring open at the top, as the progress mark beside the text.
        const QRect ring = centredIn(QRect(text.left(), text.top(), 16, text.height()), 14, 14);
        painter.setPen(QPen(secondary, 2.0, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, counterclockwise from three o'clock. Starting at
        // 120 and running 300 ends at 60, so the gap from 60 to 120 is centred on the top.
        painter.drawArc(QRectF(ring), 120 * 16, 300 * 16);
        text.setLeft(ring.right() + 1 + 8);
    }
    paintLine(painter, text, model.data(model.index(row), Qt::DisplayRole).toString(), calloutFont_, calloutMetrics_,
              secondary);
}

// Turns mouse events into clicks on parts. A click needs press and release on the same part of the
// same row, so sliding off before letting go cancels it. Returning true takes the event; other
// buttons, other events and rows without parts return false.
bool SidebarRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    const auto *rows = qobject_cast<const SidebarRowModel *>(model);
    if (!rows || !index.isValid())
        return false;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const SidebarRowPart part = partAt(*rows, index.row(), option.rect, mouse->position().toPoint());
    if (part == SidebarRowPart::none)
        return false;
    if (type == QEvent::MouseButtonPress) {
        pressedRow_ = index.row();
        pressedPart_ = part;
        return true;
    }
    // The events come as press, release, double click, release. Forgetting the pressed row here
    // keeps the last release from counting as one more click.
    if (type == QEvent::MouseButtonDblClick) {
        // The first click of the pair already went through; the second only toggles a folder.
        pressedRow_ = -1;
        if (part != SidebarRowPart::disclosure && part != SidebarRowPart::eye && handlers_.doubleClicked)
            handlers_.doubleClicked(index.row());
        return true;
    }
    const bool sameTarget = pressedRow_ == index.row() && pressedPart_ == part;
    // Cleared before the handler runs, so an event arriving while it works finds no press pending.
    pressedRow_ = -1;
    if (sameTarget && handlers_.clicked)
        handlers_.clicked(index.row(), part);
    return true;
}

// Shows the fixed text of the part under the mouse, or else the full name if the row shows it cut.
// Anything but a tooltip request on a sidebar row goes to the base class.
bool SidebarRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    const SidebarRowModel *model = rowModel(index);
    if (!event || !view || !model || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const SidebarRowPart part = partAt(*model, index.row(), option.rect, event->pos());
    QString text = toolTip(*model, index.row(), part);
    // A name longer than its two lines shows whole over the row.
    if (text.isEmpty() && part == SidebarRowPart::row) {
        // Only a name that was wrapped can be not whole, and names come from a facet or a
        // presentation, so one of the two pointers is set when the text is taken. Folder rows do
        // not get here, as their path already filled the text.
        if (!shownTitle(*model, index.row(), option.rect).whole)
            text = model->presentation(index.row()) ? model->presentation(index.row())->qualifiedTitle()
                                                    : model->facetRow(index.row())->title;
    }
    if (text.isEmpty()) {
        // Takes down a tip still showing from a neighbouring row; returning true marks the request
        // as dealt with.
        QToolTip::hideText();
        return true;
    }
    // The row's rectangle is in viewport coordinates, which is why the viewport is passed and not
    // the view. The tip goes away once the mouse leaves that rectangle.
    QToolTip::showText(event->globalPos(), plainHelpText(text), view->viewport(), option.rect);
    return true;
}

} // namespace pondlark
