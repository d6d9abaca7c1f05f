// An indeterminate progress indicator: a ring of fading spokes that turns while the spinner is
// visible and stops when it is hidden, in the secondary text grey of its palette.
#pragma once

#include <QWidget>

class QTimer;

namespace pondlark {

class ActivitySpinner : public QWidget {
    Q_OBJECT

public:
    static constexpr int largeSide = 32;
    static constexpr int regularSide = 16;

    explicit ActivitySpinner(int side, QWidget *parent = nullptr);
    bool isSpinning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *timer_ = nullptr;
    int step_ = 0;
};

} // namespace pondlark
