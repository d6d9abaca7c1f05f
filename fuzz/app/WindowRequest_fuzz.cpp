// Stored window requests come back when command windows are restored: any bytes must decode to a
// request or fail with the decoding error, and whatever decodes must survive its stored form.
#include "document/PondlarkWindowCommand.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(const QByteArray &bytes)
{
    using pondlark::PondlarkWindowRequest;
    std::optional<PondlarkWindowRequest> request;
    try {
        request = pondlark::decodeWindowRequest(bytes);
    } catch (const pondlark::WindowRequestDecodingError &) {
    }
    if (request) {
        const QByteArray stored = pondlark::encodeWindowRequest(*request);
        if (!(pondlark::decodeWindowRequest(stored) == *request))
            __builtin_trap();
        if (pondlark::encodeWindowRequest(pondlark::decodeWindowRequest(stored)) != stored)
            __builtin_trap();
    }
    try {
        const auto command = pondlark::decodeWindowCommand(bytes);
        if (!(pondlark::decodeWindowCommand(pondlark::encodeWindowCommand(command)) == command))
            __builtin_trap();
    } catch (const pondlark::WindowRequestDecodingError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    check(bytes);
    // The same bytes as the payload of each case inside an otherwise well-formed request.
    static const char *const cases[] = {"openCatalogSession", "openCatalogFile", "importMediaURLs", "newCatalog"};
    for (const char *name : cases)
        check(QByteArrayLiteral(R"({"id":"6A2B6F0E-0C39-4C5B-9D5E-2F7B0E4A1C11","command":{")") + name +
              QByteArrayLiteral(R"(":{"_0":)") + bytes + QByteArrayLiteral("}}}"));
    return 0;
}
