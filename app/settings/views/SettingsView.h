// The content of the settings window: six pages whose controls store each change in the user
// defaults at once, and show a change that something else made to the same keys (the View menu,
// another window) as soon as it is made.
#pragma once

#include <QString>
#include <QTabWidget>

#include <functional>
#include <map>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace pondlark {

class OpenPanelCoordinator;
class UserDefaults;

class SettingsView : public QTabWidget {
    Q_OBJECT

public:
    // Settings of the given defaults; applications are chosen through the panels given, else the
    // application's own.
    explicit SettingsView(UserDefaults &defaults, OpenPanelCoordinator *panels = nullptr, QWidget *parent = nullptr);
    ~SettingsView() override;

    // The path of the selected helper application; none while no row is selected.
    const std::optional<QString> &selectedHelperApplicationPath() const { return selectedAppPath_; }

protected:
    // Escape closes the settings window, as it does a dialog.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void addSearchPage();
    void addProcessingPage();
    void addHelperAppsPage();
    void addKeyboardPage();
    void addMetadataPage();
    void addAdvancedPage();

    // Brings the controls of the key up to date from the defaults; an empty key: every control.
    void showStored(const QString &key);
    void showSearchMode();
    void showIndexingPerformance();
    void showHelperApplications();
    void showSpacebarModes();
    void showDateFormat();
    void showGridEngine();

    void chooseSearchMode(const QString &mode);
    void addHelperApplications();
    void removeSelectedHelperApplication();
    void useDetectedHelperApplications();
    void selectHelperApplication(const std::optional<QString> &path);

    UserDefaults &defaults_;
    OpenPanelCoordinator &panels_;
    // What shows each key's value, by key.
    std::map<QString, std::function<void()>> showers_;

    QButtonGroup *searchMode_ = nullptr;
    QButtonGroup *performance_ = nullptr;
    QLabel *performanceText_ = nullptr;
    QListWidget *helperList_ = nullptr;
    QPushButton *removeHelper_ = nullptr;
    QPushButton *useDetectedHelpers_ = nullptr;
    std::optional<QString> selectedAppPath_;
    std::map<QString, QCheckBox *> spacebarBoxes_;
    std::map<QString, QComboBox *> datePickers_;
    QLabel *datePreview_ = nullptr;
    QButtonGroup *gridEngine_ = nullptr;
};

} // namespace pondlark
