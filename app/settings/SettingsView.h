// The content of the settings window: a page for each group of settings.
#pragma once

#include <QTabWidget>

namespace pondlark {

class SettingsView : public QTabWidget {
    Q_OBJECT

public:
    explicit SettingsView(QWidget *parent = nullptr) : QTabWidget(parent) { setMinimumSize(480, 320); }
};

} // namespace pondlark
