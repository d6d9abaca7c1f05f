// Shows the pages of a rendered PDF held in memory as one continuous column, each page fitted to
// the view's width; blank when there are no bytes.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QWidget>

#include <optional>

class QPdfDocument;
class QPdfView;

namespace pondlark {

class PDFOutputPreview : public QWidget {
    Q_OBJECT
public:
    explicit PDFOutputPreview(QWidget *parent = nullptr);
    ~PDFOutputPreview() override;

    // Replaces the shown document; none shows no document.
    void setData(const std::optional<QByteArray> &data);
    const std::optional<QByteArray> &data() const { return data_; }
    // The shown document (no pages when blank).
    const QPdfDocument &document() const { return *document_; }
    QPdfView &view() const { return *view_; }

private:
    std::optional<QByteArray> data_;
    // The document reads its pages from this buffer for as long as it is loaded, so the buffer
    // and the bytes it reads are closed only after the document.
    QBuffer buffer_;
    QPdfDocument *document_;
    QPdfView *view_;
};

} // namespace pondlark
