// File-name extensions to content types, backed by the shared MIME database. Types the system
// does not know are left out, except the catalog package, which falls back to its exported type.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pondlark {

struct ContentType {
    // The MIME name, or the exported identifier for a type of our own.
    QString identifier;
    // The extensions the type covers, without the dot; empty for the generic data type.
    QStringList extensions;
    friend bool operator==(const ContentType &, const ContentType &) = default;
};

namespace ContentTypes {

inline const QString exportedCatalogIdentifier = QStringLiteral("quelbrook.pondlark.catalog");

enum class Conformance { data, package };

// The system's type for the extension (any case), when it knows one that conforms.
std::optional<ContentType> forExtension(const QString &extension, Conformance conformance);

// The type is an image: its MIME name, or one of its ancestors', is "image/...".
bool conformsToImage(const ContentType &type);

// Computed once per process, safe from any thread.
const ContentType &catalogDocument();
// "ai", "ait", "eps", "epsf", "ps", in that order, unresolved ones skipped.
const std::vector<ContentType> &vectorArtwork();
// "3mf", "obj", "ply", "stl", "usdz", in that order, unresolved ones skipped.
const std::vector<ContentType> &model3D();
// Made each time: the type for "ivc", else the generic data type.
ContentType iViewCatalog();
ContentType genericData();

} // namespace ContentTypes

} // namespace pondlark
