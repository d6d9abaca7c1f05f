// Drawing and hit-testing of the sidebar's rows: headers with their chevron and the plus of the
// catalog sets (the Presentations header with its plus and options), presentation rows with their
// play button and count, facet rows with glyph, title, eye, folder selection marker and count badge, folder
// rows with their disclosure, the placeholders, and the place of the folder tools. The buttons of a
// row are rectangles of the row, not widgets: clicks on them go to the handlers.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "appearance/WrappedLines.h"
#include "sidebar/SidebarRowModel.h"
#endif

#include <QCache>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <functional>

namespace pondlark {

enum class SidebarRowPart {
    none,
    // Anywhere else on a header or facet row.
    row,
    headerToggle,
    headerPlus,
    headerOptions,
    disclosure,
    eye,
    marker,
    badge,
    play,
};

// Where the pieces of one row lie; empty rectangles for pieces the row does not have.
struct SidebarRowParts {
    QRect headerToggle;
    QRect chevron;
    QRect headerTitle;
    QRect headerPlus;
    QRect headerOptions;
    QRect disclosure;
    QRect glyph;
    QRect title;
    QRect eye;
    QRect marker;
    QRect badge;
    QRect play;
    // The marker sits on the glyph: the row has no room for it beside the name.
    bool markerOnGlyph = false;
};

// Sizes in logical pixels.
namespace SidebarMetrics {
inline constexpr int rowHeight = 28;
inline constexpr int rowLeading = 20;
inline constexpr int depthIndent = 14;
// The least a level of a tree deeper than the sidebar is wide still indents by.
inline constexpr int minimumDepthIndent = 6;
inline constexpr int rowTrailing = 10;
inline constexpr int spacing = 8;
inline constexpr int glyphWidth = 18;
inline constexpr int disclosureWidth = 14;
inline constexpr int eyeWidth = 16;
// The narrowest name a facet or folder row gives up its eye for, and the least room a tree's
// indentation leaves a name: about ten characters.
inline constexpr int minimumTitleWidth = 72;
// The selection marker when it sits on a folder's glyph.
inline constexpr int glyphMarkerSide = 9;
inline constexpr int controlHeight = 18;
inline constexpr int badgeMinimumWidth = 24;
inline constexpr int badgePadding = 7;
inline constexpr int headerLeading = 10;
inline constexpr int headerTrailing = 12;
inline constexpr int toolsHorizontalPadding = 12;
inline constexpr int toolsVerticalPadding = 6;
} // namespace SidebarMetrics

class SidebarRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    struct Handlers {
        // A click released on the part it was pressed on.
        std::function<void(int row, SidebarRowPart part)> clicked;
        std::function<void(int row)> doubleClicked;
        // Where the folder tools widget belongs, in viewport coordinates.
        std::function<void(const QRect &)> placeFolderTools;
    };

    explicit SidebarRowDelegate(Handlers handlers, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    SidebarRowParts parts(const SidebarRowModel &model, int row, const QRect &rect) const;
    // The same with the row's look already at hand.
    SidebarRowParts parts(const SidebarRowModel &model, int row, const QRect &rect, const SidebarRowLook &look) const;
    SidebarRowPart partAt(const SidebarRowModel &model, int row, const QRect &rect, const QPoint &point) const;
    // The row's name as drawn in that rectangle: on one line, or on two where one cannot hold it.
    WrappedLines shownTitle(const SidebarRowModel &model, int row, const QRect &rect) const;
    // The tooltip of a part, as plain text; empty for none.
    QString toolTip(const SidebarRowModel &model, int row, SidebarRowPart part) const;

    // The fonts, by pixel size from the base family.
    void setBaseFont(const QFont &font);

    // Speed switch, on by default: each row's name is measured once and its width kept, so that
    // laying the list out again (its rows' heights follow their names) measures nothing new.
    // Process-wide; benchmarks turn it off to measure it.
    static void setMeasuresEachNameOnce(bool on);

private:
    void paintHeader(QPainter &painter, const QStyleOptionViewItem &option, const SidebarRowModel &model,
                     int row) const;
    void paintFacetRow(QPainter &painter, const QStyleOptionViewItem &option, const SidebarRowModel &model,
                       int row) const;
    void paintPresentationRow(QPainter &painter, const QStyleOptionViewItem &option, const SidebarRowModel &model,
                              int row) const;
    void paintNoPresentations(QPainter &painter, const QStyleOptionViewItem &option) const;
    void paintPlaceholder(QPainter &painter, const QStyleOptionViewItem &option, const SidebarRowModel &model,
                          int row) const;
    void paintSymbol(QPainter &painter, const QString &name, const QRect &frame, int side,
                     const QColor &color) const;
    // Text on one line, elided to the width; laid out once per text, width and font.
    void paintLine(QPainter &painter, const QRect &rect, const QString &text, const QFont &font,
                   const QFontMetricsF &metrics, const QColor &color) const;
    // A row's name on its one or two lines, centred in the height of the rectangle.
    void paintTitle(QPainter &painter, const QRect &rect, const QString &text, const QColor &color) const;
    WrappedLines titleLines(const QString &text, int width) const;
    // A name's width on one line, measured once.
    qreal titleWidth(const QString &text) const;
    int titleRowHeight(const SidebarRowModel &model, int row, int rowWidth) const;
    // How far one level of the row's section indents at this width.
    int indentStep(const SidebarRowModel &model, int row, int rowWidth) const;
    void paintBadge(QPainter &painter, const QRect &rect, std::int64_t count, bool active,
                    const QPalette &palette) const;
    int badgeWidth(std::int64_t count) const;
    int markerWidth(std::int64_t count) const;

    Handlers handlers_;
    QFont titleFont_;
    QFont headerFont_;
    QFont badgeFont_;
    QFont markerFont_;
    QFont calloutFont_;
    QFontMetricsF titleMetrics_{QFont()};
    QFontMetricsF headerMetrics_{QFont()};
    QFontMetricsF badgeMetrics_{QFont()};
    QFontMetricsF markerMetrics_{QFont()};
    QFontMetricsF calloutMetrics_{QFont()};
    qreal badgeDigitAdvance_ = 0;
    qreal markerDigitAdvance_ = 0;
    // Tinted symbols and drawn badges by what they show and the screen's pixel ratio, made once
    // each; the laid-out lines of the rows drawn lately.
    struct PixmapKey {
        QString text;
        // A symbol's side, or a badge's count.
        qint64 number = 0;
        QRgb first = 0;
        QRgb second = 0;
        qreal ratio = 1.0;
        friend bool operator==(const PixmapKey &, const PixmapKey &) = default;
        friend size_t qHash(const PixmapKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.number, key.first, key.second, key.ratio);
        }
    };
    struct LineKey {
        QString text;
        int width = 0;
        int font = 0;
        friend bool operator==(const LineKey &, const LineKey &) = default;
        friend size_t qHash(const LineKey &key, size_t seed = 0) { return qHashMulti(seed, key.text, key.width, key.font); }
    };
    int fontNumber(const QFont &font) const;
    mutable QHash<PixmapKey, QPixmap> symbols_;
    mutable QHash<PixmapKey, QPixmap> badges_;
    mutable QCache<LineKey, QStaticText> lines_{4000};
    mutable QHash<QString, qreal> titleWidths_;
    // The names broken onto two lines, by name and width.
    mutable QHash<LineKey, WrappedLines> titleLines_;
    int pressedRow_ = -1;
    SidebarRowPart pressedPart_ = SidebarRowPart::none;
};

} // namespace pondlark
