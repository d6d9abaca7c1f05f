// An application the user named for opening originals from the browser's "Open With" menus.
#pragma once

#include <QString>

namespace pondlark {

struct HelperApplication {
    QString name;
    QString path;

    friend bool operator==(const HelperApplication &, const HelperApplication &) = default;
};

} // namespace pondlark
