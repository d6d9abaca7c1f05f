// The item presenter mode shows on the audience display, published for the views that mark it:
// one per process, written only by the presenter, read and observed by everyone else.
#pragma once

// Qt's headers first: moc reads the kit's header only after them.
#include <QObject>

#include "records/Uuid.h"

#include <optional>

namespace pondlark {

class PresenterCurrentSlideBeacon : public QObject {
    Q_OBJECT
public:
    static PresenterCurrentSlideBeacon &shared();

    // The catalog item shown now; none while no presenter runs.
    const std::optional<Uuid> &currentSlideID() const { return currentSlideID_; }
    // The presenter session that published it.
    const std::optional<Uuid> &ownerID() const { return ownerID_; }

    // Signals only when the item changes.
    void publish(std::optional<Uuid> currentSlideID, std::optional<Uuid> ownerID);

Q_SIGNALS:
    void currentSlideChanged();

private:
    PresenterCurrentSlideBeacon() = default;

    std::optional<Uuid> currentSlideID_;
    std::optional<Uuid> ownerID_;
};

} // namespace pondlark
