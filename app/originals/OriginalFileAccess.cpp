/*
 * Keeps access open for one shown file at a time: show() switches it over and end() gives it back,
 * with the url and the flag changing together so that a successful begin is matched by one end.
 */
#include "originals/OriginalFileAccess.h"

#include "platform/SecurityScopedBookmark.h"

namespace pondlark {

const OriginalFileAccessLayer &OriginalFileAccessLayer::standard()
{
    static const OriginalFileAccessLayer layer{
        [](const QString &path) { return SecurityScopedBookmark::startAccessing(path); },
        [](const QString &path) { SecurityScopedBookmark::stopAccessing(path); }};
    return layer;
}

OriginalFileAccessHold::OriginalFileAccessHold(const OriginalFileAccessLayer *layer)
    : layer_(layer ? layer : &OriginalFileAccessLayer::standard())
{
}

OriginalFileAccessHold::~OriginalFileAccessHold()
{
    end();
}

void OriginalFileAccessHold::show(const QUrl &url)
{
    if (url != url_) {
        // end() passes the old path to the layer, so it runs before url_ is replaced.
        end();
        url_ = url;
    }
    // A begin that failed is tried again when the same file is shown again.
    if (!isAccessing_ && url_.isLocalFile())
        isAccessing_ = layer_->begin(url_.toLocalFile());
}

void OriginalFileAccessHold::end()
{
    if (isAccessing_)
        layer_->end(url_.toLocalFile());
    isAccessing_ = false;
    url_ = QUrl();
}

} // namespace pondlark
