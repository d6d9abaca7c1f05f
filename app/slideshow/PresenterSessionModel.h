// The presenter's side of one show on two displays: which slide the audience sees, when the show
// started, and the link both ways between the show and the catalog window's selection.
#pragma once

#ifndef Q_MOC_RUN
#include "records/Uuid.h"
#endif
#include "slideshow/PresenterCurrentSlideBeacon.h"
#include "slideshow/SlideshowPresenter.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

class CatalogBrowserModel;

class PresenterSessionModel : public QObject {
    Q_OBJECT

public:
    // Stamps the browser with the start and follows its selection at once. slideItemIDs names the
    // catalog item each slide shows, in slide order; empty when the slides are the items themselves.
    PresenterSessionModel(CatalogBrowserModel &browser, std::vector<Uuid> slideIDs, PresenterSlideKind kind,
                          QDateTime startedAt, std::vector<Uuid> slideItemIDs = {});
    ~PresenterSessionModel() override;

    const Uuid &id() const { return id_; }
    const std::vector<Uuid> &slideIDs() const { return slideIDs_; }
    PresenterSlideKind slideKind() const { return kind_; }
    const QDateTime &startedAt() const { return startedAt_; }
    const std::optional<Uuid> &currentSlideID() const { return currentSlideID_; }
    bool isEnded() const { return isEnded_; }

    // Asks the show to move to one of its slides; set by the session that runs the show.
    std::function<void(const Uuid &)> onJumpRequested;

    // The slide now shown, absent on the title page: the beacon and the window's scroll follow.
    void setCurrentSlide(const std::optional<Uuid> &slideID);
    // Stops following the selection and clears only what this show stamped; later calls do nothing.
    void end();

    // "3 / 12"; "0 / 12" while no slide of the show is shown.
    QString positionText() const;

Q_SIGNALS:
    void currentSlideIDChanged();

private:
    struct SelectionSnapshot {
        std::optional<Uuid> single;
        std::unordered_set<Uuid> all;
        friend bool operator==(const SelectionSnapshot &, const SelectionSnapshot &) = default;
    };
    SelectionSnapshot readSelection() const;
    std::optional<Uuid> shownItemID(const std::optional<Uuid> &slideID) const;
    void scheduleSelectionCheck();
    void followBrowserSelection();

    Uuid id_ = Uuid::random();
    CatalogBrowserModel &browser_;
    std::vector<Uuid> slideIDs_;
    std::vector<Uuid> slideItemIDs_;
    PresenterSlideKind kind_;
    QDateTime startedAt_;
    std::optional<Uuid> currentSlideID_;
    bool isEnded_ = false;
    std::unordered_set<Uuid> slideIDSet_;
    std::unordered_map<Uuid, std::size_t> slideIndexByID_;
    QMetaObject::Connection selectionConnection_;
    // The browser announces a change before it stores it, often twice in a row (single and
    // multiple selection): the check runs one turn later, once per burst.
    bool pendingSelectionCheck_ = false;
    // What the check saw last: any other announced change of the browser leaves the show alone.
    SelectionSnapshot lastSelection_;
};

} // namespace pondlark
