// The sequencer's default source of random choices.
#include "slideshow/SlideshowSequencer.h"

#include "presentations/PresentationShuffle.h"

#include <QRandomGenerator>

namespace pondlark {

SlideshowRandomIndex systemSlideshowRandomIndex()
{
    return [](std::int64_t count) {
        return std::int64_t(PresentationShuffleSource::uniformBelow(
            std::uint64_t(count), [] { return QRandomGenerator::system()->generate64(); }));
    };
}

} // namespace pondlark
