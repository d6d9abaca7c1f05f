// Writing a catalog's XMP properties into a sidecar another tool also keeps: what the other tool
// put there (develop settings, its own namespaces, other languages of a text, further creators)
// stays, only the catalog's own values change.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace pondlark::XMPPacketMerge {

// The existing file holds only values the catalog manages: the catalog's own packet can replace
// it whole.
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

// A simple property whose reader takes only some texts and reads any other as `readAs`: a text it
// does not take, met again while the catalog writes `readAs`, was not changed and stays.
struct KeptUnlessTaken {
    std::string key;
    std::function<bool(const std::string &)> taken;
    std::string readAs;
};

// The properties (keys as "Xmp.dc.subject") the catalog writes.
struct Managed {
    std::vector<std::string> keys;
    std::vector<KeptUnlessTaken> keptUnlessTaken;
};

// Replaces the managed values of the existing packet by those of the new one and keeps every other
// property and namespace. Per value: of a language alternative only the x-default entry is the
// catalog's, of an ordered array only the first item; the other entries stay, also where the new
// packet leaves the property out. Every other managed property is replaced whole, or removed when
// the new packet leaves it out. The result writes properties as elements, never in the compact
// attribute form.
Result merge(const QByteArray &existing, const QByteArray &packet, const Managed &managed);

} // namespace pondlark::XMPPacketMerge
