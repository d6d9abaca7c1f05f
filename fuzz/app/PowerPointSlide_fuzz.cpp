// A slide's picture comes from catalog preview bytes and its texts from catalog fields: any bytes
// must give a picture or the slide's own failure, and any text must leave the slide and notes
// parts well-formed XML.
#include "export/PowerPointPackage.h"
#include "export/PowerPointSlideInput.h"

#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>

namespace {

bool wellFormed(const QString &part)
{
    QXmlStreamReader reader(part);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // UTF-16 from the bytes as they come, lone surrogates included.
    const QString text(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);

    PowerPointPackage::SlideSpec spec;
    spec.fallbackText = text;
    spec.pictureName = text;
    spec.captionLine = text;
    spec.notesLines = {text, QString(), text};
    if (!wellFormed(PowerPointPackage::slideXML(spec, 12'192'000, 6'858'000, false)) ||
        !wellFormed(PowerPointPackage::notesSlideXML(spec)) ||
        !wellFormed(PowerPointPackage::corePropertiesXML(text, QDateTime::currentDateTimeUtc())))
        __builtin_trap();

    PowerPointSlideInput input;
    input.fileName = QStringLiteral("fuzzed.jpg");
    input.previewData = bytes;
    input.rotationDegrees = size > 0 ? int(data[0]) % 360 : 0;
    input.isFlippedHorizontally = size > 1 && (data[1] & 1);
    try {
        const PowerPointSlideImage image =
            PowerPointSlideImages::make(input, PowerPointExportOptions::ImageSize::fit1920, 0.9);
        if (image.data.isEmpty() || image.pixelWidth <= 0 || image.pixelHeight <= 0 ||
            std::max(image.pixelWidth, image.pixelHeight) > 1920)
            __builtin_trap();
    } catch (const PowerPointSlideImageFailure &) {
    }
    return 0;
}
