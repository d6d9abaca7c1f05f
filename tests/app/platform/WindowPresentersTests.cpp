/*
 * Checks where a new window is placed and how long a retired presenter lives. Placement is
 * compared with a position computed from the screen's available area, first with no active window
 * and then with one. Lifetime is followed through a table that owns its presenters and a QPointer
 * that turns null on deletion.
 */
#include "platform/WindowPresenters.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

class Presenter : public QObject {
public:
    const Uuid &id() const { return id_; }
    QWidget *window() const { return nullptr; }

private:
    Uuid id_ = Uuid::random();
};

QPoint centredOrigin(const QScreen &screen, QSize size)
{
    // Halves are rounded down: around a centre of (960, 540) a 310 by 205 window starts at (805,
    // 438).
    const QRect visible = screen.availableGeometry();
    return {visible.center().x() - size.width() / 2, visible.center().y() - size.height() / 2};
}

TEST(WindowPresenters, ANewWindowIsCentredOnTheKeyScreenOrWhereTheSystemCentresIt)
{
    QScreen *primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    QWidget unkeyed;
    unkeyed.resize(310, 205);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    centreWindow(unkeyed);
    EXPECT_EQ(unkeyed.pos(), centredOrigin(*primary, {310, 205})) << "no key window";

    QWidget key;
    key.resize(200, 100);
    // The key window sits in a corner, so centring on that window instead of its screen would give
    // another position.
    key.move(primary->availableGeometry().topLeft());
    key.show();
    key.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&key));
    QWidget window;
    window.resize(420, 330);
    centreWindow(window);
    EXPECT_EQ(window.pos(), centredOrigin(*key.screen(), {420, 330})) << "key window";
}

TEST(WindowPresenters, ARetiredPresenterLeavesItsTableAtOnceAndGoesAtTheNextTurn)
{
    auto &presenters = windowPresenterTable<Presenter>();
    Presenter &kept = keepWindowPresenter(presenters, std::make_unique<Presenter>());
    const Uuid id = kept.id();
    ASSERT_EQ(presenters.at(id), &kept);
    const QPointer<Presenter> alive(&kept);

    retireWindowPresenter(presenters, id);
    EXPECT_TRUE(presenters.empty());
    // The window's close may have come from inside the presenter's own call.
    EXPECT_FALSE(alive.isNull());
    // Retiring an id that has already left the table must do nothing, even with the deletion still
    // pending.
    retireWindowPresenter(presenters, id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

} // namespace
} // namespace pondlark
