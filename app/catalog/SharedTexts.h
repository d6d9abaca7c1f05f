// One copy of each text that many items of a catalog repeat (volume names, folders, keywords,
// set paths, camera and rights texts), so a large catalog does not hold thousands of equal copies.
#pragma once

#include "items/BrowserItem.h"

#include <QAnyStringView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <unordered_map>
#include <vector>

namespace pondlark {

class SharedTexts {
public:
    // Each text becomes the equal one seen first; a caller that changes it later detaches as usual.
    void share(QString &text);
    void share(OptionalText &text);
    // An equal list is shared whole, else its texts one by one.
    void share(QStringList &texts);
    // Equal maps of unknown stored fields become one; the second form takes a map not yet held,
    // so that a map seen before is not copied at all.
    void share(ImplicitlyShared<CatalogJSONObject> &fields);
    ImplicitlyShared<CatalogJSONObject> shared(CatalogJSONObject &&fields);

    // The texts that items tend to repeat; metadata is shared before it is set on its item, as the
    // item holds it unchangeable.
    void shareTexts(BrowserItem &item);
    void shareTexts(BrowserItemMetadata &metadata);

private:
    QSet<QString> texts_;
    // Texts are held in Latin-1 where they can be, so a text and its equal are held alike and
    // hash alike.
    struct HeldTextHash {
        std::size_t operator()(QAnyStringView text) const
        {
            return readHeldText(text, [](auto view) { return qHash(view); });
        }
    };
    std::unordered_map<QAnyStringView, OptionalText, HeldTextHash> optionalTexts_;
    QSet<QStringList> lists_;
    std::unordered_map<std::size_t, std::vector<ImplicitlyShared<CatalogJSONObject>>> fieldMaps_;
};

} // namespace pondlark
