// What the application bundle carried: resource files beside the installed program (or in the
// build and source trees while developing), and the build's information values from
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

// The folders searched in order: <exe>/../share/pondlark, the build tree's generated resources,
// the source tree's resources/.
QStringList searchFolders();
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
