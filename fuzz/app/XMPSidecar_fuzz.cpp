// Sidecars come from any tool: every input either is refused with a read error or gives a record
// that keeps its promises and whose packet parses again into a record that stays put.
#include "metadata/XMPSidecar.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

bool keepsItsPromises(const pondlark::XMPSidecar &sidecar)
{
    const auto trimmedOrAbsent = [](const std::optional<QString> &text) {
        return !text || (!text->isEmpty() && text->trimmed() == *text);
    };
    for (const auto *text : {&sidecar.labelText, &sidecar.title, &sidecar.headline, &sidecar.caption, &sidecar.creator,
                             &sidecar.copyright, &sidecar.location, &sidecar.city, &sidecar.state, &sidecar.country}) {
        if (!trimmedOrAbsent(*text))
            return false;
    }
    return sidecar.rating >= 0 && sidecar.rating <= 5;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    XMPSidecar first;
    try {
        first = XMPSidecarFormat::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const XMPSidecarReadError &) {
        return 0;
    }
    if (!keepsItsPromises(first))
        __builtin_trap();
    // A carriage return given as a character reference comes back as a line feed once, then stays.
    try {
        const XMPSidecar second = XMPSidecarFormat::parse(XMPSidecarFormat::packet(first));
        const XMPSidecar third = XMPSidecarFormat::parse(XMPSidecarFormat::packet(second));
        if (!(second == third) || second.rating != first.rating || second.keywords.size() != first.keywords.size())
            __builtin_trap();
    } catch (const XMPSidecarReadError &) {
        __builtin_trap();
    }
    return 0;
}
