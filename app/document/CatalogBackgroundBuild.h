// A background build of a window other than its previews (the semantic index and embeddings, the
// C2PA checks): the builder its subsystem provides, and the controller's record of the run.
#pragma once

#include "items/BrowserItem.h"
#include "records/Uuid.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace pondlark {

class CatalogBackgroundBuilder {
public:
    virtual ~CatalogBackgroundBuilder() = default;
    // False when the subsystem cannot run here (no model or tool installed): nothing is scheduled.
    virtual bool isAvailable() const = 0;
    // Runs on a background thread until done or until stop is requested; progress texts may be
    // reported from any thread.
    virtual void run(const std::vector<BrowserItem> &items, std::stop_token stop,
                     const std::function<void(const QString &)> &progress) = 0;
};

// The running build, if any: the way to stop it, its identity and its progress text.
struct CatalogBackgroundBuild {
    std::shared_ptr<std::stop_source> task;
    std::optional<Uuid> buildID;
    std::optional<QString> progressText;

    bool isRunning() const { return task != nullptr; }
};

} // namespace pondlark
