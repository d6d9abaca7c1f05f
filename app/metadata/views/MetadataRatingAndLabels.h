// The Rating & Labels section of the metadata panel: the clear button and five stars, the label
// menu of no label, the seven colours, the catalog's own label texts and Custom, and the label
// text field. Every click, choice and edit of the user goes out at once as one callback; what
// they show comes from the item alone.
#pragma once

#include "metadata/views/MetadataPanelParts.h"

#include <QStringList>

#include <array>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace pondlark {

class MetadataRatingAndLabels : public MetadataSectionBody {
    Q_OBJECT

public:
    explicit MetadataRatingAndLabels(const MetadataPanelCallbacks &callbacks, QWidget *parent = nullptr);

    void refresh(const MetadataPanelInputs &inputs, const BrowserItem &item) override;
    // Speed switch, on by default: the clear and star buttons keep the widths their symbols ask
    // for as fixed widths, so that a rating shown with other stars changes their icons without a
    // layout pass of the whole panel. Process-wide, read when the symbols are set; benchmarks
    // and tests turn it off to measure and to compare.
    static void setHoldsSymbolWidths(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuildMenu(const QStringList &customNames);
    void applySymbols();
    void holdSymbolWidths();
    void chooseTag(int index);
    QString storedLabelText() const;

    QToolButton *clear_;
    std::array<QToolButton *, 5> stars_{};
    QComboBox *menu_;
    QLineEdit *text_;
    std::int64_t rating_ = 0;
    std::optional<QString> labelText_;
    std::optional<QStringList> customNames_;
};

} // namespace pondlark
