#include "export/PDFExportPresenter.h"

#include "export/PDFExportDialog.h"

namespace pondlark {

PDFExportWindow::PDFExportWindow(PDFExportPresenter &presenter, PDFExportModel &model)
    : ExportWindow(presenter, QStringLiteral("pdf-export"), QStringLiteral("PDF and Print"), {850, 730}),
      dialog_(new PDFExportDialog(model, this))
{
    setContent(dialog_);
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
    PDFExportPresenter &presenter =
        keepWindowPresenter(windowPresenterTable<PDFExportPresenter>(),
                            std::unique_ptr<PDFExportPresenter>(new PDFExportPresenter(std::move(sources))));
    presenter.show();
    return &presenter;
}

const std::unordered_map<Uuid, PDFExportPresenter *> &PDFExportPresenter::openPresenters()
{
    return windowPresenterTable<PDFExportPresenter>();
}

void PDFExportPresenter::show()
{
    auto *window = new PDFExportWindow(*this, *model_);
    window_ = window;
    model_->setClose(window->closeAction());
    window->present();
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

void PDFExportPresenter::windowWillClose(const QWidget *window)
{
    if (!window_ || window != window_.data())
        return;
    retireClosedWindow(*this, *model_, window_, windowPresenterTable<PDFExportPresenter>());
}

} // namespace pondlark
