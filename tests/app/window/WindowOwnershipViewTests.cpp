// A view learns the window it is shown in through its own and its ancestors' moves.
#include "window/WindowOwnershipView.h"

#include <QCoreApplication>
#include <QMainWindow>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(WindowOwnershipViewTests, ReportsEveryMoveIntoOrOutOfAWindow)
{
    QMainWindow first;
    QMainWindow second;
    std::vector<QWidget *> reports;
    auto *view = new WindowOwnershipView;
    view->onWindowChange = [&](QWidget *window) { reports.push_back(window); };

    view->setParent(&first);
    EXPECT_EQ(reports, std::vector<QWidget *>{&first});
    view->setParent(&second);
    view->setParent(nullptr);
    EXPECT_EQ(reports, (std::vector<QWidget *>{&first, &second, nullptr}));

    // Moving a container takes the view along.
    auto *container = new QWidget(&first);
    view->setParent(container);
    container->setParent(&second);
    EXPECT_EQ(reports.back(), &second);
    reports.clear();
    // A former ancestor moving no longer concerns the view.
    view->setParent(&first);
    container->setParent(nullptr);
    EXPECT_EQ(reports, std::vector<QWidget *>{&first});
    delete container;

    view->onWindowChange = nullptr;
    view->setParent(&second);
    EXPECT_EQ(view->owningWindow(), &second);
}

TEST(WindowOwnershipViewTests, TheBindingLearnsTheWindowLater)
{
    QMainWindow window;
    std::vector<QPointer<QWidget>> bound;
    auto *view = makeWindowOwnershipView([&](QPointer<QWidget> owner) { bound.push_back(owner); }, &window);
    EXPECT_TRUE(bound.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0], &window);

    // A view gone before the report is delivered reports nothing.
    QMainWindow other;
    view->setParent(&other);
    delete view;
    QCoreApplication::processEvents();
    EXPECT_EQ(bound.size(), 1u);
}

} // namespace
} // namespace pondlark
