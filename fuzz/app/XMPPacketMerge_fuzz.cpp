// Another tool's sidecar is outside input: the merge of a record's packet over any file either
// refuses it or gives a packet that both Exiv2 and the reader take again, and the reader finds in
// it the values the record wrote.
#include "metadata/XMPSidecar.h"
#include "metadata/XMPSidecarManager.h"
#include "platform/XMPPacketMerge.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    if (size == 0)
        return 0;
    const QByteArray existing(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    XMPSidecar::Texts texts;
    // The first byte chooses which of the managed texts the record holds.
    const std::uint8_t choice = data[0];
    if (choice & 1)
        texts.title = QStringLiteral("Pier");
    if (choice & 2)
        texts.creator = QStringLiteral("Cy");
    if (choice & 4)
        texts.copyright = QStringLiteral("Cy Example");
    if (choice & 8)
        texts.caption = QStringLiteral("Boats");
    const XMPSidecar record =
        XMPSidecar::make({QStringLiteral("boat")}, {}, (choice >> 4) % 6, std::nullopt, std::nullopt, texts);
    const XMPPacketMerge::Result result =
        XMPPacketMerge::merge(existing, XMPSidecarFormat::packet(record), XMPSidecarManager::managedProperties());
    const auto *merged = std::get_if<XMPPacketMerge::Merged>(&result);
    if (!merged)
        return 0;
    Exiv2::XmpData again;
    if (Exiv2::XmpParser::decode(again, merged->packet.toStdString()) != 0)
        __builtin_trap();
    XMPSidecar read;
    try {
        read = XMPSidecarFormat::parse(merged->packet);
    } catch (const XMPSidecarReadError &) {
        __builtin_trap();
    }
    for (const auto field : {&XMPSidecar::title, &XMPSidecar::creator, &XMPSidecar::copyright, &XMPSidecar::caption}) {
        if (record.*field && read.*field != record.*field)
            __builtin_trap();
    }
    return 0;
}
