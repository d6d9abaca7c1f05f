// A collection shared between copies and never changed in place: a browser state copied onto the
// history stacks or into the displayed-items key costs one pointer, and two copies of one value
// compare equal without looking at their members. A new value is set by assigning a whole one.
// Built with PONDLARK_COMPACT_ITEM_FIELDS set to 0, each copy holds its own value.
#pragma once

#include "items/CompactOptional.h"

#include <memory>
#include <utility>

namespace pondlark {

#if PONDLARK_COMPACT_ITEM_FIELDS

template <class T> class ImplicitlyShared {
public:
    ImplicitlyShared() = default;
    ImplicitlyShared(T value)
    {
        if (!value.empty())
            value_ = std::make_shared<const T>(std::move(value));
    }
    // Holds a value someone else already shares, without copying it.
    explicit ImplicitlyShared(std::shared_ptr<const T> value)
    {
        if (value && !value->empty())
            value_ = std::move(value);
    }

    const T &get() const { return value_ ? *value_ : emptyValue(); }
    operator const T &() const { return get(); }
    const T *operator->() const { return &get(); }

    bool empty() const { return !value_; }
    bool isEmpty() const { return !value_; }
    auto size() const { return get().size(); }
    auto begin() const { return get().begin(); }
    auto end() const { return get().end(); }
    template <class K> bool contains(const K &key) const { return value_ && value_->contains(key); }
    template <class K> auto find(const K &key) const { return get().find(key); }
    template <class K> const auto &at(const K &key) const { return get().at(key); }

    // Holds other's value when the two are equal, so that one copy stays.
    void shareWith(const ImplicitlyShared &other)
    {
        if (value_ != other.value_ && get() == other.get())
            value_ = other.value_;
    }

    friend bool operator==(const ImplicitlyShared &a, const ImplicitlyShared &b)
    {
        if (a.value_ == b.value_)
            return true;
        return a.value_ && b.value_ && *a.value_ == *b.value_;
    }

private:
    static const T &emptyValue()
    {
        static const T empty;
        return empty;
    }
    // Null for the empty value, so that every empty collection is the same one.
    std::shared_ptr<const T> value_;
};

#else

template <class T> class ImplicitlyShared {
public:
    ImplicitlyShared() = default;
    ImplicitlyShared(T value) : value_(std::move(value)) {}
    explicit ImplicitlyShared(const std::shared_ptr<const T> &value) : value_(value ? *value : T{}) {}

    const T &get() const { return value_; }
    operator const T &() const { return value_; }
    const T *operator->() const { return &value_; }

    bool empty() const { return value_.empty(); }
    bool isEmpty() const { return value_.empty(); }
    auto size() const { return value_.size(); }
    auto begin() const { return value_.begin(); }
    auto end() const { return value_.end(); }
    template <class K> bool contains(const K &key) const { return value_.contains(key); }
    template <class K> auto find(const K &key) const { return value_.find(key); }
    template <class K> const auto &at(const K &key) const { return value_.at(key); }

    void shareWith(const ImplicitlyShared &) {}

    friend bool operator==(const ImplicitlyShared &, const ImplicitlyShared &) = default;

private:
    T value_;
};

#endif

} // namespace pondlark
