#include "export/PDFExportPresenter.h"

#include "export/ExportWindowFrame.h"
#include "export/PDFExportDialog.h"

#include <QCloseEvent>

namespace pondlark {

namespace {

// Created on first use and never destroyed: a presenter still open when the process ends is
// left to it, as its window is.
std::unordered_map<Uuid, PDFExportPresenter *> &presenterTable()
{
    static auto *table = new std::unordered_map<Uuid, PDFExportPresenter *>;
    return *table;
}

} // namespace

PDFExportWindow::PDFExportWindow(PDFExportPresenter &presenter, PDFExportModel &model)
    : QWidget(nullptr, Qt::Window), presenter_(presenter), dialog_(new PDFExportDialog(model, this))
{
    frameExportWindow(*this, QStringLiteral("pdf-export"), QStringLiteral("PDF and Print"), dialog_, {850, 730});
}

void PDFExportWindow::closeEvent(QCloseEvent *event)
{
    presenter_.windowShouldClose();
    event->accept();
    presenter_.windowWillClose();
}

PDFExportPresenter::PDFExportPresenter(std::vector<CollectionExportSource> sources)
    : model_(std::make_unique<PDFExportModel>(std::move(sources)))
{
}

PDFExportPresenter::~PDFExportPresenter()
{
    // The window's dialog shows the model: it goes first.
    delete window_.data();
}

PDFExportPresenter *PDFExportPresenter::open(std::vector<CollectionExportSource> sources)
{
    if (sources.empty())
        return nullptr;
    auto *presenter = new PDFExportPresenter(std::move(sources));
    presenterTable().emplace(presenter->id_, presenter);
    presenter->show();
    return presenter;
}

const std::unordered_map<Uuid, PDFExportPresenter *> &PDFExportPresenter::openPresenters()
{
    return presenterTable();
}

void PDFExportPresenter::show()
{
    auto *window = new PDFExportWindow(*this, *model_);
    window_ = window;
    model_->setClose(closeActionFor(*window));
    presentExportWindow(*window);
    model_->recheck();
}

bool PDFExportPresenter::windowShouldClose()
{
    // The model's cancel drops the outcome and stops the check; with the close action kept for
    // windowWillClose, it would close the window a second time.
    model_->setClose([] {});
    model_->cancel();
    return true;
}

void PDFExportPresenter::windowWillClose()
{
    if (!window_)
        return;
    model_->setClose([] {});
    model_->cancel();
    window_->hide();
    window_->deleteLater();
    window_ = nullptr;
    presenterTable().erase(id_);
    // The close may come from inside the model (its Cancel button), so the presenter and its
    // model go at the next turn.
    deleteLater();
}

} // namespace pondlark
