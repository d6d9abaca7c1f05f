// An application the user chose to be offered for opening media from the browser's menus.
#pragma once

#include <QHash>
#include <QString>

#include <cstddef>

namespace pondlark {

struct HelperApplication {
    // Shown to the user; may be empty before the list is normalised.
    QString name;
    // The application's absolute path; it identifies the entry.
    QString path;

    friend bool operator==(const HelperApplication &, const HelperApplication &) = default;
};

inline std::size_t qHash(const HelperApplication &app, std::size_t seed = 0) noexcept
{
    return qHashMulti(seed, app.name, app.path);
}

} // namespace pondlark
