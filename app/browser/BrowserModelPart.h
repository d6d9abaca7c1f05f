// What every part of CatalogBrowserModel shares: the model it belongs to, and the one way a part
// announces a change, through the model's objectWillChange, so views watch the model alone.
#pragma once

#include <type_traits>
#include <utility>

namespace pondlark {

class CatalogBrowserModel;

class BrowserModelPart {
public:
    BrowserModelPart(const BrowserModelPart &) = delete;
    BrowserModelPart &operator=(const BrowserModelPart &) = delete;

protected:
    explicit BrowserModelPart(CatalogBrowserModel &model) : model_(model) {}
    ~BrowserModelPart() = default;

    void willChange();
    template <class T> void assign(T &field, std::type_identity_t<T> value)
    {
        willChange();
        field = std::move(value);
    }

    CatalogBrowserModel &model_;
};

} // namespace pondlark
