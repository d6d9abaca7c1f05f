// The merge through Exiv2's XMP parser, which keeps properties of any namespace as it found them.
#include "platform/XMPPacketMerge.h"

#include "platform/ImageProperties.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <exception>

namespace pondlark::XMPPacketMerge {

namespace {

// "Xmp.crs.ToneCurve[1]" and "Xmp.xmpMM.History[1]/stEvt:action" belong to the properties
// "Xmp.crs.ToneCurve" and "Xmp.xmpMM.History".
std::string propertyKey(const std::string &key)
{
    return key.substr(0, key.find_first_of("[/"));
}

bool isManaged(const std::string &key, const std::vector<std::string> &managedKeys)
{
    return std::find(managedKeys.begin(), managedKeys.end(), propertyKey(key)) != managedKeys.end();
}

// Exiv2 reports some failures by a code and others by throwing.
bool decode(const QByteArray &bytes, Exiv2::XmpData &data, QString &failure)
{
    try {
        if (Exiv2::XmpParser::decode(data, std::string(bytes.constData(), std::size_t(bytes.size()))) == 0)
            return true;
        failure = QStringLiteral("The sidecar's XMP could not be decoded.");
    } catch (const std::exception &error) {
        failure = QStringLiteral("The sidecar's XMP could not be decoded: %1").arg(QString::fromUtf8(error.what()));
    }
    return false;
}

} // namespace

Result merge(const QByteArray &existing, const QByteArray &packet, const std::vector<std::string> &managedKeys)
{
    ImageProperties::initialize();
    Exiv2::XmpData kept;
    QString failure;
    if (!decode(existing, kept, failure))
        return Undecodable{failure};
    const bool holdsOnlyManaged = std::all_of(kept.begin(), kept.end(), [&](const Exiv2::Xmpdatum &datum) {
        return isManaged(datum.key(), managedKeys);
    });
    if (holdsOnlyManaged)
        return ReplaceWhole{};
    Exiv2::XmpData written;
    if (!decode(packet, written, failure))
        return Undecodable{failure};
    for (auto datum = kept.begin(); datum != kept.end();) {
        if (isManaged(datum->key(), managedKeys))
            datum = kept.erase(datum);
        else
            ++datum;
    }
    for (const Exiv2::Xmpdatum &datum : written)
        kept.add(datum);
    std::string merged;
    try {
        // No compact form: the catalog's properties are written as elements.
        if (Exiv2::XmpParser::encode(merged, kept, 0) != 0)
            return Undecodable{QStringLiteral("The merged XMP could not be encoded.")};
    } catch (const std::exception &error) {
        return Undecodable{QStringLiteral("The merged XMP could not be encoded: %1").arg(QString::fromUtf8(error.what()))};
    }
    return Merged{QByteArray(merged.data(), qsizetype(merged.size()))};
}

} // namespace pondlark::XMPPacketMerge
