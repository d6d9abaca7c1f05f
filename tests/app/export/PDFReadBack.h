// Reading a rendered PDF back as a viewer or a printer would: its pages, their sizes in points, and
// a page drawn onto white (Qt PDF renders pages transparent).
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QSizeF>

#include <vector>

namespace pondlark::testing {

class PDFReadBack {
public:
    explicit PDFReadBack(const QByteArray &bytes) : bytes_(bytes), buffer_(&bytes_)
    {
        buffer_.open(QIODevice::ReadOnly);
        document_.load(&buffer_);
    }

    int pageCount() const { return document_.pageCount(); }
    std::vector<QSizeF> pageSizes() const
    {
        std::vector<QSizeF> sizes;
        for (int page = 0; page < pageCount(); ++page)
            sizes.push_back(document_.pagePointSize(page));
        return sizes;
    }
    QImage pageOnWhite(int page, QSize size)
    {
        QImage white(size, QImage::Format_RGB32);
        white.fill(Qt::white);
        QPainter(&white).drawImage(0, 0, document_.render(page, size));
        return white;
    }

private:
    QByteArray bytes_;
    QBuffer buffer_;
    QPdfDocument document_;
};

} // namespace pondlark::testing
