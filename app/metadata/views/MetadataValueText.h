// The value of a metadata field row: plain text cut to its lines with an ellipsis, laid out once
// for a text and a width and drawn from that same layout, which also answers the row's height.
// The user selects it with the mouse and copies the selection with Ctrl+C, the context menu or
// the selection clipboard, or drags it out as text, as from a selectable label.
#pragma once

#include <QClipboard>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QMenu;

namespace pondlark {

class MetadataValueText : public QWidget {
    Q_OBJECT

public:
    explicit MetadataValueText(QWidget *parent = nullptr);
    ~MetadataValueText() override;

    // Lays the text out again only when the text or its lines differ; the selection goes with the
    // old text.
    void setText(const QString &text, int maxLines);
    const QString &text() const { return text_; }
    // The text as shown at the widget's width, cut to its lines.
    QString shownText() const;
    QString selectedText() const;
    void selectAll();
    // The menu a right click opens (Copy, Select All), owned by parent.
    QMenu *makeContextMenu(QWidget *parent);

    // The text the lines can hold at a width, with an ellipsis where it was cut.
    static QString clampedText(const QString &text, const QFont &font, int width, int maxLines);
    // Speed switch, on by default: a text is laid out only as far as its shown lines and one more,
    // and only a head of its last shown line's rest, twice the line's width, is elided, which gives
    // the same text as laying out and eliding all of it. Process-wide.
    static void setClampsShownPartOnly(bool on);
    // Speed switch, on by default: a layout made for one width answers for the other widths it
    // holds at (the layout asks about the widths with and without a scroll bar), instead of a
    // layout of each. Process-wide; benchmarks and tests turn it off to measure and to compare.
    static void setSharesLayoutAcrossWidths(bool on);
    // Speed switch, on by default: a text is laid out own line by own line, and a new text of a
    // shown value takes the layouts of the own lines it shares with the old one at the same width
    // (the same sources and titles of another item's claims) instead of shaping them again.
    // Process-wide; benchmarks and tests turn it off to measure and to compare.
    static void setReusesUnchangedLines(bool on);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Clamp;
    // previous: a layout of an earlier text whose own lines may serve again.
    static std::shared_ptr<const Clamp> makeClamp(const QString &text, const QFont &font, int width, int maxLines,
                                                  Qt::LayoutDirection direction, const Clamp *previous = nullptr);
    const Clamp &clampAt(int width, const Clamp *previous = nullptr) const;
    void dropLayouts();
    int positionAt(QPointF point) const;
    void copySelection(QClipboard::Mode mode) const;

    QString text_;
    int maxLines_ = 1;
    // The layouts at the last widths asked about, the latest last; one layout serves the widths
    // it holds at.
    static constexpr std::size_t keptWidths = 4;
    mutable std::vector<std::pair<int, std::shared_ptr<const Clamp>>> clamps_;
    // The selection, as positions in the shown text.
    int anchor_ = 0;
    int cursor_ = 0;
    bool selecting_ = false;
    // Where a press on the selection went down, until it becomes a drag or a click.
    std::optional<QPointF> dragStart_;
};

} // namespace pondlark
