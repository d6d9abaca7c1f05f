/*
 * A parentless top-level window that leaves the decision to close to its owner. Placement and the
 * close action come from the shared window helpers; closeEvent asks the owner first and reports
 * only a close that goes ahead.
 */
#include "export/ExportWindowPresenter.h"

#include "platform/WindowPresenters.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace pondlark {

ExportWindow::ExportWindow(Owner &owner, const QString &name, const QString &title, QSize size)
    : QWidget(nullptr, Qt::Window), owner_(owner)
{
    setObjectName(name);
    setWindowTitle(title);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    resize(size);
}

void ExportWindow::present()
{
    presentWindow(*this);
}

void ExportWindow::bringForward()
{
    bringWindowForward(*this);
}

std::function<void()> ExportWindow::closeAction()
{
    return windowCloser(*this);
}

void ExportWindow::setContent(QWidget *content)
{
    layout()->addWidget(content);
}

void ExportWindow::closeEvent(QCloseEvent *event)
{
    if (!owner_.windowShouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // The report comes last because the owner may dispose of the window; ExportWindowPresenter
    // uses deleteLater, so this handler still returns into a living object.
    owner_.windowWillClose(this);
}

} // namespace pondlark
