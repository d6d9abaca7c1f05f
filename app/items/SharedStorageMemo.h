// Answers about texts or lists of texts remembered by the storage their copies share. A catalog's
// items hold copies of a few set paths and set lists, and copies that share one storage hold one
// value, so the answer is found by the storage's address instead of by hashing and comparing the
// value for every item. The memo keeps each key it remembers, so that its storage stays unchanged
// and is not reused by another value while remembered; values without storage of their own
// (literals, raw data) are never remembered.
#pragma once

#include <QHash>

#include <utility>

namespace pondlark {

// Speed switch, on by default, for every memo of this kind. Process-wide; benchmarks turn it off
// to measure what it gains.
void setRemembersBySharedStorage(bool on);
bool remembersBySharedStorage();

// Key is QString or QStringList. The caller remembers only the first storage it meets of each
// distinct value (the one the cache it fronts missed on), so that a catalog of distinct copies
// keeps as few entries as it has distinct values.
template <class Key, class Answer> class SharedStorageMemo {
public:
    const Answer *find(const Key &key) const
    {
        if (!remembersBySharedStorage() || !ownsStorage(key))
            return nullptr;
        const auto found = entries_.constFind(address(key));
        return found != entries_.constEnd() ? &found->answer : nullptr;
    }
    void remember(const Key &key, Answer answer)
    {
        if (remembersBySharedStorage() && ownsStorage(key))
            entries_.insert(address(key), Entry{key, std::move(answer)});
    }

private:
    using Address = std::pair<const void *, qsizetype>;
    struct Entry {
        Key key;
        Answer answer;
    };
    // Literals and raw data report no capacity of their own.
    static bool ownsStorage(const Key &key) { return key.capacity() > 0; }
    static Address address(const Key &key) { return {key.constData(), key.size()}; }

    QHash<Address, Entry> entries_;
};

} // namespace pondlark
