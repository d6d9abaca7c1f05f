// The items of a show's slides, in order. A run of a window's displayed items shares that list
// instead of copying it (a hundred thousand items are tens of megabytes); the first change takes
// a copy of its own, as a Qt container detaches.
#pragma once

#include "items/BrowserItem.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace pondlark {

class SlideshowItems {
public:
    SlideshowItems() = default;
    SlideshowItems(std::vector<BrowserItem> items) : own_(std::move(items)) {}
    SlideshowItems(std::initializer_list<BrowserItem> items) : own_(items) {}
    // A list that whoever hands it over never changes while it is shared.
    explicit SlideshowItems(std::shared_ptr<const std::vector<BrowserItem>> shared) : shared_(std::move(shared)) {}

    const std::vector<BrowserItem> &list() const { return shared_ ? *shared_ : own_; }
    operator const std::vector<BrowserItem> &() const { return list(); }
    std::size_t size() const { return list().size(); }
    bool empty() const { return list().empty(); }
    const BrowserItem &operator[](std::size_t index) const { return list()[index]; }
    std::vector<BrowserItem>::const_iterator begin() const { return list().begin(); }
    std::vector<BrowserItem>::const_iterator end() const { return list().end(); }

    // The list to change, copied first while it is shared.
    std::vector<BrowserItem> &edit()
    {
        if (shared_) {
            own_ = *shared_;
            shared_.reset();
        }
        return own_;
    }
    BrowserItem &operator[](std::size_t index) { return edit()[index]; }
    void push_back(BrowserItem item) { edit().push_back(std::move(item)); }

private:
    std::shared_ptr<const std::vector<BrowserItem>> shared_;
    std::vector<BrowserItem> own_;
};

} // namespace pondlark
