/*
 * Feeds bytes held in memory to Qt's PDF view, closing the old document before its buffer and
 * loading the new one only after the buffer is open.
 */
#include "export/PDFOutputPreview.h"

#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>

namespace pondlark {

PDFOutputPreview::PDFOutputPreview(QWidget *parent)
    : QWidget(parent), document_(new QPdfDocument(this)), view_(new QPdfView(this))
{
    view_->setPageMode(QPdfView::PageMode::MultiPage);
    view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view_->setDocument(document_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

PDFOutputPreview::~PDFOutputPreview()
{
    view_->setDocument(nullptr);
    document_->close();
}

void PDFOutputPreview::setData(const std::optional<QByteArray> &data)
{
    document_->close();
    // QBuffer ignores setData while it is open, so it has to be closed before it takes new bytes.
    buffer_.close();
    data_ = data;
    if (!data_)
        return;
    buffer_.setData(*data_);
    buffer_.open(QIODevice::ReadOnly);
    document_->load(&buffer_);
}

} // namespace pondlark
