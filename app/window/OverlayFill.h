// Keeps a widget laid over its parent: it takes the parent's whole area whenever the parent is
// resized, and stays in front of its siblings.
#pragma once

#include <QObject>

class QWidget;

namespace pondlark {

class OverlayFill : public QObject {
    Q_OBJECT

public:
    // Owned by the overlay; does nothing for a widget without a parent.
    static void install(QWidget &overlay);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit OverlayFill(QWidget &overlay);
    QWidget &overlay_;
};

} // namespace pondlark
