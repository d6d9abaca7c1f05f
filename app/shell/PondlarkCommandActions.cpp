// Comparing the presentation lists of two records.
#include "shell/PondlarkCommandActions.h"

namespace pondlark {

// A list without a vector reads as a shared empty one, and equality tries the pointers before the
// elements, so a missing vector equals an empty one.
const std::vector<SavedSlideshow> &SavedSlideshowList::slideshows() const
{
    static const std::vector<SavedSlideshow> none;
    return slideshows_ ? *slideshows_ : none;
}

bool operator==(const SavedSlideshowList &left, const SavedSlideshowList &right)
{
    if (left.slideshows_ == right.slideshows_)
        return true;
    return left.slideshows() == right.slideshows();
}

} // namespace pondlark
