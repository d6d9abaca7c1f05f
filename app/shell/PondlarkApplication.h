// Start-up of the application: the Qt application object and the first browser window.
#pragma once

#include <QMainWindow>

namespace pondlark {

// The placeholder browser window until the window regions exist: empty, titled, default size.
class BrowserWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 1180;
    static constexpr int defaultHeight = 760;
    explicit BrowserWindow(QWidget *parent = nullptr);
};

int runPondlark(int argc, char **argv);

} // namespace pondlark
