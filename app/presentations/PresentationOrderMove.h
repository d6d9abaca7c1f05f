// The ways the selected entries of a linear presentation can be moved.
#pragma once

namespace pondlark {

enum class PresentationOrderMove { top, bottom, up, down };

} // namespace pondlark
