// The content of the settings window: a page for each group of settings.
#pragma once

#include <QTabWidget>

namespace pondlark {

class MacSettingsView : public QTabWidget {
    Q_OBJECT

public:
    explicit MacSettingsView(QWidget *parent = nullptr) : QTabWidget(parent) { setMinimumSize(480, 320); }
};

} // namespace pondlark
