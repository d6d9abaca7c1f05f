// What the application bundle carried: resource files beside the installed program (or, for a
// program of the build tree, in the build and source trees), and the build's information values from
// "bundle-info.json" among them.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace pondlark {

namespace BundleResources {

// The folders searched in order for the running program (searchFoldersFor its folder).
QStringList searchFolders();
// For a program in the folder: <folder>/../share/pondlark, where an installed program finds its
// resources and nothing else; a program of the build tree without that folder (a build-tree run,
// a test) also the build tree's generated resources and the source tree's resources/.
QStringList searchFoldersFor(const QString &executableFolder);
// Tests point the lookup at their own folders; an empty list restores the standard ones.
void setSearchFoldersForTesting(QStringList folders);

// The first existing file named name + "." + extension (extension may be empty); none otherwise.
// The name may name a file in a folder of the resources ("helpers/c2patool"); "." and ".." never.
std::optional<QUrl> url(const QString &name, const QString &extension);

} // namespace BundleResources

// The build's information values ("CFBundleShortVersionString", "CFBundleVersion",
// "NSHumanReadableCopyright", "PondlarkReleaseLabel", "PondlarkSignupEndpoint",
// "PondlarkUpdateHost", "PondlarkUpdatePublicKey", "PondlarkSupportAddress"); read-only.
class BundleInfo {
public:
    BundleInfo() = default;
    explicit BundleInfo(QJsonObject values) : values_(std::move(values)) {}

    // Anything but a JSON object gives no values.
    static BundleInfo fromJSON(const QByteArray &json);
    // The bundle's own, read once from "bundle-info.json".
    static const BundleInfo &main();

    // The value when it is text.
    std::optional<QString> stringValue(const QString &key) const;
    const QJsonObject &values() const { return values_; }

private:
    QJsonObject values_;
};

} // namespace pondlark
