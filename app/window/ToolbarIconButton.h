// A toolbar command drawn as a tinted symbol in a 28 by 28 square that takes clicks everywhere:
// secondary text grey while enabled, the faint fill grey while disabled, its help text as tooltip.
#pragma once

#include <QString>
#include <QToolButton>

namespace pondlark {

struct ToolbarChromeColors;

class ToolbarIconButton : public QToolButton {
    Q_OBJECT

public:
    ToolbarIconButton(QString symbolName, const QString &helpText, QWidget *parent = nullptr);

    // Symbols drawn with the system font at 12 points fill about 16 pixels.
    static constexpr int symbolPixels = 16;

    void applyColors(const ToolbarChromeColors &colors);
    const QString &symbolName() const { return symbolName_; }

private:
    QString symbolName_;
};

} // namespace pondlark
