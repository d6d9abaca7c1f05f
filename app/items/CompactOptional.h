// Optional values in the layout a large catalog can afford: every item of a window holds dozens of
// optional fields, most of them absent or rare, so each one's inline size counts a hundred
// thousand times. They read and assign like std::optional, so code that uses the fields does not
// change (a text reads as a QString value rather than a reference to one).
// Built with PONDLARK_COMPACT_ITEM_FIELDS set to 0, they are the plain std::optional and std::map
// they stand for, so that a benchmark build can measure what the compact layout gains.
#pragma once

#ifndef PONDLARK_COMPACT_ITEM_FIELDS
#define PONDLARK_COMPACT_ITEM_FIELDS 1
#endif

#include <QString>

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QStringView>

#include <algorithm>
#include <atomic>
#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace pondlark {

// The text as a present one: a null text becomes an empty text in static storage (not null, and
// nothing allocated).
inline QString presentText(QString text)
{
    if (text.isNull()) {
        static const QChar empty;
        return QString(&empty, 0);
    }
    return text;
}

// Calls read with the text as the QLatin1StringView or QStringView it holds (a UTF-8 text, which
// no item field holds, as a UTF-16 copy), so that one loop over indices and units serves both.
template <class Read> decltype(auto) readHeldText(QAnyStringView text, Read &&read)
{
    return text.visit([&](auto view) -> decltype(auto) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QLatin1StringView> || std::is_same_v<View, QStringView>) {
            return read(view);
        } else {
            const QString copy = QAnyStringView(view).toString();
            return read(QStringView(copy));
        }
    });
}

// What an optional text compares with besides texts: what reads as text (a QString, a literal, a
// view), so that other types found through the class (the iterators of a container of texts)
// never test whether a QString compares with them.
class OptionalText;
template <class U>
concept ComparesAsText = (std::is_convertible_v<const U &, QStringView> || std::is_convertible_v<const U &, QString>) &&
                         !std::is_same_v<U, OptionalText> && !std::is_same_v<U, std::nullopt_t> &&
                         !std::is_same_v<U, std::optional<QString>> &&
                         requires(const QString &text, const U &other) { text == other; };

#if PONDLARK_COMPACT_ITEM_FIELDS

// An optional text in the size of one pointer: it points to a block of its own that holds a count
// of references, the length and the characters, shared by copies and never changed (a text is
// changed by assigning a new one). The block holds no spare room and no header beyond those eight
// bytes. A text whose characters all lie in Latin-1 (most of a Western catalog's titles, captions,
// paths and digests) holds one byte per character instead of two. Reading gives a QString copy of
// the characters; view() reads them without a copy. Absent and empty are apart: a present text is
// never null.
class OptionalText {
public:
    OptionalText() = default;
    OptionalText(std::nullopt_t) {}
    OptionalText(const QString &text) : bits_(make(text)) {}
    OptionalText(QStringView text) : bits_(make(text)) {}
    template <class U>
    requires(std::is_constructible_v<QString, U &&> && !std::is_same_v<std::remove_cvref_t<U>, QString> &&
             !std::is_same_v<std::remove_cvref_t<U>, QStringView> &&
             !std::is_same_v<std::remove_cvref_t<U>, OptionalText> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<QString>>) OptionalText(U &&text)
        : OptionalText(QString(std::forward<U>(text)))
    {
    }
    OptionalText(const std::optional<QString> &text)
    {
        if (text)
            bits_ = make(*text);
    }
    OptionalText(const OptionalText &other) : bits_(other.bits_)
    {
        if (Block *block = other.block())
            block->refs.fetch_add(1, std::memory_order_relaxed);
    }
    OptionalText(OptionalText &&other) noexcept : bits_(std::exchange(other.bits_, absentBits)) {}
    OptionalText &operator=(const OptionalText &other)
    {
        OptionalText copy(other);
        std::swap(bits_, copy.bits_);
        return *this;
    }
    OptionalText &operator=(OptionalText &&other) noexcept
    {
        std::swap(bits_, other.bits_);
        return *this;
    }
    ~OptionalText() { release(); }

    OptionalText &operator=(std::nullopt_t)
    {
        reset();
        return *this;
    }
    template <class U>
    requires(std::is_constructible_v<OptionalText, U &&> &&
             !std::is_same_v<std::remove_cvref_t<U>, OptionalText>) OptionalText &
    operator=(U &&value)
    {
        *this = OptionalText(std::forward<U>(value));
        return *this;
    }

    bool has_value() const { return bits_ != absentBits; }
    explicit operator bool() const { return has_value(); }
    // Undefined without a value, as for std::optional.
    QString operator*() const
    {
        const QAnyStringView characters = view();
        return characters.isEmpty() ? presentText(QString()) : characters.toString();
    }
    // The characters without a copy, in Latin-1 or UTF-16 as they are held; they live as long as
    // this text is unchanged.
    QAnyStringView view() const
    {
        const Block *held = block();
        if (!held)
            return QStringView(u"", 0);
        if (held->isLatin1())
            return QLatin1StringView(held->latin1(), held->size());
        return QStringView(held->utf16(), held->size());
    }
    // Reads such as text->isEmpty(): the QString lives until the end of the expression.
    struct Arrow {
        QString text;
        const QString *operator->() const { return &text; }
    };
    Arrow operator->() const { return Arrow{**this}; }
    QString value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return **this;
    }
    template <class U> QString value_or(U &&fallback) const
    {
        return has_value() ? **this : QString(std::forward<U>(fallback));
    }
    void reset() { release(); }
    template <class... Args> QString emplace(Args &&...args)
    {
        *this = OptionalText(QString(std::forward<Args>(args)...));
        return **this;
    }

    operator std::optional<QString>() const
    {
        if (!has_value())
            return std::nullopt;
        return **this;
    }

    // Whether both hold the same block (or are both absent, or both empty): equal without a look
    // at the characters.
    bool sharesCharactersWith(const OptionalText &other) const { return bits_ == other.bits_; }

    // QString holds the null and the empty text equal; these do not.
    friend bool operator==(const OptionalText &a, const OptionalText &b)
    {
        return a.bits_ == b.bits_ || (a.has_value() == b.has_value() && a.view() == b.view());
    }
    friend bool operator==(const OptionalText &a, std::nullopt_t) { return !a.has_value(); }
    // Whatever a text compares with (another text, a literal, a view), as std::optional does.
    template <ComparesAsText U> friend bool operator==(const OptionalText &a, const U &b)
    {
        return a.has_value() && *a == b;
    }
    friend bool operator==(const OptionalText &a, const std::optional<QString> &b)
    {
        return b ? a.has_value() && a.view() == QStringView(*b) : !a.has_value();
    }
    // Absent first, as for std::optional.
    friend bool operator<(const OptionalText &a, const OptionalText &b)
    {
        if (!b.has_value())
            return false;
        return !a.has_value() || a.view() < b.view();
    }

private:
    // The characters follow the header; char16_t needs no more alignment than the header has. The
    // top bit of the length tells Latin-1 bytes from UTF-16 units.
    struct Block {
        static constexpr std::uint32_t latin1Bit = 0x8000'0000u;
        std::atomic<std::uint32_t> refs;
        std::uint32_t sizeAndForm;
        std::uint32_t size() const { return sizeAndForm & ~latin1Bit; }
        bool isLatin1() const { return (sizeAndForm & latin1Bit) != 0; }
        const char16_t *utf16() const { return reinterpret_cast<const char16_t *>(this + 1); }
        const char *latin1() const { return reinterpret_cast<const char *>(this + 1); }
    };
    static_assert(alignof(Block) >= alignof(char16_t));
    static constexpr std::uintptr_t absentBits = 0;
    // A present empty text holds no block.
    static constexpr std::uintptr_t emptyBits = 1;

    Block *block() const { return bits_ > emptyBits ? reinterpret_cast<Block *>(bits_) : nullptr; }
    static std::uint32_t checkedSize(qsizetype size)
    {
        if (static_cast<std::size_t>(size) >= Block::latin1Bit)
            throw std::length_error("OptionalText: text too long");
        return static_cast<std::uint32_t>(size);
    }
    // Every unit below 0x100; one loop without an exit, which the compiler runs several units at a
    // time.
    static bool fitsLatin1(QStringView text)
    {
        char16_t seen = 0;
        for (const char16_t unit : std::u16string_view(text.utf16(), std::size_t(text.size())))
            seen |= unit;
        return seen < 0x100;
    }
    static Block *allocate(std::uint32_t size, bool latin1)
    {
        const std::size_t bytes = sizeof(Block) + size * (latin1 ? 1 : sizeof(char16_t));
        return ::new (::operator new(bytes)) Block{{1}, size | (latin1 ? Block::latin1Bit : 0)};
    }
    static std::uintptr_t make(QStringView text)
    {
        if (text.isEmpty())
            return emptyBits;
        const std::uint32_t size = checkedSize(text.size());
        const bool latin1 = storesLatin1Texts().load(std::memory_order_relaxed) && fitsLatin1(text);
        Block *block = allocate(size, latin1);
        char *characters = reinterpret_cast<char *>(block + 1);
        if (latin1)
            std::transform(text.utf16(), text.utf16() + size, characters, [](char16_t c) { return char(c); });
        else
            std::memcpy(characters, text.utf16(), size * sizeof(char16_t));
        return reinterpret_cast<std::uintptr_t>(block);
    }
    void release()
    {
        if (Block *held = block()) {
            if (held->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                held->~Block();
                ::operator delete(held);
            }
        }
        bits_ = absentBits;
    }

    std::uintptr_t bits_ = absentBits;

public:
    // Memory switch, on by default: texts of Latin-1 characters are held one byte each; off, every
    // new text holds UTF-16. Process-wide; benchmarks turn it off to measure what it saves.
    static std::atomic<bool> &storesLatin1Texts()
    {
        static std::atomic<bool> stores{true};
        return stores;
    }
};

// An optional number in the size of the number: absent is one quiet NaN bit pattern that no arithmetic
// produces from numbers (a present value with exactly that pattern is held as the ordinary NaN, which
// compares the same: unequal to everything). Reads, assigns, compares and orders like std::optional<double>.
class OptionalDouble {
public:
    OptionalDouble() = default;
    OptionalDouble(std::nullopt_t) {}
    OptionalDouble(double value) : value_(present(value)) {}
    OptionalDouble(const std::optional<double> &value) : value_(value ? present(*value) : absent()) {}

    OptionalDouble &operator=(std::nullopt_t)
    {
        value_ = absent();
        return *this;
    }
    OptionalDouble &operator=(double value)
    {
        value_ = present(value);
        return *this;
    }
    OptionalDouble &operator=(const std::optional<double> &value)
    {
        *this = OptionalDouble(value);
        return *this;
    }

    bool has_value() const { return std::bit_cast<std::uint64_t>(value_) != absentBits; }
    explicit operator bool() const { return has_value(); }
    // Undefined without a value, as for std::optional.
    const double &operator*() const { return value_; }
    double &operator*() { return value_; }
    double value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return value_;
    }
    double value_or(double fallback) const { return has_value() ? value_ : fallback; }
    void reset() { value_ = absent(); }
    double &emplace(double value)
    {
        value_ = present(value);
        return value_;
    }

    operator std::optional<double>() const
    {
        if (!has_value())
            return std::nullopt;
        return value_;
    }

    friend bool operator==(const OptionalDouble &a, const OptionalDouble &b)
    {
        if (a.has_value() != b.has_value())
            return false;
        return !a.has_value() || a.value_ == b.value_;
    }
    friend bool operator==(const OptionalDouble &a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const OptionalDouble &a, double b) { return a.has_value() && a.value_ == b; }
    friend bool operator==(const OptionalDouble &a, const std::optional<double> &b)
    {
        return a == OptionalDouble(b);
    }
    // Absent first, as for std::optional.
    friend bool operator<(const OptionalDouble &a, const OptionalDouble &b)
    {
        if (!b.has_value())
            return false;
        return !a.has_value() || a.value_ < b.value_;
    }
    friend bool operator>(const OptionalDouble &a, const OptionalDouble &b) { return b < a; }
    friend bool operator<=(const OptionalDouble &a, const OptionalDouble &b)
    {
        if (!a.has_value())
            return true;
        return b.has_value() && a.value_ <= b.value_;
    }
    friend bool operator>=(const OptionalDouble &a, const OptionalDouble &b) { return b <= a; }

private:
    static constexpr std::uint64_t absentBits = 0x7FF8'A6B5'0E1D'C0DEULL;
    static double absent() { return std::bit_cast<double>(absentBits); }
    static double present(double value)
    {
        if (std::bit_cast<std::uint64_t>(value) == absentBits)
            return std::numeric_limits<double>::quiet_NaN();
        return value;
    }

    double value_ = absent();
};

// An optional value that most items do not have: absent costs one pointer.
// Copies are deep, so it reads, changes and compares like std::optional.
template <class T> class OutOfLineOptional {
public:
    OutOfLineOptional() = default;
    OutOfLineOptional(std::nullopt_t) {}
    OutOfLineOptional(const T &value) : value_(std::make_unique<T>(value)) {}
    OutOfLineOptional(T &&value) : value_(std::make_unique<T>(std::move(value))) {}
    OutOfLineOptional(const std::optional<T> &value)
    {
        if (value)
            value_ = std::make_unique<T>(*value);
    }
    OutOfLineOptional(std::optional<T> &&value)
    {
        if (value)
            value_ = std::make_unique<T>(std::move(*value));
    }
    OutOfLineOptional(const OutOfLineOptional &other)
        : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr)
    {
    }
    OutOfLineOptional(OutOfLineOptional &&) noexcept = default;
    OutOfLineOptional &operator=(const OutOfLineOptional &other)
    {
        if (this != &other)
            value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        return *this;
    }
    OutOfLineOptional &operator=(OutOfLineOptional &&) noexcept = default;
    OutOfLineOptional &operator=(std::nullopt_t)
    {
        value_.reset();
        return *this;
    }
    template <class U>
    requires(std::is_constructible_v<OutOfLineOptional, U &&> &&
             !std::is_same_v<std::remove_cvref_t<U>, OutOfLineOptional>) OutOfLineOptional &
    operator=(U &&value)
    {
        *this = OutOfLineOptional(std::forward<U>(value));
        return *this;
    }

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T &operator*() const { return *value_; }
    T &operator*() { return *value_; }
    const T *operator->() const { return value_.get(); }
    T *operator->() { return value_.get(); }
    const T &value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return *value_;
    }
    T &value()
    {
        if (!has_value())
            throw std::bad_optional_access();
        return *value_;
    }
    template <class U> T value_or(U &&fallback) const
    {
        return has_value() ? *value_ : static_cast<T>(std::forward<U>(fallback));
    }
    void reset() { value_.reset(); }
    template <class... Args> T &emplace(Args &&...args)
    {
        value_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *value_;
    }

    operator std::optional<T>() const
    {
        if (!value_)
            return std::nullopt;
        return *value_;
    }

    friend bool operator==(const OutOfLineOptional &a, const OutOfLineOptional &b)
    {
        if (a.value_ == b.value_)
            return true;
        return a.value_ && b.value_ && *a.value_ == *b.value_;
    }
    friend bool operator==(const OutOfLineOptional &a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const OutOfLineOptional &a, const T &b) { return a.has_value() && *a.value_ == b; }
    friend bool operator==(const OutOfLineOptional &a, const std::optional<T> &b)
    {
        return b ? a == *b : !a.has_value();
    }

private:
    std::unique_ptr<T> value_;
};

// A small ordered map held as one sorted array: what an item holds a few of at most (a set's
// sort index) costs one array instead of a tree node each and a tree header even when empty.
// Reads, changes and compares like std::map for the operations the window uses.
template <class Key, class Value> class FlatMap {
public:
    using value_type = std::pair<Key, Value>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    FlatMap() = default;
    // As for std::map, the first of equal keys is kept.
    FlatMap(std::initializer_list<value_type> values)
    {
        for (const value_type &value : values)
            emplace(value.first, value.second);
    }

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    template <class K> iterator find(const K &key)
    {
        const auto found = lowerBound(key);
        return found != entries_.end() && !(key < found->first) ? found : entries_.end();
    }
    template <class K> const_iterator find(const K &key) const
    {
        return const_cast<FlatMap *>(this)->find(key);
    }
    template <class K> bool contains(const K &key) const { return find(key) != end(); }
    template <class K> const Value &at(const K &key) const
    {
        const auto found = find(key);
        if (found == end())
            throw std::out_of_range("FlatMap::at");
        return found->second;
    }
    Value &operator[](const Key &key) { return emplace(key, Value()).first->second; }
    // Inserts unless the key is held already, as std::map::emplace does.
    template <class K, class V> std::pair<iterator, bool> emplace(K &&key, V &&value)
    {
        auto found = lowerBound(key);
        if (found != entries_.end() && !(key < found->first))
            return {found, false};
        found = entries_.emplace(found, Key(std::forward<K>(key)), Value(std::forward<V>(value)));
        return {found, true};
    }
    template <class K, class V> iterator emplace_hint(const_iterator, K &&key, V &&value)
    {
        return emplace(std::forward<K>(key), std::forward<V>(value)).first;
    }
    template <class K> std::size_t erase(const K &key)
    {
        const auto found = find(key);
        if (found == entries_.end())
            return 0;
        entries_.erase(found);
        return 1;
    }

    friend bool operator==(const FlatMap &, const FlatMap &) = default;
    // As std::erase_if does for std::map: the others keep their order, so nothing is sorted again.
    template <class Predicate> friend std::size_t erase_if(FlatMap &map, Predicate predicate)
    {
        return std::erase_if(map.entries_, predicate);
    }

    // Every key replaced by what rekey gives for it, none dropping its entry, without new memory;
    // of keys that land on one, the first in the old order keeps its value.
    template <class Rekey> void rekey(Rekey &&rekey)
    {
        auto kept = entries_.begin();
        for (value_type &entry : entries_) {
            decltype(auto) key = rekey(std::as_const(entry.first));
            if (!key)
                continue;
            kept->first = *key;
            kept->second = std::move(entry.second);
            ++kept;
        }
        entries_.erase(kept, entries_.end());
        const auto byKey = [](const value_type &a, const value_type &b) { return a.first < b.first; };
        if (!std::ranges::is_sorted(entries_, byKey))
            std::ranges::stable_sort(entries_, byKey);
        const auto sameKey = [](const value_type &a, const value_type &b) { return !(a.first < b.first); };
        entries_.erase(std::unique(entries_.begin(), entries_.end(), sameKey), entries_.end());
    }

private:
    template <class K> iterator lowerBound(const K &key)
    {
        return std::lower_bound(entries_.begin(), entries_.end(), key,
                                [](const value_type &entry, const K &k) { return entry.first < k; });
    }

    std::vector<value_type> entries_;
};

#else

// The plain forms: present texts are never null here either.
class OptionalText : public std::optional<QString> {
public:
    using std::optional<QString>::optional;
    using std::optional<QString>::operator=;
    OptionalText(const QString &text) : std::optional<QString>(presentText(text)) {}
    OptionalText(QString &&text) : std::optional<QString>(presentText(std::move(text))) {}
    OptionalText(QStringView text) : std::optional<QString>(presentText(text.toString())) {}
    OptionalText(const std::optional<QString> &text)
        : std::optional<QString>(text ? std::optional<QString>(presentText(*text)) : std::nullopt)
    {
    }

    QAnyStringView view() const { return has_value() ? QStringView(**this) : QStringView(u"", 0); }
    bool sharesCharactersWith(const OptionalText &other) const
    {
        return has_value() == other.has_value() && (!has_value() || (**this).isSharedWith(*other));
    }

    friend bool operator==(const OptionalText &a, const OptionalText &b) { return a.base() == b.base(); }
    friend bool operator==(const OptionalText &a, std::nullopt_t) { return !a.has_value(); }
    // What the compact form compares with, so that a comparison means the same in either build.
    template <ComparesAsText U> friend bool operator==(const OptionalText &a, const U &b)
    {
        return a.has_value() && *a == b;
    }
    friend bool operator==(const OptionalText &a, const std::optional<QString> &b) { return a.base() == b; }
    friend bool operator<(const OptionalText &a, const OptionalText &b) { return a.base() < b.base(); }

    // The compact form's switch, here without effect: every text holds UTF-16. What turns it off
    // builds either way.
    static std::atomic<bool> &storesLatin1Texts()
    {
        static std::atomic<bool> stores{true};
        return stores;
    }

private:
    const std::optional<QString> &base() const { return *this; }
};

using OptionalDouble = std::optional<double>;
template <class T> using OutOfLineOptional = std::optional<T>;
template <class Key, class Value> using FlatMap = std::map<Key, Value>;

#endif

// FlatMap::rekey for either form of the map.
template <class Key, class Value, class Rekey> void rekeyMap(FlatMap<Key, Value> &map, Rekey &&rekey)
{
#if PONDLARK_COMPACT_ITEM_FIELDS
    map.rekey(std::forward<Rekey>(rekey));
#else
    FlatMap<Key, Value> rekeyed;
    for (auto &[key, value] : map) {
        if (decltype(auto) newKey = rekey(std::as_const(key)))
            rekeyed.emplace(*newKey, std::move(value));
    }
    map = std::move(rekeyed);
#endif
}

} // namespace pondlark
