// The collection grid's item context menu: what its controller hands the shared menu, held only
// weakly, so that a menu left open past its grid does nothing harmful.
#pragma once

#include "grid/ItemContextMenu.h"
#include "grid/MediaGridController.h"

namespace pondlark {

// The provider a window sets on its collection grid's controller.
MediaGridController::ContextMenuProvider mediaGridItemMenuProvider(HelperMenuEntries helperEntries = {});

} // namespace pondlark
