// The verifier's report is whatever the helper printed for a file from anywhere: any bytes must
// come back as a result within the observation limit, never a crash.
#include "metadata/AIProvenanceParser.h"
#include "metadata/C2PAProvenanceService.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const C2PAProvenanceResult result =
        C2PAProvenanceService::parseVerifierOutput(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    (void)result;
    return 0;
}
