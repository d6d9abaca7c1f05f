// The content-type table over QMimeDatabase.
#include "platform/ContentTypes.h"

#include <QMimeDatabase>

#include <algorithm>
#include <array>

namespace pondlark::ContentTypes {

namespace {

// Maps file-name extensions to content types by asking the MIME database. The fixed lists go
// through resolvedList, which drops extensions that do not resolve, and the single types fall back
// to a value of their own. Both rest on forExtension. The catalog type and the two lists are kept
// in function statics, so a change to the MIME database after their first use does not show in
// them.
std::vector<ContentType> resolvedList(QStringList extensions)
{
    std::vector<ContentType> types;
    for (const QString &extension : extensions)
        if (auto type = forExtension(extension, Conformance::data))
            types.push_back(std::move(*type));
    return types;
}

} // namespace

std::optional<ContentType> forExtension(const QString &extension, Conformance conformance)
{
    if (extension.isEmpty())
        return std::nullopt;
    const QMimeDatabase database;
    // Only the name is matched, so the made-up file "x.ps" need not exist and nothing is read from
    // disk.
    const QMimeType type =
        database.mimeTypeForFile(QStringLiteral("x.") + extension.toLower(), QMimeDatabase::MatchExtension);
    // The database answers an unknown extension with its default type rather than an invalid one,
    // so both count as not found.
    if (!type.isValid() || type.isDefault())
        return std::nullopt;
    // A package is a folder here; only a type registered for packages of our own would do, and a
    // plain file type never conforms.
    if (conformance == Conformance::package && !type.inherits(QStringLiteral("inode/directory")))
        return std::nullopt;
    // The extension asked for comes first, then the type's others.
    QStringList extensions = type.suffixes();
    // Removed before being prepended so that it appears once: asking for "EPS" puts "eps" first,
    // whatever place it had among the suffixes.
    extensions.removeAll(extension.toLower());
    extensions.prepend(extension.toLower());
    return ContentType{type.name(), extensions};
}

bool conformsToImage(const ContentType &type)
{
    const auto isImage = [](const QString &name) { return name.startsWith(u"image/"); };
    if (isImage(type.identifier))
        return true;
    // Catches types registered under another prefix that inherit from an image type. A name the
    // database does not know has no ancestors and so is no image.
    const QStringList ancestors = QMimeDatabase().mimeTypeForName(type.identifier).allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(), isImage);
}

const ContentType &catalogDocument()
{
    static const ContentType type = forExtension(QStringLiteral("plk"), Conformance::package)
                                        .value_or(ContentType{exportedCatalogIdentifier, {QStringLiteral("plk")}});
    return type;
}

const std::vector<ContentType> &vectorArtwork()
{
    static const std::vector<ContentType> types =
        resolvedList({QStringLiteral("ai"), QStringLiteral("ait"), QStringLiteral("eps"), QStringLiteral("epsf"),
                      QStringLiteral("ps")});
    return types;
}

const std::vector<ContentType> &model3D()
{
    static const std::vector<ContentType> types = [] {
        QStringList extensions{QStringLiteral("3mf"), QStringLiteral("usdz"), QStringLiteral("obj"),
                               QStringLiteral("stl"), QStringLiteral("ply")};
        // Sorting before the lookup fixes the order of the result, since resolvedList keeps the
        // order it is given: "3mf", "obj", "ply", "stl", "usdz".
        std::sort(extensions.begin(), extensions.end());
        return resolvedList(extensions);
    }();
    return types;
}

ContentType iViewCatalog()
{
    return forExtension(QStringLiteral("ivc"), Conformance::data).value_or(genericData());
}

ContentType genericData()
{
    return ContentType{QStringLiteral("application/octet-stream"), {}};
}

} // namespace pondlark::ContentTypes
