// A background build of a window other than its previews (the Vision tags and embeddings, the
// C2PA checks): the controller's record of the run.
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

// The running build, if any: the way to stop it, its identity and its progress text.
struct CatalogBackgroundBuild {
    std::shared_ptr<std::stop_source> task;
    std::optional<Uuid> buildID;
    std::optional<QString> progressText;

    bool isRunning() const { return task != nullptr; }
};

} // namespace pondlark
