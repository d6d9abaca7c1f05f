// The Rating & Labels section of the metadata panel: the clear button and five stars, the label
// menu of no label, the seven colours, the catalog's own label texts and Custom, and the label
// text field. Every click, choice and edit of the user goes out at once as one callback; what
// they show comes from the item alone.
#pragma once

#include "window/MetadataPanelParts.h"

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuildMenu(const QStringList &customNames);
    void applySymbols();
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
