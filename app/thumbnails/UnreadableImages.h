// The items of a window whose original could be read and gave no picture. The grid learns this
// from its thumbnail loads and reports it here; the grid, the list and the metadata panel read it,
// so all three say "Cannot be shown" of the same items.
#pragma once

// moc cannot parse the standard concepts the identifier's header reaches.
#ifndef Q_MOC_RUN
#include "records/Uuid.h"
#endif

#include <QObject>

#include <memory>
#include <unordered_set>

namespace pondlark {

class UnreadableImages : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Announces a change only for an item not known before; true when it was new.
    bool note(const Uuid &itemID);
    bool contains(const Uuid &itemID) const { return itemIDs_->contains(itemID); }
    // A view keeps the set between updates; a later note leaves the set a view holds as it is.
    std::shared_ptr<const std::unordered_set<Uuid>> itemIDs() const { return itemIDs_; }

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<std::unordered_set<Uuid>> itemIDs_ = std::make_shared<std::unordered_set<Uuid>>();
};

} // namespace pondlark
