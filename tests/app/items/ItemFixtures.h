// Items made by tests: a new identifier and an original at the given path, nothing else.
#pragma once

#include "items/BrowserItem.h"

#include <QString>
#include <QUrl>

namespace pondlark::testing {

inline BrowserItem itemAt(const QString &path)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.fileURL = QUrl::fromLocalFile(path);
    return item;
}

} // namespace pondlark::testing
