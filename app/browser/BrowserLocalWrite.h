// A write of the session that the window's browser takes as its own edit, so that it patches its
// caches instead of rebuilding them: the one way every area marks such a write.
#pragma once

#include "browser/CatalogBrowserModel.h"

#include <utility>

namespace pondlark {

// For as long as it lives the browser's writes count as its own; the mark it found comes back when
// it ends, so that scopes nest and a write that throws leaves no mark behind.
class BrowserLocalWriteScope {
public:
    explicit BrowserLocalWriteScope(CatalogBrowserModel &browser)
        : browser_(browser), wasPerforming_(browser.isPerformingLocalMutation())
    {
        browser_.setPerformingLocalMutation(true);
    }
    ~BrowserLocalWriteScope() { browser_.setPerformingLocalMutation(wasPerforming_); }
    BrowserLocalWriteScope(const BrowserLocalWriteScope &) = delete;
    BrowserLocalWriteScope &operator=(const BrowserLocalWriteScope &) = delete;

private:
    CatalogBrowserModel &browser_;
    const bool wasPerforming_;
};

// Runs a write of the session (items, set or folder library, presentations, grants) as the
// browser's own edit.
template <class Write> void writeLocally(CatalogBrowserModel &browser, Write &&write)
{
    const BrowserLocalWriteScope scope(browser);
    std::forward<Write>(write)();
}

} // namespace pondlark
