// A row of buttons that keeps each at the width its title asks for and carries on in a new line
// where the pane is too narrow for them all, so that no button is cut at the panel's edge.
#pragma once

#include <QLayout>
#include <QList>

namespace pondlark {

class MetadataButtonFlow : public QLayout {
public:
    // spacing: between buttons in a line and between lines, points.
    explicit MetadataButtonFlow(int spacing, QWidget *parent = nullptr);
    ~MetadataButtonFlow() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items (or only measures, when place is false); the height used.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> items_;
    int gap_;
};

} // namespace pondlark
