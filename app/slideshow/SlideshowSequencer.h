// Which slide comes next during playback: in order or at random, stopping or starting over at the
// ends, with a way back through what was shown. A plain value over the slides' identities.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pondlark {

// An integer in [0, n) for n ≥ 1; the system's secure generator unless a test gives its own.
using SlideshowRandomIndex = std::function<std::int64_t(std::int64_t count)>;
SlideshowRandomIndex systemSlideshowRandomIndex();

// A deterministic 64-bit generator (SplitMix64) for reproducible orders in tests.
class SeededRandomNumberGenerator {
public:
    // Equal seeds give equal sequences, because every step works on fixed-width unsigned integers.
    explicit SeededRandomNumberGenerator(std::uint64_t seed) : state(seed) {}
    std::uint64_t next()
    {
        // Unsigned addition wraps on overflow. The step is odd, so the state passes through all
        // 64-bit values before one recurs.
        state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::uint64_t state;
};

// Holds the caller's list in elements_ and the order of play in order_, with position_ marking the
// slide shown. In order, order_ is a copy of elements_. At random it starts as a shuffle and grows
// by one shuffled cycle at each loop, so it is also the history that previous() walks back
// through. Hash must agree with the elements' ==, since replaceElements() looks them up in hash
// sets.
template <class Element, class Hash = std::hash<Element>> class SlideshowSequencer {
public:
    // An empty list leaves order_ empty, which makes current(), next() and previous() answer
    // nullopt.
    SlideshowSequencer(std::vector<Element> elements, bool isRandom, bool loops,
                       std::optional<Element> start = std::nullopt,
                       SlideshowRandomIndex randomIndex = systemSlideshowRandomIndex())
        : elements_(std::move(elements)), isRandom_(isRandom), loops_(loops), randomIndex_(std::move(randomIndex))
    {
        if (elements_.empty())
            return;
        // Reads elements_ because the parameter has been moved from. A start that is not in the
        // list falls back to the first element.
        const Element first = start && contains(elements_, *start) ? *start : elements_.front();
        if (isRandom_) {
            // The start goes to the front of the shuffle, so position_ stays 0 and the other
            // elements are all still to come.
            order_ = makeRandomOrder(elements_, first);
        } else {
            order_ = elements_;
            position_ = firstIndexOf(elements_, first).value_or(0);
        }
    }

    const std::vector<Element> &elements() const { return elements_; }
    const std::vector<Element> &order() const { return order_; }
    std::int64_t position() const { return position_; }
    bool isRandom() const { return isRandom_; }
    bool loops() const { return loops_; }
    void setLoops(bool loops) { loops_ = loops; }

    std::optional<Element> current() const
    {
        if (position_ < 0 || position_ >= std::int64_t(order_.size()))
            return std::nullopt;
        return order_[std::size_t(position_)];
    }

    // Ends with the present order: at its last slide this is empty even when looping, because the
    // next cycle is not drawn until next() needs it.
    std::vector<Element> upcoming() const
    {
        if (!current())
            return {};
        return std::vector<Element>(order_.begin() + position_ + 1, order_.end());
    }

    // At the end without looping this returns nullopt and leaves position_ alone, so the last
    // slide stays current and previous() still works from it.
    std::optional<Element> next()
    {
        if (elements_.empty() || !current())
            return std::nullopt;
        if (position_ + 1 < std::int64_t(order_.size())) {
            ++position_;
            return current();
        }
        if (!loops_)
            return std::nullopt;
        if (!isRandom_) {
            position_ = 0;
            return current();
        }
        const Element last = order_[std::size_t(position_)];
        // Passing the last element keeps it from showing twice in a row across the seam. A single
        // element has no alternative and simply repeats.
        std::vector<Element> cycle =
            nextLoopOrder(elements_.size() >= 2 ? std::optional<Element>(last) : std::nullopt);
        order_.insert(order_.end(), cycle.begin(), cycle.end());
        trimHistory();
        ++position_;
        return current();
    }

    std::optional<Element> previous()
    {
        if (elements_.empty() || !current())
            return std::nullopt;
        if (position_ > 0) {
            --position_;
            return current();
        }
        if (!loops_)
            return std::nullopt;
        // Backwards across the start makes no new cycle: the newest one's end is the way back.
        position_ = std::int64_t(order_.size()) - 1;
        return current();
    }

    // Turning random on puts the shown slide first and drops the earlier history. Turning it off
    // resumes at that slide's place in the list. The shown slide is the same either way.
    void setRandom(bool random)
    {
        if (random == isRandom_)
            return;
        isRandom_ = random;
        const std::optional<Element> shown = current();
        if (random) {
            order_ = makeRandomOrder(elements_, shown);
            position_ = 0;
        } else {
            order_ = elements_;
            position_ = shown ? firstIndexOf(elements_, *shown).value_or(0) : 0;
        }
    }

    // An unknown element changes nothing. At random, the part still to come is searched before the
    // past.
    void moveTo(const Element &element)
    {
        if (!contains(elements_, element))
            return;
        if (!isRandom_) {
            if (const std::optional<std::int64_t> index = firstIndexOf(order_, element))
                position_ = *index;
            return;
        }
        if (current() == element)
            return;
        const std::int64_t following = position_ + 1;
        for (std::int64_t index = following; index < std::int64_t(order_.size()); ++index) {
            if (order_[std::size_t(index)] == element) {
                // Swapping the target into the next place keeps the slides jumped over still to
                // come: in A B C D with A shown, a move to D gives A D C B with D shown.
                std::swap(order_[std::size_t(index)], order_[std::size_t(following)]);
                position_ = following;
                return;
            }
        }
        // Searches backwards from the shown slide, so the latest showing is found when the history
        // spans several cycles.
        for (std::int64_t index = std::min<std::int64_t>(position_, std::int64_t(order_.size())) - 1; index >= 0;
             --index) {
            if (order_[std::size_t(index)] == element) {
                position_ = index;
                return;
            }
        }
    }

    // Keeps the shown slide current if it survives. At random, A B C D with B shown, replaced by A
    // C D E, leaves A as the past and C, D, E in shuffled-in order after it: C, the slide after
    // the removed one, becomes current.
    void replaceElements(std::vector<Element> elements)
    {
        const std::optional<Element> shown = current();
        elements_ = std::move(elements);
        if (elements_.empty()) {
            order_.clear();
            position_ = 0;
            return;
        }
        if (!isRandom_) {
            const std::optional<std::int64_t> index = shown ? firstIndexOf(elements_, *shown) : std::nullopt;
            order_ = elements_;
            // When the shown slide is gone its position number is kept, limited to the new end:
            // removing C from A B C while it is shown leads to B.
            position_ = index ? *index : std::min(std::int64_t(elements_.size()) - 1, position_);
            return;
        }
        std::vector<Element> past;
        std::vector<Element> rest;
        if (shown) {
            past.assign(order_.begin(), order_.begin() + position_);
            rest.assign(order_.begin() + position_, order_.end());
        }
        // Covers the past as well, so a slide already shown is not queued again as a new one.
        const std::unordered_set<Element, Hash> before(order_.begin(), order_.end());
        std::vector<Element> added;
        for (const Element &element : elements_) {
            if (!before.contains(element))
                added.push_back(element);
        }
        shuffle(added);
        rest.insert(rest.end(), added.begin(), added.end());
        const std::unordered_set<Element, Hash> kept(elements_.begin(), elements_.end());
        std::erase_if(rest, [&](const Element &element) { return !kept.contains(element); });
        std::erase_if(past, [&](const Element &element) { return !kept.contains(element); });
        // Nothing is left to show, so another full shuffle follows the kept past and current()
        // still has a value.
        if (rest.empty())
            rest = makeRandomOrder(elements_, std::nullopt);
        // Must be read before past is moved from. The shown slide sits directly after the past.
        position_ = std::int64_t(past.size());
        order_ = std::move(past);
        order_.insert(order_.end(), rest.begin(), rest.end());
    }

private:
    static bool contains(const std::vector<Element> &list, const Element &element)
    {
        return std::find(list.begin(), list.end(), element) != list.end();
    }
    static std::optional<std::int64_t> firstIndexOf(const std::vector<Element> &list, const Element &element)
    {
        const auto found = std::find(list.begin(), list.end(), element);
        return found == list.end() ? std::nullopt : std::optional<std::int64_t>(found - list.begin());
    }

    void shuffle(std::vector<Element> &list)
    {
        for (std::int64_t index = std::int64_t(list.size()) - 1; index >= 1; --index) {
            // The range includes index itself, so an element may stay where it is. Three elements
            // take two draws, from 3 and then from 2 choices; fewer than two take none.
            const std::int64_t other = randomIndex_(index + 1);
            if (other != index)
                std::swap(list[std::size_t(index)], list[std::size_t(other)]);
        }
    }

    // Puts first in front when the list has it and shuffles the others behind it; otherwise the
    // whole list is shuffled.
    std::vector<Element> makeRandomOrder(const std::vector<Element> &list, const std::optional<Element> &first)
    {
        std::vector<Element> rest = list;
        std::vector<Element> result;
        result.reserve(list.size());
        if (first) {
            if (const auto found = std::find(rest.begin(), rest.end(), *first); found != rest.end()) {
                result.push_back(*found);
                rest.erase(found);
            }
        }
        shuffle(rest);
        result.insert(result.end(), rest.begin(), rest.end());
        return result;
    }

    std::vector<Element> nextLoopOrder(const std::optional<Element> &avoided)
    {
        std::vector<Element> cycle = elements_;
        shuffle(cycle);
        if (!avoided || cycle.size() < 2)
            return cycle;
        if (cycle.front() == *avoided) {
            // The draw is moved up by one so that it cannot pick the front itself: with four
            // elements it gives 0 to 2, hence places 1 to 3.
            const std::int64_t swapWith = 1 + randomIndex_(std::int64_t(cycle.size()) - 1);
            std::swap(cycle.front(), cycle[std::size_t(swapWith)]);
        }
        return cycle;
    }

    // Keeps the way back bounded: past four cycles' worth, only the latest two stay.
    void trimHistory()
    {
        const auto count = std::int64_t(elements_.size());
        if (count < 1 || std::int64_t(order_.size()) <= 4 * count)
            return;
        // next() calls this right after appending a cycle, with position_ still just before it, so
        // position_ ends at count - 1. With three slides, 15 entries and position 11, nine entries
        // go and the position becomes 2.
        const std::int64_t drop = std::int64_t(order_.size()) - 2 * count;
        order_.erase(order_.begin(), order_.begin() + drop);
        position_ -= drop;
    }

    std::vector<Element> elements_;
    bool isRandom_ = false;
    bool loops_ = false;
    std::vector<Element> order_;
    std::int64_t position_ = 0;
    SlideshowRandomIndex randomIndex_;
};

} // namespace pondlark
