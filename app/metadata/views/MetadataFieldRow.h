// The labelled value row of the metadata panel: the label upper-cased above the value, which the
// user can select, cut to one line or four with an ellipsis, and a copy button that puts the
// whole value on the clipboard as plain text, offered only for a real value.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace pondlark {

class MetadataValueText;

class MetadataFieldRow : public QWidget {
    Q_OBJECT

public:
    // The row's parts are found by these names under its own.
    static constexpr const char *valueName = "value";
    static constexpr const char *copyName = "copy";

    explicit MetadataFieldRow(QWidget *parent = nullptr);

    // Changes only what differs; valueColor none: the panel's value colour.
    void setContent(const QString &label, const QString &value, bool fourLines, bool copyable,
                    std::optional<QColor> valueColor = std::nullopt);
    const QString &value() const { return value_; }
    // The value as shown, cut to its lines.
    QString shownValue() const;
    // The text the value's lines can hold at a width, with an ellipsis where it was cut.
    static QString clampedText(const QString &text, const QFont &font, int width, int maxLines);
    // Speed switch, on by default: a value is laid out only as far as its shown lines and one more,
    // and only a head of its last shown line's rest, twice the line's width, is elided, which gives
    // the same text as laying out and eliding all of it. Process-wide; benchmarks and tests turn it
    // off to measure what it gains and to compare.
    static void setClampsShownPartOnly(bool on);
    // Speed switch, on by default: rows made while it is on show their value through a widget that
    // lays a changed text out once, for its height and its painting alike; off, through a
    // selectable label, which lays it out again through a text document for each. Process-wide;
    // benchmarks turn it off to measure what it gains.
    static void setDrawsValueItself(bool on);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void clampValue();
    void elideLabel();
    void applyValueColor();

    QLabel *label_;
    // One of the two is made, by the switch above.
    MetadataValueText *valueText_ = nullptr;
    QLabel *valueLabel_ = nullptr;
    QToolButton *copy_;
    QString labelText_;
    // The label upper-cased, before it is cut to the row's width.
    QString caption_;
    int captionWidth_ = 0;
    QString value_;
    int maxLines_ = 1;
    std::optional<QColor> valueColor_;
    bool valueColorSet_ = false;
};

} // namespace pondlark
