// The slide the running presenter show has on the audience display, for the whole process: the
// presentation editors mark the entry it names. One per process, written only by the presenter,
// read and observed by everyone else; main thread only.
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

    // Takes the beacon over for the owner; tells observers only of a real change of slide.
    void publish(const std::optional<Uuid> &slideID, const std::optional<Uuid> &ownerID);
    // Only the owner that published last clears it.
    void clear(const Uuid &ownerID);

Q_SIGNALS:
    void currentSlideIDChanged();

private:
    PresenterCurrentSlideBeacon() = default;

    std::optional<Uuid> currentSlideID_;
    std::optional<Uuid> ownerID_;
};

} // namespace pondlark
