// The window that shows the performance report, with a button that copies it.
#pragma once

#include <QDialog>

#include <functional>

namespace pondlark {

class PerformanceReportDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int textWidth = 720;
    static constexpr int textHeight = 360;

    // Shows the report that makeReport builds; "Copy" builds it again for the clipboard.
    explicit PerformanceReportDialog(std::function<QString()> makeReport, QWidget *parent = nullptr);

private:
    void copyReport();

    std::function<QString()> makeReport_;
};

} // namespace pondlark
