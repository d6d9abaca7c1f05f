// A window opener for tests: records the windows a controller asks for instead of opening them.
#pragma once

#include "document/PondlarkWindowCommand.h"

#include <utility>
#include <vector>

namespace pondlark {

class RecordingWindowOpener final : public WindowOpener {
public:
    void openWindow(const QString &windowGroup, const PondlarkWindowRequest &request) override
    {
        opened.emplace_back(windowGroup, request);
    }

    std::vector<std::pair<QString, PondlarkWindowRequest>> opened;
};

} // namespace pondlark
