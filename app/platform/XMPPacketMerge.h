// Writing a catalog's XMP properties into a sidecar another tool also keeps: what the other tool
// put there (develop settings, its own namespaces) stays, only the catalog's properties change.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <variant>
#include <vector>

namespace pondlark::XMPPacketMerge {

// The existing file holds only properties whose keys (as "Xmp.dc.subject") are managed: the
// catalog's own packet can replace it whole.
struct ReplaceWhole {};
// The merged packet to write in place of the existing one.
struct Merged {
    QByteArray packet;
};
// The existing file cannot be decoded; writing over it would lose what it holds.
struct Undecodable {
    QString description;
};
using Result = std::variant<ReplaceWhole, Merged, Undecodable>;

// Replaces the managed properties of the existing packet by those of the new one (a managed
// property the new one leaves out is removed) and keeps every other property and namespace. The
// result writes properties as elements, never in the compact attribute form.
Result merge(const QByteArray &existing, const QByteArray &packet, const std::vector<std::string> &managedKeys);

} // namespace pondlark::XMPPacketMerge
