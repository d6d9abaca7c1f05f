// The views of the work behind the result views: the availability controls of the smart-sets
// section (start a check of the originals, or its progress and Stop) and the card laid over the
// browser while a smart set is evaluated or the Missing Originals view waits for a check. Both show
// what the browser model published and call its commands; they keep nothing of their own.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "browser/SidebarFacet.h"
#endif

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pondlark {

class CatalogBrowserModel;

// One refresh on a later turn of the event loop after any number of announcements: the models
// announce before they change, so the refresh reads the state after the change.
class CoalescedRefresh : public QObject {
    Q_OBJECT

public:
    CoalescedRefresh(QObject *parent, std::function<void()> refresh);
    void setRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }
    void schedule();
    // Follows every announcement of the browser model, for as long as both live.
    void follow(CatalogBrowserModel &browser);

private:
    std::function<void()> refresh_;
    bool scheduled_ = false;
};

// What both views read of the browser model.
struct SmartResultsProgressState {
    bool evaluationPending = false;
    SidebarFacet activeFacet;
    // The running availability check's text; none while no check runs.
    std::optional<QString> availabilityProgress;
    bool sortedByFileSize = false;

    static SmartResultsProgressState read(const CatalogBrowserModel &browser);
    // Whether the cover is shown: during an evaluation, or on Missing Originals during a check.
    bool coverShown() const;
    friend bool operator==(const SmartResultsProgressState &, const SmartResultsProgressState &) = default;
};

// The browser model's two availability commands; an empty one shows its button disabled.
struct SmartAvailabilityActions {
    std::function<void(bool includingFileSizes)> refreshOriginalAvailability;
    std::function<void()> stopAvailabilityRefresh;

    static SmartAvailabilityActions of(CatalogBrowserModel &browser);
};

// "Refresh Availability", or the progress text with "Stop Refreshing".
class SmartAvailabilityControls : public QWidget {
    Q_OBJECT

public:
    explicit SmartAvailabilityControls(QWidget *parent = nullptr);
    using QWidget::show;
    void show(const SmartResultsProgressState &state, const SmartAvailabilityActions &actions);

    QPushButton *refreshButton() const { return refresh_; }
    QPushButton *stopButton() const { return stop_; }
    QLabel *progressLabel() const { return progress_; }

private:
    SmartResultsProgressState state_;
    SmartAvailabilityActions actions_;
    QLabel *progress_;
    QPushButton *stop_;
    QPushButton *refresh_;
};

// Laid over the whole browser area; draws a centred card and takes clicks only on it.
class SmartResultsProgressCover : public QWidget {
    Q_OBJECT

public:
    explicit SmartResultsProgressCover(QWidget *parent = nullptr);
    // The cover of a window: follows the browser model and calls its commands.
    static SmartResultsProgressCover *following(CatalogBrowserModel &browser, QWidget *parent);
    using QWidget::show;
    void show(const SmartResultsProgressState &state, const SmartAvailabilityActions &actions);

    QWidget *card() const { return card_; }
    QLabel *textLabel() const { return text_; }
    QPushButton *stopButton() const { return stop_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeCard();
    void applyColors();

    SmartAvailabilityActions actions_;
    QWidget *card_;
    QProgressBar *spinner_;
    QLabel *text_;
    QPushButton *stop_;
    QLabel *caption_;
};

} // namespace pondlark
