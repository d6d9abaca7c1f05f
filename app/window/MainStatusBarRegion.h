// The one-line status bar at the bottom of a catalog window: the status or progress line, a
// progress bar while a fraction is known, the search match of the selected item, the update and
// unavailable-originals links, and the counts. It keeps no state: every text is made anew from the
// window's models on each evaluation.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "search/SemanticQueryRanker.h"
#include "window/DocumentBuildProgress.h"
#endif

#include "window/WindowRegion.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pondlark {

class CatalogBrowserModel;
class CatalogDocumentController;
class UpdateCheckCoordinator;
class WindowStatusModel;

// Everything the bar shows, as read from the models.
struct StatusBarInputs {
    QString statusText;
    std::optional<QString> workProgressText;
    std::optional<double> progressFraction;
    // The window's work takes a Stop.
    bool canStopWork = false;
    DocumentBuildProgress builds;
    std::optional<QString> availabilityText;
    // What the search by meaning of the current query found, or why it could not run.
    std::optional<QString> semanticSearchStatus;
    std::optional<SemanticQueryRanker::ResultProvenance> selectedItemMatch;
    // The available release's display name.
    std::optional<QString> availableUpdateName;
    std::int64_t missingOriginalCount = 0;
    // While a catalog opens: whether it does, and how many items were read so far.
    bool isOpeningCatalog = false;
    std::optional<std::int64_t> openingItemCount;
    std::int64_t displayedCount = 0;
    std::int64_t catalogItemCount = 0;
    std::int64_t selectionCount = 0;
    bool isViewFiltered = false;

    friend bool operator==(const StatusBarInputs &, const StatusBarInputs &) = default;
};

struct StatusBarContent {
    QString statusLine;
    // Clamped to 0...1; absent: no bar.
    std::optional<double> progressFraction;
    QString progressAccessibleName;
    bool showsStop = false;
    std::optional<QString> matchLabel;
    std::optional<QString> updateLinkTitle;
    std::optional<QString> unavailableOriginalsLinkTitle;
    QString countsText;

    friend bool operator==(const StatusBarContent &, const StatusBarContent &) = default;
};

StatusBarContent statusBarContent(const StatusBarInputs &inputs);

// What the two links run.
struct StatusBarActions {
    std::function<void()> showAvailableUpdate;
    std::function<void()> locateMissingOriginals;
};

class MainStatusBarRegion : public WindowRegion {
    Q_OBJECT

public:
    static constexpr int barHeight = 28;
    static constexpr int horizontalPadding = 16;
    static constexpr int spacing = 8;
    static constexpr int progressBarWidth = 140;

    // actions: empty members run the operations of the document controller and the update
    // coordinator that exist; builds: none reads no builds.
    MainStatusBarRegion(CatalogBrowserModel &browser, CatalogDocumentController &document,
                        WindowStatusModel &status, UpdateCheckCoordinator &updates,
                        DocumentBuildProgressSource builds, StatusBarActions actions, QWidget *parent = nullptr);
    ~MainStatusBarRegion() override;

    StatusBarInputs currentInputs();
    const StatusBarContent &content() const { return content_; }

    QLabel *statusLabel() const { return statusLabel_; }
    // The status line as drawn at the label's width: whole when it fits, else cut at its end, the
    // whole line then being the label's tooltip.
    QString shownStatusLine() const;
    QProgressBar *progressBar() const { return progressBar_; }
    QLabel *matchLabel() const { return matchLabel_; }
    QPushButton *updateLink() const { return updateLink_; }
    QPushButton *stopButton() const { return stopButton_; }
    QPushButton *unavailableOriginalsLink() const { return unavailableLink_; }
    QLabel *countsLabel() const { return countsLabel_; }

    QSize sizeHint() const override;

protected:
    void evaluate() override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();
    void showContent(const StatusBarContent &content);

    CatalogBrowserModel &browser_;
    CatalogDocumentController &document_;
    WindowStatusModel &status_;
    UpdateCheckCoordinator &updates_;
    DocumentBuildProgressSource builds_;
    StatusBarActions actions_;
    StatusBarContent content_;
    bool hasShown_ = false;

    QLabel *statusLabel_ = nullptr;
    QProgressBar *progressBar_ = nullptr;
    QLabel *matchLabel_ = nullptr;
    QPushButton *updateLink_ = nullptr;
    QPushButton *stopButton_ = nullptr;
    QPushButton *unavailableLink_ = nullptr;
    QLabel *countsLabel_ = nullptr;
};

} // namespace pondlark
